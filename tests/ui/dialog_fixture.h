// The dialog toolkit and the built-in dialogs on memory bitmaps: a 320x200
// display at 32 bits with a patterned back buffer behind it, a bitmap font
// whose every glyph is 4 x 6 pixels, scripted keys and mouse, and a frame
// clock whose ticks release the test's timeline (what the player does at
// tick n). A painter of the test's own draws what each control should look
// like with plain pixel writes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "platform/frame_clock.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "tests/ui/painter.h"
#include "ui/dialog_toolkit.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/standard_dialogs.h"
#include "ui/waiting_loop.h"

namespace dialogtest {

using gfx::BitmapPtr;

using ui_test::kGlyphH;
using ui_test::kGlyphW;
// Key indices of the 4.0 series.
constexpr int kIndexEnter = 67, kIndexEscape = 59, kIndexBackspace = 63;
constexpr int kIndexUp = 84, kIndexDown = 85, kIndexPad9 = 46, kIndexPad3 = 40;

// Hands the renderer the fixture's bitmap as the display. The pointer is borrowed: the fixture's
// `display` member owns the bitmap.
struct DisplayHost : QuietRenderHost {
  BITMAP* shown = nullptr;
  BITMAP* display() override { return shown; }
};

// Each wait for a tick is one tick: the timeline's actions for that tick run
// first. A dialog still waiting after `limit` ticks fails the test.
struct TimelineClock : platform::FrameClock {
  // Actions keyed by tick number; those that share a tick run in the order they were added.
  std::map<int, std::vector<std::function<void()>>> at;
  int ticks = 0;
  // Turns a dialog that would wait for ever into an exception, thrown on wait 3001.
  int limit = 3000;
  bool install(int) override { return true; }
  void remove() override {}
  int period_ms() const override { return 25; }
  // The count goes up before the lookup, so the first tick is 1 and an action stored for tick 0
  // would not run.
  void idle() override {
    ticks++;
    if (ticks > limit) throw std::runtime_error("the dialog never ended");
    // An action may add actions for other ticks, because inserting into a map leaves `it` valid.
    // It must not add one for its own tick, since growing the vector being walked would invalidate
    // the loop.
    auto it = at.find(ticks);
    if (it != at.end())
      for (auto& f : it->second) f();
    platform::frame_timer_tick();
  }
};

class DialogFixture : public ::testing::Test {
 public:
  testkit::InstalledSoundHost sound_host_;
  // The display is a 320 x 200 game's at `m` times its size (m is set before
  // SetUp runs).
  void SetUp() override {
    ui::waiting_loop_quit_check = [] {};  // no quit asked from outside
    sw = 320 * m, sh = 200 * m;
    base::set_throwing_exit_handler();
    testkit::start_allegro_headless();
    set_color_depth(32);
    gfx::set_screen_globals(sw, sh, 320, 200);
    gfx::display_depth = 32;
    data::game_definition.reset();
    data::game_definition.color_depth = 4;
    data::game_definition.font_count = 1;
    data::game_definition.font_outlines[0] = -1;
    data::current_room.options[data::kRoomOptionSaveRefused] = 0;
    script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
    script::play_state.normal_font = 0;
    testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(font));
    gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
    ASSERT_NE(gfx::fonts[0], nullptr);

    gfx::back_buffer = create_bitmap_ex(32, sw, sh);
    display.reset(create_bitmap_ex(32, sw, sh));
    for (int y = 0; y < sh; y++)
      for (int x = 0; x < sw; x++) {
        putpixel(gfx::back_buffer, x, y, makecol32(x & 255, y, (x ^ y) & 255));
        putpixel(display.get(), x, y, makecol32(9, 9, 9));
      }
    host.shown = display.get();
    gfx::set_render_host(&host);
    gfx::set_draw_target(display.get());

