// The video player: animations written by testkit's FLI/FLC writer are
// checked, then played by the library's decoder with the engine's frame
// step; every frame shown is compared with the frame written, at 8 and 32
// bits, centred and stretched, and skipping by Escape, any key or a click
// stops it where it should. The library's FLI timer needs a display, so the
// playback tests run themselves again on a private virtual X display.
#include "gfx/video.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/archive.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "render_test_host.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/flic_writer.h"
#include "testkit/tempdir.h"

using namespace gfx;

namespace {

constexpr int kW = 8, kH = 6;

// Three pictures: byte runs first, then two changes (a moving block, a
// changed palette on the last).
testkit::FlicSpec three_frames(testkit::FlicKind kind) {
  testkit::FlicSpec s;
  s.kind = kind;
  s.width = kW;
  s.height = kH;
  s.speed = 1;
  for (int f = 0; f < 3; f++) {
    testkit::FlicPicture p;
    p.pixels.assign(kW * kH, 5);
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) {
        if (f == 0) p.pixels[y * kW + x] = static_cast<uint8_t>(x < 4 ? 5 : 10 + x + y * 3);
        if (f > 0) p.pixels[y * kW + x] = static_cast<uint8_t>((x >= f && x < f + 3 && y >= 1 && y < 4) ? 200 + f : 5 + y);
      }
    if (f == 0) p.palette = testkit::test_flic_palette(0);
    if (f == 2) p.palette = testkit::test_flic_palette(3);
    s.frames.push_back(p);
  }
  return s;
}

TEST(FlicCheck, WrittenAnimationsPassAndDamagedOnesAreRefused) {
  for (testkit::FlicKind kind : {testkit::FlicKind::fli, testkit::FlicKind::flc}) {
    const std::vector<uint8_t> good = testkit::write_flic(three_frames(kind));
    FlicInfo info;
    std::string why;
    ASSERT_TRUE(check_flic(good.data(), good.size(), info, why)) << why;
    EXPECT_EQ(info.width, kW);
    EXPECT_EQ(info.height, kH);
    EXPECT_EQ(info.frames, 3);

    struct Damage {
      const char* name;
      size_t at;
      int value;  // one byte set
    };
    const Damage damages[] = {
        {"magic", 5, 0x00},          {"width 0", 8, 0x00},        {"negative height", 11, 0x80},
        {"frame count", 6, 9},       {"frame size", 129, 0x7F},   {"frame mark", 132, 0x01},
        {"chunk size", 128 + 16 + 1, 0x7F},
    };
    for (const Damage& d : damages) {
      std::vector<uint8_t> bad = good;
      if (d.at == 8) bad[9] = 0;
      bad[d.at] = static_cast<uint8_t>(d.value);
      EXPECT_FALSE(check_flic(bad.data(), bad.size(), info, why)) << d.name;
    }
    // Cut short anywhere: never accepted.
    for (size_t n = 0; n < good.size(); n += 7) EXPECT_FALSE(check_flic(good.data(), n, info, why)) << n;
  }
  // A byte run that would pass the end of its line.
  testkit::FlicSpec s = three_frames(testkit::FlicKind::flc);
  s.frames.resize(1);
  std::vector<uint8_t> bytes = testkit::write_flic(s);
  // The run chunk follows the palette chunk (6 + 4 + 768 bytes).
  const size_t run = 128 + 16 + 778 + 6;
  bytes[run + 1] = 100;  // the first packet of line 0: 100 literal bytes
  FlicInfo info;
  std::string why;
  EXPECT_FALSE(check_flic(bytes.data(), bytes.size(), info, why));
}

// Odd-sized chunks are each followed by a pad byte outside their size: with
// the pad the file passes; without it the next chunk is read one byte early
// by the player, and the file is refused.
TEST(FlicCheck, OddChunksAreFollowedByAPadByte) {
  for (testkit::FlicKind kind : {testkit::FlicKind::fli, testkit::FlicKind::flc}) {
    SCOPED_TRACE(kind == testkit::FlicKind::flc ? "FLC" : "FLI");
    testkit::FlicSpec s = three_frames(kind);
    s.odd_chunks = true;
    s.stamp_bytes = 3;
    const std::vector<uint8_t> padded = testkit::write_flic(s);
    FlicInfo info;
    std::string why;
    EXPECT_TRUE(check_flic(padded.data(), padded.size(), info, why)) << why;
    s.pad_odd_chunks = false;
    const std::vector<uint8_t> unpadded = testkit::write_flic(s);
    EXPECT_FALSE(check_flic(unpadded.data(), unpadded.size(), info, why));
    // The even-sized writing of the same chunks passes as before.
    s.odd_chunks = false;
    const std::vector<uint8_t> even = testkit::write_flic(s);
    EXPECT_TRUE(check_flic(even.data(), even.size(), info, why)) << why;
  }
}

