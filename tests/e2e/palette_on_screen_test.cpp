// An 8-bit game on a 24-bit X display, read back from the screen itself (the
// X server's root window, not a screenshot file): every band of the room
// shows its palette entry's colour, red and blue in their places, when the
// room has come in with its fade and again after the script's own fade out
// and in, at 320x200 and at 640x400.
#include <allegro.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "data/game_records.h"
#include "e2e/banded_palette_game.h"
#include "e2e/e2e_support.h"
#include "e2e/window_grab.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace {

using namespace e2e::banded;

constexpr int kFadeTransition = 0;

// Red and blue differ in every one of them.
Colour game_colour(int i) { return {static_cast<uint8_t>(63 - i), static_cast<uint8_t>(i * 4), static_cast<uint8_t>(i)}; }
Colour room_colour(int i) {
  return {static_cast<uint8_t>(i / 8), static_cast<uint8_t>((i * 5) % 64), static_cast<uint8_t>(63 - i / 8)};
}
// The background: 16 bands, each of one palette entry, from both the game's
// colours and the room's.
const int kBands[16] = {0, 2, 7, 11, 15, 16, 31, 40, 63, 64, 100, 128, 170, 201, 240, 255};

// Phase 0 counts five frames and says "ready1.dat"; once the test has left
// "grabbed1.dat" the script fades out and in, lets three frames pass and says
// "ready2.dat"; once "grabbed2.dat" is there it quits.
const char* const kScript =
    ".data\n"
    "frames: .int 0\n"
    "phase: .int 0\n"
    ".strings\n"
    "ready1: .asciz \"ready1.dat\"\n"
    "grabbed1: .asciz \"grabbed1.dat\"\n"
    "ready2: .asciz \"ready2.dat\"\n"
    "grabbed2: .asciz \"grabbed2.dat\"\n"
    "wb: .asciz \"wb\"\n"
    "rb: .asciz \"rb\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data phase\n$memread ax\n"
    "$mov bx, 0\n$$cmp ax, bx\njz phase1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz done\n"
    "$mov bx, @str ready1\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\nfarcall FileClose, cx\n"
    "$mov mar, @data phase\n$mov ax, 1\n$memwrite ax\n"
    "ret\n"
    "phase1:\n"
    "$mov mar, @data phase\n$memread ax\n"
    "$mov bx, 1\n$$cmp ax, bx\njz phase2\n"
    "$mov bx, @str grabbed1\n$mov cx, @str rb\nfarcall FileOpen, bx, cx\n"
    "jz done\n"
    "$$mov ax, cx\nfarcall FileClose, cx\n"
    "$mov bx, 16\nfarcall FadeOut, bx\n"
    "$mov bx, 16\nfarcall FadeIn, bx\n"
    "$mov bx, 3\nfarcall Wait, bx\n"
    "$mov bx, @str ready2\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\nfarcall FileClose, cx\n"
    "$mov mar, @data phase\n$mov ax, 2\n$memwrite ax\n"
    "ret\n"
    "phase2:\n"
    "$mov bx, @str grabbed2\n$mov cx, @str rb\nfarcall FileOpen, bx, cx\n"
    "jz done\n"
    "$$mov ax, cx\nfarcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "done:\n"
    "ret\n";

void write_game(const testkit::TempDir& d, int screen_resolution) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.options[data::kOptionStartTransition] = kFadeTransition;
  game.global_script = testkit::assemble_scom(kScript);
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n[misc]\nscreenres=" +
                                        std::to_string(screen_resolution) + "\n"));
  write_game_and_room(d, game, game_colour, room_colour, kBands);
}

// Waits for the running game to leave `path` (a file its script writes).
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 1200; i++) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The screen over the engine's window shows each band in its entry's colour,
// each band `scale` times as wide and tall as in the room.
void expect_bands_on_screen(const std::string& display, int scale, const std::string& when) {
  const int w = kWidth * scale, h = kHeight * scale;
  const std::vector<uint32_t> screen = e2e::grab_screen_under_window(display, w, h);
  ASSERT_EQ(screen.size(), static_cast<size_t>(w * h)) << when << ": the engine's window could not be read";
  for (int band = 0; band < 16; band++) {
    const int entry = kBands[band];
    const uint32_t expected = shown(entry < kGameColours ? game_colour(entry) : room_colour(entry));
    int differing = 0;
    uint32_t got = 0;
    for (int y = 0; y < h; y++)
      for (int x = band * 20 * scale; x < (band + 1) * 20 * scale; x++) {
        const uint32_t p = screen[static_cast<size_t>(y * w + x)];
        if (p != expected && differing++ == 0) got = p;
      }
    EXPECT_EQ(differing, 0) << when << ", palette entry " << entry << ": expected " << std::hex << expected << ", got "
                            << got;
  }
}

class PaletteOnScreenE2E : public ::testing::TestWithParam<int> {};

TEST_P(PaletteOnScreenE2E, AnEightBitGameShowsItsOwnColoursOnATwentyFourBitDisplay) {
  const int screen_resolution = GetParam();
  const int scale = screen_resolution + 1;
  testkit::TempDir d;
  write_game(d, screen_resolution);
  e2e::PrivateDisplay display;  // 24 bits a pixel, red high
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  // The frame limit only ends a run that the test has stopped following.
  const std::string cmd = "cd '" + d.path() + "' && (DISPLAY=" + display.name() +
                          " QAV_TEST_FRAMES=20000 timeout 120 '" + e2e::engine_path() +
                          "' </dev/null >engine.out 2>&1; echo $? >rc.txt) &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Whatever happens below, the game is let go on to its end.
  struct Release {
    const testkit::TempDir& d;
    ~Release() {
      testkit::write_file(d.file("grabbed1.dat"), {});
      testkit::write_file(d.file("grabbed2.dat"), {});
      wait_for_file(d.file("rc.txt"));
    }
  } release{d};

  ASSERT_TRUE(wait_for_file(d.file("ready1.dat"))) << e2e::read_file(d.file("engine.out"));
  expect_bands_on_screen(display.name(), scale, "after the room's fade in");
  testkit::write_file(d.file("grabbed1.dat"), {});

  ASSERT_TRUE(wait_for_file(d.file("ready2.dat"))) << e2e::read_file(d.file("engine.out"));
  expect_bands_on_screen(display.name(), scale, "after the script's fade out and in");
  testkit::write_file(d.file("grabbed2.dat"), {});

  ASSERT_TRUE(wait_for_file(d.file("rc.txt")));
  EXPECT_EQ(e2e::read_file(d.file("rc.txt")), "91\n") << e2e::read_file(d.file("engine.out"));
}

// 320x200 and 640x400.
INSTANTIATE_TEST_SUITE_P(Resolutions, PaletteOnScreenE2E, ::testing::Values(0, 1));

}  // namespace
