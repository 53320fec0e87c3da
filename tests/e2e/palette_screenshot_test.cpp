// An 8-bit game: the game keeps its first 16 colours and leaves the rest to
// each room. After a few frames the script saves a screenshot, whose pixels
// must show the room's colours where the room supplies them and the game's
// own where it does not, whichever transition brought the room in (an 8-bit
// room's palette reaches the screen with its transition).
#include <allegro.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "data/game_records.h"
#include "e2e/banded_palette_game.h"
#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace {

using namespace e2e::banded;

const char* const kGlobalScript = e2e::kShotOnFifthFrameScript;

Colour game_colour(int i) { return {static_cast<uint8_t>(i * 4), static_cast<uint8_t>(63 - i * 4), 20}; }
Colour room_colour(int i) {
  return {static_cast<uint8_t>(63 - i % 64), static_cast<uint8_t>((i * 5) % 64), static_cast<uint8_t>(i / 4)};
}
// The background: 16 bands of 20 columns, each of one palette entry, from
// both the game's colours and the room's.
const int kBands[16] = {1, 3, 6, 9, 12, 15, 16, 20, 33, 64, 77, 128, 150, 200, 233, 255};

// Writes the game (its room 1 in bands) with `transition` and `script`.
void write_banded_game(const testkit::TempDir& d, int transition, const char* script) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.options[data::kOptionStartTransition] = transition;
  game.global_script = testkit::assemble_scom(script);
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  write_game_and_room(d, game, game_colour, room_colour, kBands);
}

// The screenshot `name` shows each band in its colour: the room's where the
// room supplies it, the game's own where not.
void expect_bands(const testkit::TempDir& d, const std::string& name) {
  const std::optional<e2e::Picture> shot = e2e::load_screenshot(d.file(name));
  ASSERT_TRUE(shot) << "no " << name << "; engine output:\n" << e2e::read_file(d.file("engine.out"));
  ASSERT_EQ(shot->w, kWidth);
  ASSERT_EQ(shot->h, kHeight);
  for (int band = 0; band < 16; band++) {
    const int entry = kBands[band];
    const uint32_t expected = shown(entry < kGameColours ? game_colour(entry) : room_colour(entry));
    int differing = 0;
    uint32_t got = 0;
    for (int y = 0; y < kHeight; y++)
      for (int x = band * 20; x < band * 20 + 20; x++)
        if (shot->at(x, y) != expected && differing++ == 0) got = shot->at(x, y);
    EXPECT_EQ(differing, 0) << name << ", palette entry " << entry << ": expected " << std::hex << expected << ", got " << got;
  }
}

class PaletteScreenshotE2E : public ::testing::TestWithParam<int> {};

TEST_P(PaletteScreenshotE2E, AnEightBitRoomShowsTheColoursOfItsPalette) {
  testkit::TempDir d;
  write_banded_game(d, GetParam(), kGlobalScript);
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  expect_bands(d, "shot.bmp");
}

// On the fifth frame the script fades out, saves "dark.bmp", fades in again
// and saves "shot.bmp". A screenshot is saved with the game palette, so the
// one taken while the screen is faded out shows the room as well.
const char* const kFadeOutAndInScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "dark: .asciz \"dark.bmp\"\n"
    "shot: .asciz \"shot.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 5\n$$cmp ax, bx\njz wait\n"
    "$mov bx, 16\nfarcall FadeOut, bx\n"
    "$mov bx, @str dark\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 16\nfarcall FadeIn, bx\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

TEST(PaletteFadesE2E, AScreenshotAfterFadeOutShowsTheRoomInTheGamesColours) {
  testkit::TempDir d;
  write_banded_game(d, 1, kFadeOutAndInScript);
  EXPECT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  expect_bands(d, "dark.bmp");
  expect_bands(d, "shot.bmp");
}

// Fade, instant, dissolve and box-out (the crossfade is for hi-colour games).
INSTANTIATE_TEST_SUITE_P(Transitions, PaletteScreenshotE2E, ::testing::Values(0, 1, 2, 3));

}  // namespace
