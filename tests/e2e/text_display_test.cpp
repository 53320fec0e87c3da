// Text boxes and speech in whole runs of the engine. A key from the input
// timeline makes the game's "on_key_press" show a Display box, a second key
// waiting behind it takes the box away, and the script goes on to save a
// screenshot of the picture the box was shown on (the room with the box) and,
// a frame later, one of the room without it. A speech line above the player
// stays for the frames its length gives at the game's speed, counted by
// "repeatedly_execute_always", which also saves a screenshot while it is up.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "gfx/draw.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

using e2e::Picture;

constexpr int kWidth = 320, kHeight = 200;
constexpr uint32_t kMask = 0xFF00FF;
constexpr int kGlyphW = 4, kGlyphH = 6;
constexpr int kPlayerX = 60, kPlayerY = 190;  // feet
constexpr int kPlayerW = 20, kPlayerH = 40;
constexpr int kTalkColour = 12;

const testkit::WfnSpec& font() {
  static const testkit::WfnSpec f = testkit::patterned_wfn(kGlyphW, kGlyphH);
  return f;
}

std::vector<uint8_t> le_pixels(const Picture& p) {
  std::vector<uint8_t> out;
  for (uint32_t v : p.px)
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  return out;
}

Picture background() {
  Picture b{kWidth, kHeight, std::vector<uint32_t>(kWidth * kHeight)};
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      b.at(x, y) = static_cast<uint32_t>(x * 255 / (kWidth - 1)) << 16 | static_cast<uint32_t>(y * 255 / (kHeight - 1)) << 8 | 0x30;
  return b;
}

Picture player_picture() {
  Picture p{kPlayerW, kPlayerH, std::vector<uint32_t>(kPlayerW * kPlayerH, 0x3060C0)};
  for (int x = 0; x < kPlayerW; x++) p.at(x, 0) = kMask;
  return p;
}

// The room with the player standing in it.
Picture room_with_player() {
  Picture out = background();
  const Picture p = player_picture();
  for (int j = 0; j < p.h; j++)
    for (int i = 0; i < p.w; i++)
      if (p.at(i, j) != kMask) out.at(kPlayerX - kPlayerW / 2 + i, kPlayerY - kPlayerH + j) = p.at(i, j);
  return out;
}

void paint_text(Picture& p, const std::string& text, int x, int y, uint32_t colour) {
  for (unsigned char c : text) {
    const testkit::WfnGlyph& g = font().glyphs[c];
    for (int j = 0; j < kGlyphH; j++)
      for (int i = 0; i < g.width; i++)
        if (g.rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#') p.at(x + i, y + j) = colour;
    x += g.width;
  }
}

::testing::AssertionResult matches(const testkit::TempDir& d, const std::string& name, const Picture& expected) {
  const std::optional<Picture> shot = e2e::load_screenshot(d.file(name));
  if (!shot) return ::testing::AssertionFailure() << "no " << name << "; engine output:\n" << e2e::read_file(d.file("engine.out"));
  if (shot->w != expected.w || shot->h != expected.h) return ::testing::AssertionFailure() << name << " is " << shot->w << "x" << shot->h;
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < expected.h; y++)
    for (int x = 0; x < expected.w; x++)
      if (shot->at(x, y) != expected.at(x, y) && differing++ == 0)
        first << "(" << x << ", " << y << "): expected " << std::hex << expected.at(x, y) << ", got " << shot->at(x, y);
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": " << differing << " pixels differ, the first at " << first.str();
}

// A 32-bit game in room 2 with the player (sprite 1) and font 0, its global
// script `script`, and the input timeline `timeline`.
void write_game(const testkit::TempDir& d, const char* script, const std::string& timeline) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(script);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, kPlayerX, kPlayerY);
  game.characters[0].talk_color = kTalkColour;
  game.sprite_flags.assign(2, 0);

  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = le_pixels(background());

  testkit::SpriteFileSpec sprites;
  const Picture p = player_picture();
  sprites.slots = {testkit::SpriteImage{4, 1, 1, {0, 0, 0, 0}}, testkit::SpriteImage{4, p.w, p.h, le_pixels(p)}};

  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(room));
  archive.add("qavfnt0.wfn", testkit::build_wfn(font()));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

int run(const testkit::TempDir& d) {
  return e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=400");
}

// The first key shows the box; the script continues only once the box has
// gone, saves box.bmp at once and after.bmp in the next frame, then quits.
const char* const kDisplayScript =
    ".data\n"
    "step: .int 0\n"
    ".strings\n"
    "msg: .asciz \"Hello room[second line\"\n"
    "box: .asciz \"box.bmp\"\n"
    "after: .asciz \"after.bmp\"\n"
    ".code\n"
    ".func on_key_press$1\n"
    "sourceline 1\n"
    "$mov mar, @data step\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz done\n"
    "$mov bx, @str msg\nfarcall Display, bx\n"
    "$mov bx, @str box\nfarcall SaveScreenShot, bx\n"
    "$mov mar, @data step\n$mov ax, 1\n$memwrite ax\n"
    "done:\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 20\n"
    "$mov mar, @data step\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str after\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

