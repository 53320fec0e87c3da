// Conversations on screen: where the options of a topic are drawn and which
// option a click picks, for the built-in list at the bottom of the screen,
// for options shown over a normal GUI and in a text window, in a 320 x 200
// game shown at multipliers 1 and 2. The player moves and clicks through the
// scripted mouse on the frame clock's timeline; the screen is checked pixel
// for pixel against the test's own painter, and the option taken is read
// back from the global int its dialog script sets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "data/dialog_topic.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/draw.h"
#include "platform/mouse_device.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_globals.h"
#include "tests/ui/dialog_fixture.h"
#include "ui/conversations.h"
#include "ui/dialog_script.h"
#include "ui/waiting_loop.h"
#include "ui/text_display.h"

namespace {

using dialogtest::BitmapPtr;
using dialogtest::kGlyphH;

struct QuietTextHost : ui::TextHost {
  int game_speed() override { return 40; }
  void run_cycles_until(int, const void*) override {}
  void run_game_frame() override {}
  void render_frame() override {}
  void end_skip_until_character_stops() override {}
  void check_cutscene_skip_key(int) override {}
};

// Where the options go, in game units (the GUI as the editor stores it).
struct LayoutCase {
  const char* name;
  bool gui;            // over normal GUI 1 at (20, 30), 200 x 60, colour 5
  bool at_bottom;      // the options stacked against the GUI's bottom
  int offset_x, offset_y;  // the game's dialog option offsets
  bool text_window = false;  // in text-window GUI 2 (edges without pictures, colour 5, text 13)
};

const LayoutCase kLayouts[] = {
    {"built-in list", false, false, 0, 0},
    {"built-in list with offsets", false, false, 4, 3},
    {"normal GUI", true, false, 0, 0},
    {"normal GUI, options at its bottom", true, true, 0, 0},
    {"normal GUI with offsets", true, false, 4, 3},
    {"text window", false, false, 4, 3, true},  // offsets do not move a window
};

const char* const kOptionTexts[] = {"Hello there", "Bye now", "Go"};
constexpr int kGap = 2;              // game option 6, in game pixels
constexpr int kChoiceGlobal = 7;     // option n's script sets global int 7 to n + 1
constexpr int kSpeechColour = 15;    // no player character: the default
constexpr int kHighlight = 14;
constexpr int kWindowText = 13;     // the text-window GUI's text colour

class Conversations : public dialogtest::DialogFixture,
                      public ::testing::WithParamInterface<std::tuple<int, size_t>> {
 protected:
  void SetUp() override {
    ui::waiting_loop_quit_check = [] {};  // no quit asked from outside
    DialogFixture::SetUp();
    m = std::get<0>(GetParam());
    layout = kLayouts[std::get<1>(GetParam())];
    sw = 320 * m, sh = 200 * m;
    gfx::set_screen_globals(sw, sh, 320, 200);
    destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = create_bitmap_ex(32, sw, sh);
    display.reset(create_bitmap_ex(32, sw, sh));
    for (int y = 0; y < sh; y++)
      for (int x = 0; x < sw; x++) putpixel(gfx::back_buffer, x, y, makecol32(x & 255, y & 255, (x ^ y) & 255));
    host.shown = display.get();
    gfx::set_draw_target(gfx::back_buffer);
    ui::mouse_set_screen_size(sw, sh);
    ui::mouse_set_limits(0, 0, sw - 1, sh - 1);
    ui::set_text_host(&text_host);
    script::player_character = nullptr;

    data::game_definition.options[data::kOptionDialogGap] = kGap;
    data::game_definition.options[data::kOptionOptionsAtBottom] = layout.at_bottom ? 1 : 0;
    script::play_state.dialog_options_x = layout.offset_x;
    script::play_state.dialog_options_y = layout.offset_y;
    // GUI 1 as the game reset leaves it: in screen pixels.
    std::memset(guis, 0, sizeof guis);
    for (data::GUIMain& g : guis) g.mouse_over_control = g.mouse_down_control = g.highlight_control = -1;
    guis[1].x = 20 * m, guis[1].y = 30 * m, guis[1].width = 200 * m, guis[1].height = 60 * m;
    guis[1].background_colour = 5;
    guis[1].foreground_colour = 5;
    // GUI 2 a text window whose edge buttons show no pictures.
    guis[2].kind_marker[0] = 5;
    guis[2].background_colour = 5;
    guis[2].foreground_colour = kWindowText;
    guis[2].control_count = 8;
    for (int n = 0; n < 8; n++) {
      guis[2].control_refs[n] = data::kGuiButton << 16 | n;
      data::gui_buttons[n] = data::GUIButton();
      data::gui_buttons[n].picture = -1;
    }
    guis[2].rebuild_array();
    data::guis = guis;
    data::game_definition.gui_count = 3;
    data::game_definition.options[data::kOptionDialogGui] = layout.text_window ? 2 : layout.gui ? 1 : 0;

    // One topic of three options; option n sets global int 7 to n + 1 and
    // ends the conversation.
    data::dialog_topics.assign(1, data::DialogTopic{});
    data::DialogTopic& t = data::dialog_topics[0];
    t.option_count = 3;
    t.has_code = 1;
    std::vector<uint8_t> code = {255};
    for (int o = 0; o < 3; o++) {
      std::snprintf(t.option_names[o], sizeof t.option_names[o], "%s", kOptionTexts[o]);
      t.option_flags[o] = ui::kDialogOptionOn | ui::kDialogOptionNoSpeak;
      t.entry_points[o] = static_cast<int16_t>(code.size());
      for (uint8_t b : {uint8_t{13}, uint8_t{kChoiceGlobal}, uint8_t{0}, static_cast<uint8_t>(o + 1), uint8_t{0},
                        uint8_t{5}})
        code.push_back(b);
    }
    t.startup_entry_point = 0;
    code.insert(code.end(), 10, 0);
    data::dialog_scripts.assign(1, code);
    script::SetGlobalInt(kChoiceGlobal, 0);
  }
  void TearDown() override {
    ui::waiting_loop_quit_check = nullptr;
    script::SetGlobalInt(kChoiceGlobal, 0);
    data::dialog_topics.clear();
    data::dialog_scripts.clear();
    data::guis = nullptr;
    for (int n = 0; n < 8; n++) data::gui_buttons[n] = data::GUIButton();
    ui::set_text_host(nullptr);
    script::play_state.dialog_options_x = script::play_state.dialog_options_y = 0;
    DialogFixture::TearDown();
    gfx::set_screen_globals(320, 200, 320, 200);
  }

  // ---- Where the options must be, read from the layout rules.
  int row() const { return kGlyphH + kGap * m; }  // one line and the gap
  // The text window: as wide as the widest option and 12 pixels, centred on
  // the screen, 6 pixels taller than its options; the options 3 pixels in.
  int window_w() const { return 11 * dialogtest::kGlyphW + 12; }
  int window_h() const { return 6 + 3 * row(); }
  int window_x() const { return sw / 2 - window_w() / 2; }
  int window_y() const { return sh / 2 - 3 * row() / 2; }
  int options_x() const {
    if (layout.text_window) return window_x() + 3;
    return (layout.gui ? 20 * m : 0) + layout.offset_x * m;
  }
  int options_top() const {
    if (layout.text_window) return window_y() + 3;
    const int height = 3 * row();
    int y = sh - height;
    if (layout.gui) y = layout.at_bottom ? 30 * m + 60 * m - height : 30 * m;
    return y + layout.offset_y * m;
  }
  int top_of(int option) const { return options_top() + option * row(); }

  void paint(BITMAP* b, int highlighted) const {
    const int highlight = layout.text_window ? kWindowText : kHighlight;
    if (layout.text_window) {
      box(b, window_x(), window_y(), window_x() + window_w() - 1, window_y() + window_h() - 1, c(5));
    } else if (layout.gui) {
      box(b, 20 * m, 30 * m, 220 * m - 1, 90 * m - 1, c(5));
    } else {
      box(b, 0, options_top() - 1, sw - 1, sh - 1, c(0));
    }
    for (int o = 0; o < 3; o++)
      text(b, kOptionTexts[o], options_x(), top_of(o), c(o == highlighted ? highlight : kSpeechColour));
  }
  BitmapPtr under() const {
    BitmapPtr b(create_bitmap_ex(32, sw, sh));
    for (int y = 0; y < sh; y++)
      for (int x = 0; x < sw; x++) putpixel(b.get(), x, y, makecol32(x & 255, y & 255, (x ^ y) & 255));
    return b;
  }

  BitmapPtr snapshot_at_size() const {
    BitmapPtr b(create_bitmap_ex(32, sw, sh));
    blit(display.get(), b.get(), 0, 0, 0, 0, sw, sh);
    return b;
  }

  // ---- The player, in screen pixels.
  void mouse_to(int x, int y) {
    mouse.move_to(platform::mouse_units_reaching_x(x, sw), platform::mouse_units_reaching_y(y, sh));
  }
  // A click at screen (x, y) on tick t, released two ticks later; the key
  // "3" on tick t + 20 picks the third option if the click picked nothing.
  void click(int t, int x, int y) {
    at(t, [=] {
      mouse_to(x, y);
      mouse.hold(1);
      mouse.press(0);
    });
    at(t + 2, [=] { mouse.hold(0); });
    missed = false;
    at(t + 20, [=] {
      missed = true;
      type("3");
    });
  }
  // The option the conversation took, kMissed when the click took none.
  int taken() const { return missed ? kMissed : script::GetGlobalInt(kChoiceGlobal) - 1; }
  static constexpr int kMissed = -1;
  bool missed = false;

  int m = 1, sw = 320, sh = 200;
  LayoutCase layout{};
  data::GUIMain guis[3];
  QuietTextHost text_host;
};

TEST_P(Conversations, OptionsAreDrawnWhereTheLayoutPutsThem) {
  SCOPED_TRACE(layout.name);
  BitmapPtr plain, over_second;
  at(5, [&] { plain = snapshot_at_size(); });
  at(6, [&] { mouse_to(sw / 2, top_of(1) + 2); });
  at(12, [&] { over_second = snapshot_at_size(); });
  at(14, [&] { type("1"); });
  ui::run_dialog(0);
  EXPECT_EQ(taken(), 0);
  ASSERT_TRUE(plain && over_second);
  BitmapPtr want = under();
  paint(want.get(), -1);
  EXPECT_TRUE(same(plain.get(), want.get())) << "no option under the mouse";
  want = under();
  paint(want.get(), 1);
  EXPECT_TRUE(same(over_second.get(), want.get())) << "the second option highlighted";
}

TEST_P(Conversations, AClickPicksTheOptionUnderTheMouse) {
  SCOPED_TRACE(layout.name);
  struct Case {
    const char* what;
    int y;
    int option;
  };
  // Rows of even y only: at 400 rows the mouse moves two rows at a time.
  const int gap_after_second = top_of(2) - 2;
  std::vector<Case> cases = {
      {"first option", top_of(0) + 2, 0},
      {"second option", top_of(1) + 2, 1},
      {"the gap below the second", gap_after_second, 1},
      {"third option", top_of(2) + 2, 2},
      {"above the first option", top_of(0) - 4 * m, Conversations::kMissed},
  };
  if (layout.text_window) {
    const int bottom = window_y() + window_h();
    cases.push_back({"the last option reaches to the window's bottom", bottom - 2, 2});
    cases.push_back({"below the window", bottom + 10 * m, Conversations::kMissed});
  } else if (layout.gui) {
    cases.push_back({"the last option reaches to the GUI's bottom", 90 * m - 2, 2});
    cases.push_back({"below the GUI", 90 * m + 10 * m, Conversations::kMissed});
  } else {
    cases.push_back({"the last option reaches to the screen's bottom", sh - 2, 2});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    clock.at.clear();
    clock.ticks = 0;
    mouse.hold(0);
    script::SetGlobalInt(kChoiceGlobal, 0);
    // Any x: only the mouse y counts.
    click(5, k.option == 1 ? sw - 3 : 3, k.y);
    ui::run_dialog(0);
    EXPECT_EQ(taken(), k.option) << "mouse y " << k.y;
  }
}

INSTANTIATE_TEST_SUITE_P(Multipliers, Conversations,
                         ::testing::Combine(::testing::Values(1, 2),
                                            ::testing::Range<size_t>(0, sizeof kLayouts / sizeof kLayouts[0])));

}  // namespace