    ui::reset_input_layer();
    ui::mouse_reset_state();
    ui::set_input_environment(&env);
    platform::set_mouse_device(&mouse);
    platform::set_key_source(&keys);
    ui::mouse_set_screen_size(sw, sh);
    ui::mouse_set_limits(0, 0, 319, 199);
    platform::set_frame_clock(&clock);
    ui::reset_dialog_toolkit();
    ui::reset_standard_dialogs();
    ui::dialog_font = gfx::fonts[0];
    ui::dialog_font_number = 0;
    ui::dialog_row_height = gfx::font_line_height(0) + 1;
    move_mouse(0, 0);
  }
  void TearDown() override {
    ui::waiting_loop_quit_check = nullptr;
    ui::reset_dialog_toolkit();
    ui::reset_standard_dialogs();
    ui::set_saved_game_hooks(ui::SavedGameHooks());
    platform::set_frame_clock(nullptr);
    ui::reset_input_layer();
    ui::mouse_reset_state();
    platform::set_mouse_device(nullptr);
    platform::set_key_source(nullptr);
    gfx::free_game_fonts();
    gfx::set_draw_target(nullptr);
    destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = nullptr;
    gfx::set_render_host(nullptr);
    data::game_definition.reset();
    gfx::set_screen_globals(320, 200, 320, 200);
    base::set_exit_handler(nullptr);
  }

  // ---- The player, in screen pixels.
  int units_x(int x) const { return platform::mouse_units_reaching_x(x, sw); }
  int units_y(int y) const { return platform::mouse_units_reaching_y(y, sh); }
  void move_mouse(int x, int y) {
    mouse.move_to(units_x(x), units_y(y));
    ui::mouse_poll();
  }
  void type(const std::string& text) {
    for (unsigned char ch : text) keys.type(0, ch);
  }
  void enter() { keys.type(kIndexEnter, 13); }
  void escape() { keys.type(kIndexEscape, 27); }
  void key_index(int index40) { keys.type(index40, 0); }
  // At tick t: the mouse goes to (x, y) and the left button is pressed
  // there and held until tick `release` (when it is at (rx, ry)).
  void click_at(int t, int x, int y, int release, int rx, int ry) {
    clock.at[t].push_back([=] {
      mouse.move_to(units_x(x), units_y(y));
      mouse.hold(1);
      mouse.press(0);
    });
    clock.at[release].push_back([=] {
      mouse.move_to(units_x(rx), units_y(ry));
      mouse.hold(0);
    });
  }
  void click_at(int t, int x, int y) { click_at(t, x, y, t + 2, x, y); }
  void at(int t, std::function<void()> f) { clock.at[t].push_back(std::move(f)); }
  // A copy of the display as it is now.
  BitmapPtr snapshot() const {
    BitmapPtr b(create_bitmap_ex(32, sw, sh));
    blit(display.get(), b.get(), 0, 0, 0, 0, sw, sh);
    return b;
  }

  // ---- The painter.
  static int c(int n) { return gfx::colour_number_at_depth(32, n); }
  static void px(BITMAP* b, int x, int y, int colour) { ui_test::px(b, x, y, colour); }
  static void box(BITMAP* b, int x1, int y1, int x2, int y2, int colour) { ui_test::box(b, x1, y1, x2, y2, colour); }
  static void frame(BITMAP* b, int x1, int y1, int x2, int y2, int colour) { ui_test::frame(b, x1, y1, x2, y2, colour); }
  void text(BITMAP* b, const std::string& s, int x, int y, int colour) const { ui_test::text(font, b, s, x, y, colour); }
  static int width_of(const std::string& s) { return ui_test::width_of(s); }
  int rh() const { return ui::dialog_row_height; }

