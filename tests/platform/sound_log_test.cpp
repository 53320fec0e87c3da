// The sound library's reports reach the engine's log, not the terminal.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound_log.h"
#include "testkit/tempdir.h"

namespace {

// Filled by keep(), a plain function that gets nothing but the line, so the list has to live
// outside the test.
std::vector<std::string> g_lines;
void keep(const char* line) { g_lines.push_back(line); }

TEST(SoundLog, ReportsGoToTheLogAsLinesAndNotToStderr) {
  testkit::TempDir dir;
  g_lines.clear();
  platform::route_sound_library_errors(keep);
  // stderr into a file for the length of the open.
  fflush(stderr);
  // Descriptor 2 itself is redirected, which catches writes that bypass the stderr stream. The
  // copy is what brings the terminal back.
  int saved = dup(2);
  FILE* err = fopen(dir.file("stderr.txt").c_str(), "w+");
  ASSERT_NE(err, nullptr);
  dup2(fileno(err), 2);
  snd_pcm_t* pcm = nullptr;
  int r = snd_pcm_open(&pcm, "qav_no_such_device", SND_PCM_STREAM_PLAYBACK, 0);
  // Text still buffered has to reach the file before descriptor 2 is switched back, or the size
  // check would miss it.
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  fseek(err, 0, SEEK_END);
  long written = ftell(err);
  fclose(err);
  platform::route_sound_library_errors(nullptr);
  EXPECT_LT(r, 0);
  if (pcm) snd_pcm_close(pcm);
  EXPECT_EQ(written, 0);
  ASSERT_FALSE(g_lines.empty());
  bool named = false;
  for (const std::string& line : g_lines) {
    EXPECT_EQ(line.rfind("ALSA lib ", 0), 0u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    if (line.find("qav_no_such_device") != std::string::npos) named = true;
  }
  EXPECT_TRUE(named);
  // Opening a device by name makes ALSA load and keep its global configuration; this frees it.
  snd_config_update_free_global();
}

}  // namespace