// The animation with a prefix record in front of its first frame: the
// player counts the record as one of the header's frames.
std::vector<uint8_t> with_prefix_record(std::vector<uint8_t> bytes) {
  const std::vector<uint8_t> prefix = {16, 0, 0, 0, 0x00, 0xF1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  bytes.insert(bytes.begin() + 128, prefix.begin(), prefix.end());
  bytes[6] = static_cast<uint8_t>(bytes[6] + 1);
  const uint32_t n = static_cast<uint32_t>(bytes.size());
  for (int k = 0; k < 4; k++) bytes[static_cast<size_t>(k)] = static_cast<uint8_t>(n >> (8 * k));
  return bytes;
}

// ---- Playback on a private display.

bool in_child() { return std::getenv("QAV_VIDEO_TEST_CHILD") != nullptr; }

// Runs the named test again under a virtual X server; true when this is
// that run (the test goes on), false after the outer run has checked it.
bool run_on_private_display(const std::string& filter) {
  if (in_child()) return true;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  EXPECT_GT(n, 0);
  if (n <= 0) return false;
  self[n] = 0;
  const char* src = std::getenv("QAV_SOURCE_DIR");
  EXPECT_NE(src, nullptr) << "QAV_SOURCE_DIR is not set";
  if (!src) return false;
  const std::string source = src;
  const std::string cmd = "QAV_VIDEO_TEST_CHILD=1 timeout 120 '" + source + "/tests/e2e/with-xvfb.sh' '" +
                          std::string(self) + "' --gtest_filter='" + filter + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << "the run on a private display failed: " << cmd;
  return false;
}

// Copies the display at every key question (after the frame was shown) and
// answers with the keys and clicks the test scripted per frame.
class VideoHost : public QuietRenderHost {
 public:
  BITMAP* display() override { return screen_bitmap; }
  int video_key() override {
    BitmapPtr copy(create_bitmap_ex(bitmap_color_depth(screen_bitmap), screen_bitmap->w, screen_bitmap->h));
    blit(screen_bitmap, copy.get(), 0, 0, 0, 0, copy->w, copy->h);
    shots.push_back(std::move(copy));
    const size_t f = shots.size() - 1;
    return f < keys.size() ? keys[f] : 0;
  }
  bool video_mouse_clicked() override {
    clicks_asked++;
    const size_t f = shots.size() - 1;
    return f < clicks.size() && clicks[f];
  }
  void drop_mouse_clicks() override { dropped++; }
  BITMAP* screen_bitmap = nullptr;
  std::vector<BitmapPtr> shots;
  std::vector<int> keys;
  std::vector<bool> clicks;
  int clicks_asked = 0, dropped = 0;
};

// The pixel a written frame shows at display (x, y) of a w x h display.
int expected_pixel(const testkit::FlicSpec& s, size_t frame, int depth, bool stretch, int w, int h, int x, int y) {
  int fx, fy;
  if (stretch) {
    fx = x * s.width / w;
    fy = y * s.height / h;
  } else {
    fx = x - (w - s.width) / 2;
    fy = y - (h - s.height) / 2;
    if (fx < 0 || fy < 0 || fx >= s.width || fy >= s.height) return 0;
  }
  const int index = s.frames[frame].pixels[static_cast<size_t>(fy * s.width + fx)];
  if (depth == 8) return index;
  std::vector<uint8_t> pal;
  for (size_t f = 0; f <= frame; f++)
    if (!s.frames[f].palette.empty()) pal = s.frames[f].palette;
  return makecol32(_rgb_scale_6[pal[static_cast<size_t>(3 * index)]], _rgb_scale_6[pal[static_cast<size_t>(3 * index + 1)]],
                   _rgb_scale_6[pal[static_cast<size_t>(3 * index + 2)]]);
}

void start_library_with_display() {
  static bool started = false;
  if (started) return;
  ASSERT_EQ(install_allegro(SYSTEM_AUTODETECT, &errno, atexit), 0);
  ASSERT_EQ(install_timer(), 0);
  testkit::pin_colour_shifts();
  started = true;
}

TEST(VideoPlayback, EveryFrameShownMatchesTheFrameWritten) {
  if (!run_on_private_display("VideoPlayback.EveryFrameShownMatchesTheFrameWritten")) return;
  start_library_with_display();
  struct Case {
    testkit::FlicKind kind;
    int depth;
    bool stretch;
    bool odd_chunks = false;  // with an odd postage stamp in every frame
    bool prefix = false;      // with a prefix record before the first frame
  };
  const Case cases[] = {
      {testkit::FlicKind::flc, 8, false}, {testkit::FlicKind::flc, 32, false}, {testkit::FlicKind::fli, 8, true},
      {testkit::FlicKind::fli, 32, true}, {testkit::FlicKind::flc, 32, true},
      {testkit::FlicKind::flc, 8, false, true}, {testkit::FlicKind::fli, 8, false, true},
      {testkit::FlicKind::flc, 8, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind == testkit::FlicKind::flc ? "FLC" : "FLI") + " at " + std::to_string(c.depth) +
                 (c.stretch ? " bits, stretched" : " bits, centred") + (c.odd_chunks ? ", odd chunks" : "") +
                 (c.prefix ? ", a prefix record" : ""));
    testkit::FlicSpec spec = three_frames(c.kind);
    spec.odd_chunks = c.odd_chunks;
    spec.stamp_bytes = c.odd_chunks ? 3 : 0;
    std::vector<uint8_t> bytes = testkit::write_flic(spec);
    if (c.prefix) bytes = with_prefix_record(bytes);
    FlicInfo info;
    std::string why;
    ASSERT_TRUE(check_flic(bytes.data(), bytes.size(), info, why)) << why;
    set_color_depth(c.depth);
    display_depth = c.depth;
    const int dw = 2 * kW + 2, dh = 2 * kH;  // centred: a margin of 5 and 3
    BitmapPtr display(create_bitmap_ex(c.depth, c.stretch ? 2 * kW : dw, dh));
    clear_to_color(display.get(), 77);
    VideoHost host;
    host.screen_bitmap = display.get();
    set_render_host(&host);
    script::play_state.replay_timestamp = 10;
    VideoPlayback how;
    how.skip_mode = kVideoSkipEscape;
    how.stretch = c.stretch;
    EXPECT_EQ(play_flic_memory(bytes.data(), info, how, display.get()), 0);
    ASSERT_EQ(host.shots.size(), 3u);
    EXPECT_EQ(script::play_state.replay_timestamp, 13);
    for (size_t f = 0; f < 3; f++) {
      int differing = 0;
      for (int y = 0; y < display->h; y++)
        for (int x = 0; x < display->w; x++) {
          const int want = expected_pixel(spec, f, c.depth, c.stretch, display->w, display->h, x, y);
          const int got = getpixel(host.shots[f].get(), x, y) & (c.depth == 8 ? 0xFF : 0xFFFFFF);
          if (got != want && differing++ < 3)
            ADD_FAILURE() << "frame " << f << " (" << x << ", " << y << "): " << std::hex << got << ", written " << want;
        }
      EXPECT_EQ(differing, 0) << "frame " << f;
    }
    set_render_host(nullptr);
  }
  display_depth = 0;
}