  // Screen pixels, the sizes as the toolkit keeps them.
  void paint_window(BITMAP* b, int x, int y, int w, int h) const {
    // A window reaches one pixel beyond its position and size: at x 10 with w 100 the corners are
    // at 9 and 111.
    box(b, x - 1, y - 1, x + w + 1, y + h + 1, c(7));
    frame(b, x - 1, y - 1, x + w + 1, y + h + 1, c(0));
  }
  void paint_button(BITMAP* b, int x, int y, int w, int h, const std::string& s, bool pressed,
                    bool is_default) const {
    box(b, x, y, x + w, y + h, c(7));
    // The whole frame is drawn first, then the top and left edges over it. These stop one pixel
    // short, so the top right and bottom left corners keep the first colour. A pressed button
    // swaps colours 8 and 15.
    frame(b, x, y, x + w, y + h, c(pressed ? 15 : 8));
    box(b, x, y, x + w - 1, y, c(pressed ? 8 : 15));
    box(b, x, y, x, y + h - 1, c(pressed ? 8 : 15));
    // Both halves are whole numbers: with w 50 and a text 8 pixels wide the text starts at x + 21.
    text(b, s, x + w / 2 - width_of(s) / 2, y + 2, c(0));
    // The outer ring is drawn in either case; a button that is not the default gets it in the fill
    // colour, 7.
    frame(b, x - 1, y - 1, x + w + 1, y + h + 1, c(is_default ? 0 : 7));
  }
  void paint_label(BITMAP* b, int x, int y, const std::string& s) const { text(b, s, x, y, c(0)); }
  void paint_text_box(BITMAP* b, int x, int y, int w, int h, const std::string& s) const {
    box(b, x, y, x + w, y + h, c(7));
    frame(b, x, y, x + w, y + h, c(0));
    text(b, s, x + 2, y + 1, c(0));
    // The underscore is the text cursor and stands directly behind the last character.
    text(b, "_", x + 2 + width_of(s), y + 1, c(0));
  }
  void paint_list(BITMAP* b, int x, int y, int w, int h, const std::vector<std::string>& items, int top, int rows,
                  int selected) const {
    box(b, x, y, x + w, y + h, c(7));
    frame(b, x, y, x + w, y + h, c(0));
    // Leaves a strip of 8 pixels for the arrows: with w 100 the dividing line is at x + 92 and the
    // arrows are centred on x + 96.
    const int inner = w - 8;
    box(b, x + inner, y, x + inner, y + h, c(0));
    box(b, x + inner, y + h / 2, x + w, y + h / 2, c(0));
    const int mid = x + inner + 4;
    // With nothing above to scroll to, the arrow takes the background colour and disappears.
    const int up = c(top <= 0 ? 7 : 0);
    box(b, mid, y + 2, mid, y + 10, up);
    box(b, mid - 1, y + 3, mid + 1, y + 3, up);
    box(b, mid - 2, y + 4, mid + 2, y + 4, up);
    // The same rule at the lower end: with 10 items and 4 rows the arrow shows at top 5 and is
    // gone at top 6.
    const int down = c(top + rows >= static_cast<int>(items.size()) ? 7 : 0);
    // This shaft is 8 pixels long and the upper one 9. The comparison is exact to the pixel, so
    // they must not be made alike.
    box(b, mid, y + h - 10, mid, y + h - 3, down);
    box(b, mid - 1, y + h - 4, mid + 1, y + h - 4, down);
    box(b, mid - 2, y + h - 5, mid + 2, y + h - 5, down);
    for (int i = 0; i < rows && top + i < static_cast<int>(items.size()); i++) {
      const int ry = y + 2 + i * rh();
      const bool sel = top + i == selected;
      // The bar goes down before the text, which is then drawn over it in colour 7.
      if (sel) box(b, x, ry, x + inner, ry + rh() - 1, c(0));
      text(b, items[static_cast<size_t>(top + i)], x + 2, ry, c(sel ? 7 : 0));
    }
  }

  ::testing::AssertionResult same(BITMAP* got, BITMAP* want) const {
    // Stops at the first pixel that differs, row by row, within the size of `want`. The
    // coordinates are printed in decimal and the two colours in hex.
    for (int y = 0; y < want->h; y++)
      for (int x = 0; x < want->w; x++)
        if (getpixel(got, x, y) != getpixel(want, x, y))
          return ::testing::AssertionFailure() << "(" << x << ", " << y << "): " << std::hex << getpixel(got, x, y)
                                               << ", expected " << getpixel(want, x, y);
    return ::testing::AssertionSuccess();
  }

  int m = 1;             // both resolution multipliers
  int sw = 320, sh = 200;  // the display's size
  testkit::WfnSpec font = testkit::patterned_wfn(kGlyphW, kGlyphH);
  testkit::TempDir dir;
  DisplayHost host;
  BitmapPtr display;
  TimelineClock clock;
  testkit::NoGameEnvironment env;
  platform::ScriptedMouseDevice mouse;
  platform::ScriptedKeySource keys;
};

}  // namespace dialogtest
