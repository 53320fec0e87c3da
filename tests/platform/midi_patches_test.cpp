// The synthesiser's patch list: a list in the common form becomes the
// library's own, numbered from 1 with the percussion from 129, each file
// named from the new list's folder.
#include "platform/midi_patches.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines of the list with each file name resolved against its folder.
std::string resolved(const std::string& list) {
  const std::string dir = list.substr(0, list.rfind('/'));
  std::istringstream in(read_text(list));
  std::string out, number, file;
  while (in >> number >> file) {
    char real[4096];
    const std::string path = dir + "/" + file;
    out += number + " " + (realpath(path.c_str(), real) ? std::string(real) : "missing:" + path) + "\n";
  }
  return out;
}

TEST(MidiPatches, ACommonListBecomesTheLibrarysOwn) {
  testkit::TempDir d;
  char real[4096];
  ASSERT_NE(realpath(d.path().c_str(), real), nullptr);
  const std::string root = real;
  mkdir((root + "/set").c_str(), 0755);
  mkdir((root + "/set/Tone").c_str(), 0755);
  mkdir((root + "/set/Drum").c_str(), 0755);
  for (const char* f : {"Tone/piano.pat", "Tone/square.pat", "Drum/kick.pat", "Drum/snare.pat", "lead.pat"}) {
    testkit::write_file(root + "/set/" + f, testkit::to_bytes("GF1PATCH"));
  }
  testkit::write_file(root + "/patches.cfg",
                      testkit::to_bytes("# a patch set\n"
                                        "dir " + root + "/set\n"
                                        "drumset 0\n"
                                        " 35\tDrum/kick.pat amp=100\n"
                                        "38 Drum/snare\n"
                                        "bank 0\n"
                                        " 0\tTone/piano.pat\n"
                                        "80 Tone/square.pat  # comment\n"
                                        "81 lead\n"
                                        "bank 1\n"
                                        "0 Tone/square.pat\n"
                                        "200 Tone/piano.pat\n"));
  const std::string list = platform::prepare_midi_patch_list(root + "/patches.cfg");
  ASSERT_NE(list, root + "/patches.cfg");
  EXPECT_EQ(resolved(list), "164 " + root + "/set/Drum/kick.pat\n" +
                                "167 " + root + "/set/Drum/snare.pat\n" +
                                "1 " + root + "/set/Tone/piano.pat\n" +
                                "81 " + root + "/set/Tone/square.pat\n" +
                                "82 " + root + "/set/lead.pat\n");

  // A folder, a datafile and a list that is not there are passed on as they are.
  for (const std::string& other : {root + "/set", root + "/patches.dat", root + "/none.cfg"}) {
    EXPECT_EQ(platform::prepare_midi_patch_list(other), other);
  }
}

}  // namespace