TEST(VideoPlayback, SkippingStopsAtTheRightFrame) {
  if (!run_on_private_display("VideoPlayback.SkippingStopsAtTheRightFrame")) return;
  start_library_with_display();
  set_color_depth(8);
  display_depth = 8;
  const testkit::FlicSpec spec = three_frames(testkit::FlicKind::flc);
  const std::vector<uint8_t> bytes = testkit::write_flic(spec);
  FlicInfo info;
  std::string why;
  ASSERT_TRUE(check_flic(bytes.data(), bytes.size(), info, why));
  struct Case {
    const char* name;
    int mode;
    std::vector<int> keys;
    std::vector<bool> clicks;
    int result;
    size_t frames_shown;
  };
  const Case cases[] = {
      {"Escape in mode 1", kVideoSkipEscape, {0, 27}, {}, 1, 2},
      {"another key in mode 1", kVideoSkipEscape, {'a', 'b', 'c'}, {true, true, true}, 0, 3},
      {"any key in mode 2", kVideoSkipAnyInput, {'a'}, {}, 1, 1},
      {"a click in mode 2", kVideoSkipAnyInput, {}, {false, true}, 1, 2},
      {"mode 0 asks nothing", kVideoSkipNone, {27, 27, 27}, {true, true, true}, 0, 0},
  };
  for (const Case& c : cases) {
    BitmapPtr display(create_bitmap_ex(8, kW, kH));
    VideoHost host;
    host.screen_bitmap = display.get();
    host.keys = c.keys;
    host.clicks = c.clicks;
    set_render_host(&host);
    VideoPlayback how;
    how.skip_mode = c.mode;
    EXPECT_EQ(play_flic_memory(bytes.data(), info, how, display.get()), c.result) << c.name;
    EXPECT_EQ(host.shots.size(), c.frames_shown) << c.name;
    if (c.mode != kVideoSkipAnyInput) { EXPECT_EQ(host.clicks_asked, 0) << c.name; }
    set_render_host(nullptr);
  }
  display_depth = 0;
}

