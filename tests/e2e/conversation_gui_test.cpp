// A conversation whose options go through a normal GUI, in a 320 x 200 game
// shown at 640 x 400: the options must be drawn inside that GUI, and a click
// on the second option must pick it. The input timeline moves the mouse over
// the second option and clicks there; that option asks the global script's
// "dialog_request", which saves a screenshot (the options as they were last
// drawn) and writes the request's value to a file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "data/gui.h"
#include "e2e/conversation_script.h"
#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "e2e/screenshot.h"
#include "gfx/draw.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/gui_writer.h"
#include "testkit/room_writer.h"
#include "testkit/script_data_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

constexpr uint32_t kRoom = 0x606060;
// 16-bit 5:6:5 colour numbers and the colours they stand for.
constexpr int kGuiColourNumber = 0xF800, kTalkColourNumber = 0x07E0;
constexpr uint32_t kGuiColour = 0xFF0000, kTalkColour = 0x00FF00;
constexpr int kHighlightNumber = 14;  // the option under the mouse
// The options' GUI in game pixels; each is doubled on the screen.
constexpr int kGuiX = 20, kGuiY = 100, kGuiW = 200, kGuiH = 60;
constexpr int kGap = 2;  // between options, in game pixels
constexpr int kGlyphW = 4, kGlyphH = 6;
const char* const kOptions[] = {"Hello", "Goodbye", "Weather"};

// The first frame starts conversation 0, the third writes "after" and
// quits; "dialog_request" saves shot.bmp, writes its value to out.dat.
const std::string kGlobalScript =
    e2e::conversation_script("shot: .asciz \"shot.bmp\"\n", "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n", "");

testkit::DialogSpec topic() {
  // Options shown, not spoken. startup: show the options. Options 1 and 3:
  // stop. Option 2: dialog_request(2), stop.
  return e2e::three_option_topic(kOptions, 1 | 4, {4, 5, 7, 2, 0, 5});
}

void write_game(const testkit::TempDir& d, const std::string& timeline) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.header.options[data::kOptionDialogGui] = 1;  // the options go through GUI 1
  game.header.options[data::kOptionDialogGap] = kGap;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 290, 195);
  game.characters[0].talk_color = kTalkColourNumber;
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.dialogs = {topic()};
  // GUI 0 is never an options GUI; GUI 1 is a normal one, hidden until a
  // script shows it, so that only the conversation draws it.
  data::GUIMain first = testkit::make_gui("gFirst", 0, 0, 10, 10, data::kPopupModal);
  data::GUIMain options = testkit::make_gui("gOptions", kGuiX, kGuiY, kGuiW, kGuiH, data::kPopupModal);
  options.background_colour = options.foreground_colour = kGuiColourNumber;
  game.gui.version = 105;
  game.gui.guis = {first, options};
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, 0x303030)},
                   testkit::SpriteImage{4, 4, 8, e2e::solid_pixels(4, 8, 0x303030)}};
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = e2e::solid_pixels(320, 200, kRoom);
  const testkit::WfnSpec font = testkit::patterned_wfn(kGlyphW, kGlyphH);
  e2e::write_one_room_game(d, game, sprites, room, &font);
  // The 640 x 400 screen.
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
}

// The painter, in screen pixels: text of the patterned font, every game
// pixel of it doubled.
void paint_text(e2e::Picture& p, const testkit::WfnSpec& font, const std::string& s, int x, int y, uint32_t colour) {
  for (unsigned char ch : s) {
    const testkit::WfnGlyph& g = font.glyphs[ch];
    for (int j = 0; j < kGlyphH; j++)
      for (int i = 0; i < g.width; i++)
        if (g.rows[static_cast<size_t>(j)][static_cast<size_t>(i)] == '#')
          for (int k = 0; k < 4; k++) p.at(x + 2 * i + k % 2, y + 2 * j + k / 2) = colour;
    x += 2 * g.width;
  }
}

TEST(ConversationGuiE2E, OptionsAreDrawnInsideTheirGuiAtDoubleSizeAndAClickPicksTheSecond) {
  testkit::TempDir d;
  // Where the options must be: at the GUI's top-left corner, one line of 12
  // rows and a gap of 4 each.
  const int x = 2 * kGuiX, top = 2 * kGuiY, row = 2 * kGlyphH + 2 * kGap;
  const int second_y = top + row + 4;
  // Mouse-driver units at 640 x 400: x as it is, y halved. The key "3" late
  // in the timeline ends the conversation should the click pick nothing.
  const std::string at = std::to_string(x + 30) + " " + std::to_string(second_y / 2);
  write_game(d, "20 move " + at + "\n40 click 0 " + at + "\n300 key 30 51\n");
  ASSERT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  testkit::ScriptDataWriter want;
  want.integer(2).string("after");
  EXPECT_EQ(e2e::read_file(d.file("out.dat")), want.text()) << "the second option's request ran\n"
                                                            << e2e::read_file(d.file("engine.out"));

  const std::optional<e2e::Picture> shot = e2e::load_screenshot(d.file("shot.bmp"));
  ASSERT_TRUE(shot.has_value()) << "no screenshot: the click picked no second option";
  ASSERT_EQ(shot->w, 640);
  ASSERT_EQ(shot->h, 400);
  e2e::Picture expected{640, 400, std::vector<uint32_t>(640 * 400, kRoom)};
  for (int py = 2 * kGuiY; py < 2 * (kGuiY + kGuiH); py++)
    for (int px = 2 * kGuiX; px < 2 * (kGuiX + kGuiW); px++) expected.at(px, py) = kGuiColour;
  const testkit::WfnSpec font = testkit::patterned_wfn(kGlyphW, kGlyphH);
  for (int o = 0; o < 3; o++) {
    const uint32_t colour = o == 1 ? gfx::standard_colours[kHighlightNumber] : kTalkColour;
    paint_text(expected, font, kOptions[o], x, top + o * row, colour);
  }
  int wrong = 0;
  std::string first_wrong;
  for (int py = 0; py < 400; py++)
    for (int px = 0; px < 640; px++) {
      if (px >= 520 && py >= 300) continue;  // the player stands there
      if (shot->at(px, py) == expected.at(px, py)) continue;
      if (wrong++ == 0) {
        char b[96];
        std::snprintf(b, sizeof b, "(%d, %d): %06X, expected %06X", px, py, shot->at(px, py), expected.at(px, py));
        first_wrong = b;
      }
    }
  EXPECT_EQ(wrong, 0) << "first at " << first_wrong;
}

}  // namespace