TEST(TextDisplayE2E, DisplayShowsABoxOverTheRoomUntilAKeyAndTheScriptGoesOn) {
  testkit::TempDir d;
  // Two keys in one frame: the frame's input takes the first (on_key_press),
  // the box finds the second.
  write_game(d, kDisplayScript, "10 key 1 97\n10 key 2 98\n");
  EXPECT_EQ(run(d), 91) << e2e::read_file(d.file("engine.out"));

  // The box: the default frame round two lines centred on the screen, as wide
  // as its widest line plus 3 pixels each side.
  const std::string first = "Hello room", second = "second line";
  const int w = static_cast<int>(second.size()) * kGlyphW + 6, h = 2 * kGlyphH + 6;
  const int x = kWidth / 2 - w / 2, y = kHeight / 2 - 2 * kGlyphH / 2 - 3;
  Picture expected = room_with_player();
  const uint32_t fill = gfx::standard_colours[15], ink = gfx::standard_colours[16];
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++)
      expected.at(x + i, y + j) = i == 0 || j == 0 || i == w - 1 || j == h - 1 ? ink : fill;
  paint_text(expected, first, x + 3, y + 3, ink);
  paint_text(expected, second, x + 3, y + 3 + kGlyphH, ink);
  EXPECT_TRUE(matches(d, "box.bmp", expected));
  EXPECT_TRUE(matches(d, "after.bmp", room_with_player()));
}

// The third "repeatedly_execute" says a line; "repeatedly_execute_always"
// counts the frames and saves speech.bmp on the fifth frame of the speech.
// After the line the script writes the frames it lasted and quits.
const char* const kSpeechScript =
    ".data\n"
    "frames: .int 0\n"
    "reps: .int 0\n"
    "start: .int 0\n"
    "shot_at: .int -1\n"
    ".strings\n"
    "line: .asciz \"Hello there\"\n"
    "shot: .asciz \"speech.bmp\"\n"
    "out: .asciz \"frames.dat\"\n"
    "wb: .asciz \"wb\"\n"
    ".code\n"
    ".func repeatedly_execute_always$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov mar, @data shot_at\n$memread bx\n$$cmp ax, bx\njz no_shot\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "no_shot:\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 20\n"
    "$mov mar, @data reps\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 3\n$$cmp ax, bx\njz not_yet\n"
    "$mov mar, @data frames\n$memread ax\n$mov mar, @data start\n$memwrite ax\n"
    "$add ax, 5\n$mov mar, @data shot_at\n$memwrite ax\n"
    "$mov bx, 0\n$mov cx, @str line\nfarcall DisplaySpeech, bx, cx\n"
    "$mov bx, @str out\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\n"
    "$mov mar, @data frames\n$memread ax\n$mov mar, @data start\n$memread bx\n$$sub ax, bx\n$$mov ax, bx\n"
    "farcall FileWriteInt, cx, bx\n"
    "farcall FileClose, cx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "not_yet:\n"
    "ret\n";

TEST(TextDisplayE2E, SpeechAboveThePlayerTimesOutAfterItsFrames) {
  testkit::TempDir d;
  write_game(d, kSpeechScript, "");
  EXPECT_EQ(run(d), 91) << e2e::read_file(d.file("engine.out"));

  // "Hello there": 11 letters at text speed 15 and 40 frames a second stay
  // 40 x (11 / 15 + 1) = 40 frames.
  const std::string out = e2e::read_file(d.file("frames.dat"));
  ASSERT_EQ(out.size(), 5u) << e2e::read_file(d.file("engine.out"));
  int frames = 0;
  for (int i = 4; i >= 1; i--) frames = frames << 8 | static_cast<uint8_t>(out[static_cast<size_t>(i)]);
  EXPECT_EQ(frames, 40);

  // The line in the player's colour, centred over the player's head and
  // ending 5 pixels above it, in a box that shrinks to it.
  const std::string line = "Hello there";
  const int text_w = static_cast<int>(line.size()) * kGlyphW, w = text_w + 6;
  const int x = kPlayerX - w / 2, y = kPlayerY - 5 - kPlayerH - kGlyphH;
  Picture expected = room_with_player();
  paint_text(expected, line, x + w / 2 - text_w / 2, y + 3, gfx::standard_colours[kTalkColour]);
  EXPECT_TRUE(matches(d, "speech.bmp", expected));
}

}  // namespace