// PlayFlic reads "flic%d.flc", else "flic%d.fli", and afterwards leaves the
// display clear, the palette as it was and no clicks pending.
TEST(VideoPlayback, PlayFlicFindsTheFileAndPutsThePaletteBack) {
  if (!run_on_private_display("VideoPlayback.PlayFlicFindsTheFileAndPutsThePaletteBack")) return;
  start_library_with_display();
  set_color_depth(8);
  display_depth = 8;
  testkit::TempDir d;
  testkit::ScopedChdir here(d.path());
  testkit::write_file(d.file("flic3.fli"), testkit::write_flic(three_frames(testkit::FlicKind::fli)));
  PALETTE before;
  for (int i = 0; i < 256; i++) before[i] = RGB{static_cast<unsigned char>(i / 4), 1, 2, 0};
  set_palette(before);
  BitmapPtr display(create_bitmap_ex(8, kW, kH));
  clear_to_color(display.get(), 9);
  VideoHost host;
  host.screen_bitmap = display.get();
  set_render_host(&host);
  script::play_state.skipping_cutscene = 0;
  PlayFlic(4, 0);  // no such animation: nothing happens
  EXPECT_EQ(host.shots.size(), 0u);
  EXPECT_EQ(getpixel(display.get(), 0, 0), 9);
  PlayFlic(3, 12);  // the ".fli" file, unstretched, any key or click skips
  EXPECT_EQ(host.shots.size(), 3u);
  EXPECT_GT(host.clicks_asked, 0);
  EXPECT_EQ(host.dropped, 1);
  EXPECT_EQ(getpixel(display.get(), 2, 2), 0);
  PALETTE after;
  get_palette(after);
  for (int i = 0; i < 256; i++) EXPECT_EQ(after[i].r, before[i].r) << i;
  // A damaged file is a warning: nothing plays and the game goes on.
  std::vector<uint8_t> bad = testkit::write_flic(three_frames(testkit::FlicKind::flc));
  bad[8] = 0;
  bad[9] = 0;
  testkit::write_file(d.file("flic5.flc"), bad);
  PlayFlic(5, 0);
  EXPECT_EQ(host.shots.size(), 3u);
  set_render_host(nullptr);
  display_depth = 0;
}

// An animation stored in the game's archive is read to the end of its member,
// not to the end of the file that holds it: one followed by other members
// plays whole, and so does one in a container file with more than the
// largest animation behind it (a sparse file, so nothing is written).
TEST(VideoPlayback, PlayFlicReadsAnArchiveMemberToItsLength) {
  if (!run_on_private_display("VideoPlayback.PlayFlicReadsAnArchiveMemberToItsLength")) return;
  start_library_with_display();
  set_color_depth(8);
  display_depth = 8;
  testkit::TempDir d;
  testkit::ScopedChdir here(d.path());
  testkit::ArchiveSpec archive;
  archive.containers = {"archive", "game.002"};
  archive.add("flic2.flc", testkit::write_flic(three_frames(testkit::FlicKind::flc)));
  archive.add("after.dat", std::vector<uint8_t>(5000, 0xAF));
  archive.add("flic6.fli", testkit::write_flic(three_frames(testkit::FlicKind::fli)), 1);
  archive.add("behind.dat", std::vector<uint8_t>(3000, 0x5A), 1);
  testkit::write_archive(d.path(), "game.qav", archive);
  // 300 MiB behind the animation, more than an animation may have.
  ASSERT_EQ(truncate(d.file("game.002").c_str(), 300L << 20), 0);
  ASSERT_EQ(data::open_archive(d.file("game.qav").c_str()), 0);

  BitmapPtr display(create_bitmap_ex(8, kW, kH));
  VideoHost host;
  host.screen_bitmap = display.get();
  set_render_host(&host);
  script::play_state.skipping_cutscene = 0;
  struct Case {
    int number;
    const char* where;
  };
  const Case cases[] = {{2, "followed by a member in the archive file"},
                        {6, "at the start of a 300 MiB container file"}};
  for (const Case& c : cases) {
    host.shots.clear();
    PlayFlic(c.number, 2);  // Escape skips; the frames are the display's size
    ASSERT_EQ(host.shots.size(), 3u) << c.where;
    const testkit::FlicSpec spec = three_frames(c.number == 2 ? testkit::FlicKind::flc : testkit::FlicKind::fli);
    int differing = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        differing += getpixel(host.shots[2].get(), x, y) != expected_pixel(spec, 2, 8, false, kW, kH, x, y);
    EXPECT_EQ(differing, 0) << c.where << ": the last frame";
  }
  set_render_host(nullptr);
  data::open_archive(nullptr);
  display_depth = 0;
}

}  // namespace
