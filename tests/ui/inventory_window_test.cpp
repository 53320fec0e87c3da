// The built-in inventory window on a memory display. Its picture is checked
// pixel for pixel against a painter of this file that follows the layout
// rules with plain pixel writes (the arrows, which the drawing layer fills,
// by probes inside and outside their triangles). The keys and clicks come
// from scripted devices, one step per pass of the window's loop, and are
// checked as a table of what the window returns and which cursor it shows.
#include "ui/inventory_window.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "platform/frame_clock.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/interaction_interpreter.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "testkit/allegro_env.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/fatal_capture.h"
#include "gfx/sprite_cache.h"
#include "ui/cursors.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/waiting_loop.h"
#include "world/room.h"
#include "world/world_fixture.h"

namespace {

using gfx::BitmapPtr;

constexpr int kRoomColour = 3;

struct WindowRenderHost : QuietRenderHost {
  std::map<int, BitmapPtr> sprites;
  BITMAP* screen_bitmap = nullptr;
  BITMAP* sprite(int n) override {
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second.get();
  }
  BITMAP* display() override { return screen_bitmap; }
};

// A frame timer whose every wait is one pass of the loop: the test's step for
// that pass runs, then the tick comes.
struct PassClock : platform::FrameClock {
  std::function<void(int)> step;
  int passes = 0;
  bool install(int) override { return true; }
  void remove() override {}
  void idle() override {
    if (step) step(passes);
    passes++;
    platform::frame_timer_tick();
  }
  int period_ms() const override { return 25; }
};

// The room change reaches the window as the engine's host hands it on; the
// change the window then carries out is queued (as while a room's
// enters-screen event runs) and recorded.
struct WindowRoomHost : world_test::WorldRoomHost {
  std::vector<int> queued_rooms;
  bool inventory_window_open() override { return ui::inventory_window_open(); }
  void inventory_window_new_room(int room) override { ui::inventory_window_new_room(room); }
  void queue_event(int, int room, int, int) override { queued_rooms.push_back(room); }
};

data::Character g_chars[1];
int g_frames = 0;
std::function<void()> g_on_frame;

class InventoryWindowTest : public ::testing::Test {
 protected:
  testkit::InstalledSoundHost sound_host_;
  void start(int depth, int mult) {
    depth_ = depth;
    mult_ = mult;
    base::set_throwing_exit_handler();
    ui::waiting_loop_quit_check = [] {};  // no quit asked from outside
    testkit::start_allegro_headless();
    const int w = 320 * mult, h = 200 * mult;
    gfx::set_screen_globals(w, h, 320, 200);
    script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
    reset_render_state_fields();
    data::game_definition.reset();
    data::game_definition.cursor_count = 8;
    data::game_definition.character_count = 1;
    data::game_definition.player_character = 0;
    for (auto& c : data::game_definition.cursors) c.picture = -1;
    std::memset(g_chars, 0, sizeof g_chars);
    g_chars[0].active_inventory = -1;
    script::characters = g_chars;
    script::player_character = &g_chars[0];
    gfx::back_buffer = create_bitmap_ex(depth, w, h);
    clear_to_color(gfx::back_buffer, colour(kRoomColour));
    display.reset(create_bitmap_ex(depth, w, h));
    clear_to_color(display.get(), 0);
    render.screen_bitmap = display.get();
    gfx::set_render_host(&render);
    gfx::set_draw_target(gfx::back_buffer);
    ui::reset_input_layer();
    ui::mouse_reset_state();
    ui::set_input_environment(&env);
    platform::set_mouse_device(&mouse);
    platform::set_key_source(&keys);
    ui::mouse_set_screen_size(w, h);
    ui::mouse_set_limits(0, 0, w - 1, h - 1);
    ui::reset_cursors();
    platform::set_frame_clock(&clock);
    world::set_room_host(&rooms);
    g_frames = 0;
    g_on_frame = nullptr;
    ui::inventory_window_game_frame = [] {
      g_frames++;
      if (g_on_frame) g_on_frame();
    };
    add_bar_sprites(20, 12);
  }
  void SetUp() override { start(32, 1); }
  void TearDown() override {
    ui::waiting_loop_quit_check = nullptr;
    ui::inventory_window_game_frame = nullptr;
    world::set_room_host(nullptr);
    platform::set_frame_clock(nullptr);
    platform::set_mouse_device(nullptr);
    platform::set_key_source(nullptr);
    ui::set_input_environment(nullptr);
    ui::reset_input_layer();
    ui::mouse_reset_state();
    ui::reset_cursors();
    gfx::set_draw_target(nullptr);
    gfx::set_render_host(nullptr);
    if (gfx::back_buffer) destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = nullptr;
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.reset();
    base::set_exit_handler(nullptr);
  }

  int colour(int n) const { return gfx::colour_number_at_depth(depth_, n); }
  int mask() const { return depth_ == 8 ? 0 : makecol_depth(depth_, 255, 0, 255); }
  // A picture whose every pixel differs from its neighbours, with its top
  // left corner in the mask colour.
  BitmapPtr picture(int w, int h, int seed) const {
    BitmapPtr b(create_bitmap_ex(depth_, w, h));
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const int v = (x * 7 + y * 13 + seed * 29) % 200;
        putpixel(b.get(), x, y, depth_ == 8 ? 30 + v : makecol_depth(depth_, 20 + v, 250 - v, (v * 3) % 256));
      }
    putpixel(b.get(), 0, 0, mask());
    return b;
  }
  void add_bar_sprites(int w, int h) {
    for (int s = 2041; s <= 2043; s++) render.sprites[s] = picture(w, h, s);
  }
  // Items 1..sizes.size() with pictures of these sizes (sprites 100 + item),
  // each carried once, the list built by the window itself.
  void give_items(const std::vector<std::pair<int, int>>& sizes) {
    data::game_definition.inventory_count = static_cast<int16_t>(sizes.size() + 1);
    for (size_t i = 0; i < sizes.size(); i++) {
      const int item = static_cast<int>(i) + 1;
      data::InventoryItem& it = data::game_definition.inventory_items[item];
      std::snprintf(it.name, sizeof it.name, "Item %d", item);
      it.picture = 100 + item;
      render.sprites[100 + item] = picture(sizes[i].first, sizes[i].second, item);
      g_chars[0].inventory[item] = 1;
    }
    script::play_state.inventory_list_count = -1;
  }

  // ---- The input, one step a pass.
  void move(int x, int y) { ui::mouse_set_position(x, y); }
  void click(int button, int x, int y) {
    move(x, y);
    mouse.press(button);
  }
  void key() { keys.type(67, 13); }

  // ---- The painter.
  struct Layout {
    int cw, ch, per_page, left, top, width, height, bar;
  };
  Layout layout(int count, int widest, int tallest) const {
    const int xm = mult_, ym = mult_, sw = 320 * mult_, sh = 200 * mult_;
    Layout l{};
    const int greatest = sh - 30 * ym - 20 * xm;
    l.cw = widest + 4 * xm;
    l.ch = tallest + 4 * ym;
    l.per_page = (greatest / l.ch) * 4;
    int rows = (count + 3) / 4;
    int h = rows * l.ch + 4 * ym;
    if (h > greatest) h = (greatest / l.ch) * l.ch + 4 * ym;
    l.height = h + 30 * ym;
    l.width = 4 * (l.cw + xm) < 105 * xm ? 105 * xm : 4 * (l.cw + xm);
    l.left = sw / 2 - l.width / 2;
    l.top = sh / 2 - l.height / 2;
    l.bar = l.top + l.height - 30 * ym;
    return l;
  }
  void fill(BITMAP* b, int x1, int y1, int x2, int y2, int c) const {
    for (int y = y1; y <= y2; y++)
      for (int x = x1; x <= x2; x++) putpixel(b, x, y, c);
  }
  void masked(BITMAP* b, BITMAP* s, int x0, int y0) const {
    for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++)
        if (getpixel(s, x, y) != mask()) putpixel(b, x0 + x, y0 + y, getpixel(s, x, y));
  }
  // The window as the rules draw it, over the room, with page `top` of the
  // items `items` (their pictures' sprites 100 + item).
  BitmapPtr paint(const Layout& l, const std::vector<int>& items, int top) {
    const int m = mult_;
    BitmapPtr b(create_bitmap_ex(depth_, 320 * m, 200 * m));
    clear_to_color(b.get(), colour(kRoomColour));
    fill(b.get(), l.left, l.top, l.left + l.width - 1, l.top + l.height - 1, colour(7));
    fill(b.get(), l.left + 2 * m, l.top + 2 * m, l.left + l.width - 2 * m, l.bar - 1, colour(0));
    for (int n = top; n < static_cast<int>(items.size()) && n < top + l.per_page; n++) {
      BITMAP* s = render.sprites[100 + items[static_cast<size_t>(n)]].get();
      const int col = (n - top) % 4, row = (n - top) / 4;
      masked(b.get(), s, l.left + 2 * m + col * l.cw + l.cw / 2 - s->w / 2 + 1,
             l.top + 2 * m + row * l.ch + l.ch / 2 - s->h / 2 + 1);
    }
    const int W = render.sprites[2042]->w;
    masked(b.get(), render.sprites[2041].get(), l.left + 2, l.bar + 2 * m);
    masked(b.get(), render.sprites[2042].get(), l.left + 3 + W, l.bar + 2 * m);
    masked(b.get(), render.sprites[2043].get(), l.left + 4 + 2 * W, l.bar + 2 * m);
    return b;
  }
  // The display against the painting, outside the two arrow squares.
  void expect_painted(BITMAP* got, BITMAP* want, const Layout& l) const {
    const int ax = l.left + l.width - 11;
    int wrong = 0;
    for (int y = 0; y < want->h && wrong < 5; y++)
      for (int x = 0; x < want->w && wrong < 5; x++) {
        const bool in_arrows = x >= ax && x < ax + 11 && y >= l.bar + 2 * mult_ && y < l.bar + 4 * mult_ + 22;
        if (in_arrows) continue;
        if (getpixel(got, x, y) != getpixel(want, x, y)) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << getpixel(got, x, y) << " not " << getpixel(want, x, y);
          wrong++;
        }
      }
  }
  // Probes of an arrow square at (x0, y0): on and inside the triangle the
  // ink (colour 0 over the window colour 7), outside it the window colour;
  // flipped upside down for the down arrow. Absent: the window colour only.
  void expect_arrow(BITMAP* got, int x0, int y0, bool shown, bool flipped) const {
    const int ink_colour = colour(0) == mask() ? colour(7) : colour(0);
    const int ink[][2] = {{5, 2}, {5, 4}, {5, 6}, {4, 5}, {6, 5}, {3, 8}, {8, 8}, {2, 9}, {9, 9}, {5, 9}};
    const int clear[][2] = {{0, 0}, {10, 10}, {1, 9}, {10, 9}, {5, 10}, {5, 1}, {2, 4}, {8, 4}, {0, 5}};
    for (const auto& p : ink) {
      const int y = flipped ? 10 - p[1] : p[1];
      EXPECT_EQ(getpixel(got, x0 + p[0], y0 + y), shown ? ink_colour : colour(7)) << p[0] << "," << p[1];
    }
    for (const auto& p : clear) {
      const int y = flipped ? 10 - p[1] : p[1];
      EXPECT_EQ(getpixel(got, x0 + p[0], y0 + y), colour(7)) << p[0] << "," << p[1];
    }
  }
  BitmapPtr snapshot() const {
    BitmapPtr b(create_bitmap_ex(depth_, display->w, display->h));
    blit(display.get(), b.get(), 0, 0, 0, 0, display->w, display->h);
    return b;
  }

  int depth_ = 32, mult_ = 1;
  BitmapPtr display;
  WindowRenderHost render;
  testkit::NoGameEnvironment env;
  platform::ScriptedMouseDevice mouse;
  platform::ScriptedKeySource keys;
  PassClock clock;
  WindowRoomHost rooms;
};

// ---------------------------------------------------------------- layout

struct LayoutCase {
  const char* name;
  int depth, mult;
  int items;          // pictures 10..(10+items) wide, 8..13 tall in game pixels
  int tall;           // 0, or every picture this tall (many rows)
  int scroll_clicks;  // clicks on the down arrow before the picture is taken
};

class InventoryWindowLayout : public InventoryWindowTest, public ::testing::WithParamInterface<LayoutCase> {
  void SetUp() override {}
};

TEST_P(InventoryWindowLayout, TheWindowIsDrawnAsTheRulesSay) {
  const LayoutCase& c = GetParam();
  start(c.depth, c.mult);
  script::play_state.mouse_cursor_hidden = 1;
  std::vector<std::pair<int, int>> sizes;
  std::vector<int> items;
  int widest = 0, tallest = 0;
  for (int i = 0; i < c.items; i++) {
    const int w = (10 + i % 7) * c.mult, h = (c.tall ? c.tall : 8 + i % 6) * c.mult;
    sizes.push_back({w, h});
    items.push_back(i + 1);
    widest = std::max(widest, w);
    tallest = std::max(tallest, h);
  }
  give_items(sizes);
  const Layout l = layout(c.items, widest, tallest);
  BitmapPtr first, last;
  clock.step = [&](int pass) {
    if (pass == 0) first = snapshot();
    if (pass < c.scroll_clicks) {
      click(0, l.left + l.width - 5, l.bar + 4 * c.mult + 15);
    } else if (pass == c.scroll_clicks) {
      last = snapshot();
      key();
    }
  };
  EXPECT_EQ(ui::run_inventory_window(), -1);
  ASSERT_TRUE(first && last);
  const int ax = l.left + l.width - 11;
  // At first only the down arrow shows, when there is more than a page.
  expect_painted(first.get(), paint(l, items, 0).get(), l);
  expect_arrow(first.get(), ax, l.bar + 2 * c.mult, false, false);
  expect_arrow(first.get(), ax, l.bar + 4 * c.mult + 11, c.items > l.per_page, true);
  const int top = 4 * c.scroll_clicks;
  expect_painted(last.get(), paint(l, items, top).get(), l);
  expect_arrow(last.get(), ax, l.bar + 2 * c.mult, top > 0, false);
  expect_arrow(last.get(), ax, l.bar + 4 * c.mult + 11, top + l.per_page < c.items, true);
  // Closed: the game picture is back on the display.
  BitmapPtr room(create_bitmap_ex(c.depth, display->w, display->h));
  clear_to_color(room.get(), colour(kRoomColour));
  expect_painted(display.get(), room.get(), Layout{0, 0, 0, -100, 0, 0, 0, -100});
  EXPECT_FALSE(ui::inventory_window_open());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryWindowLayout,
    ::testing::Values(LayoutCase{"FiveItemsTwoRows32", 32, 1, 5, 0, 0}, LayoutCase{"FiveItemsTwoRows8", 8, 1, 5, 0, 0},
                      LayoutCase{"FiveItemsDoubleSize16", 16, 2, 5, 0, 0},
                      LayoutCase{"OneItemNarrowWindow", 32, 1, 1, 0, 0},
                      LayoutCase{"ManyRowsScrolledOnce", 32, 1, 40, 30, 1},
                      LayoutCase{"ManyRowsScrolledTwiceDoubleSize", 16, 2, 40, 30, 2}),
    [](const ::testing::TestParamInfo<LayoutCase>& i) { return std::string(i.param.name); });

TEST_F(InventoryWindowTest, FiveItemsGiveTwoRowsOfCells) {
  give_items({{16, 10}, {16, 10}, {16, 10}, {16, 10}, {16, 10}});
  const Layout l = layout(5, 16, 10);
  EXPECT_EQ(l.height, 2 * 14 + 4 + 30);
  EXPECT_EQ(l.width, 105);  // four cells of 20 + 1 are narrower than the least width
  BitmapPtr shot;
  clock.step = [&](int) {
    shot = snapshot();
    key();
  };
  ui::run_inventory_window();
  // The fifth item sits alone in the second row; the cells right of it are empty.
  const int row2 = l.top + 2 + l.ch;
  EXPECT_NE(getpixel(shot.get(), l.left + 2 + l.cw / 2, row2 + l.ch / 2), colour(0));
  EXPECT_EQ(getpixel(shot.get(), l.left + 2 + l.cw + l.cw / 2, row2 + l.ch / 2), colour(0));
}

TEST_F(InventoryWindowTest, TheCellUnderTheMouseIsOutlined) {
  give_items({{16, 10}, {16, 10}, {16, 10}});
  const Layout l = layout(3, 16, 10);
  auto cell_x = [&](int n) { return l.left + 2 + n * l.cw + 1; };
  const int cell_y = l.top + 2 + 1;
  BitmapPtr over_first, over_second;
  clock.step = [&](int pass) {
    if (pass == 0) move(cell_x(0) + 5, cell_y + 5);
    if (pass == 1) over_first = snapshot(), move(cell_x(1) + 5, cell_y + 5);
    if (pass == 2) over_second = snapshot(), key();
  };
  ui::run_inventory_window();
  ASSERT_TRUE(over_first && over_second);
  EXPECT_EQ(getpixel(over_first.get(), cell_x(0), cell_y), colour(14));
  EXPECT_EQ(getpixel(over_first.get(), cell_x(0) + l.cw - 1, cell_y + l.ch - 1), colour(14));
  EXPECT_EQ(getpixel(over_first.get(), cell_x(1) + l.cw / 2, cell_y), colour(0));
  EXPECT_EQ(getpixel(over_second.get(), cell_x(0), cell_y), colour(0));
  EXPECT_EQ(getpixel(over_second.get(), cell_x(1), cell_y), colour(14));
  EXPECT_EQ(getpixel(over_second.get(), cell_x(1) + l.cw - 1, cell_y + l.ch / 2), colour(14));
}

// ---------------------------------------------------------------- input

enum Act { kMoveTo, kLeftAt, kRightAt, kKey };
enum Where { kItem1, kItem2, kItem3, kEmptyCell, kOutside, kLookButton, kSelectButton, kCloseButton };
struct Step {
  Act act;
  Where where;
};
struct InputCase {
  const char* name;
  std::vector<Step> steps;
  bool frame_takes_picked;  // the game frame after a use takes the picked item away
  int returned;
  int cursor_before_close;  // the cursor shown after the last step
  int frames;
  int active_after;         // the player's active item after the request
  int mode_after;
};

class InventoryWindowInput : public InventoryWindowTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(InventoryWindowInput, KeysAndClicks) {
  const InputCase& c = GetParam();
  give_items({{16, 10}, {16, 10}, {16, 10}});
  const Layout l = layout(3, 16, 10);
  if (c.frame_takes_picked) g_on_frame = [] { g_chars[0].inventory[1] = 0, script::play_state.inventory_list_count = -1; };
  auto at = [&](Where w, int& x, int& y) {
    const int W = 20, by = l.bar + 5;
    switch (w) {
      case kItem1: case kItem2: case kItem3:
        x = l.left + 2 + (w - kItem1) * l.cw + l.cw / 2, y = l.top + 2 + l.ch / 2;
        return;
      case kEmptyCell: x = l.left + 2 + 3 * l.cw + 3, y = l.top + 8; return;
      case kOutside: x = 5, y = 5; return;
      case kLookButton: x = l.left + 2 + W / 2, y = by; return;
      case kSelectButton: x = l.left + 3 + W + W / 2, y = by; return;
      case kCloseButton: x = l.left + 4 + 2 * W + W / 2, y = by; return;
    }
  };
  int cursor_seen = -100;
  clock.step = [&](int pass) {
    if (pass < static_cast<int>(c.steps.size())) {
      const Step& s = c.steps[static_cast<size_t>(pass)];
      int x = 0, y = 0;
      at(s.where, x, y);
      if (s.act == kMoveTo) move(x, y);
      if (s.act == kLeftAt) click(0, x, y);
      if (s.act == kRightAt) click(1, x, y);
      if (s.act == kKey) key();
      return;
    }
    if (pass == static_cast<int>(c.steps.size())) cursor_seen = ui::current_cursor();
    key();
  };
  EXPECT_EQ(ui::inventory_window_request(), c.returned);
  if (c.cursor_before_close != -100) {
    EXPECT_EQ(cursor_seen, c.cursor_before_close);
  }
  EXPECT_EQ(g_frames, c.frames);
  EXPECT_EQ(g_chars[0].active_inventory, c.active_after);
  EXPECT_EQ(ui::cursor_mode(), c.mode_after);
  EXPECT_FALSE(ui::inventory_window_open());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InventoryWindowInput,
    ::testing::Values(
        InputCase{"AKeyClosesWithNothingPicked", {}, false, -1, 6, 0, -1, 0},
        InputCase{"PickingShowsTheUseCursorAndAKeyMakesItActive", {{kLeftAt, kItem2}}, false, 2, 4, 0, 2, 4},
        InputCase{"TheCloseButtonReturnsThePickedItem", {{kLeftAt, kItem3}, {kLeftAt, kCloseButton}}, false, 3, -100, 0, 3, 4},
        InputCase{"RightClickSwitchesToLookAndALookRunsOneFrame", {{kRightAt, kOutside}, {kLeftAt, kItem1}}, false, -1, 1, 1, -1, 0},
        InputCase{"RightClickTwiceIsBackToSelect", {{kRightAt, kOutside}, {kRightAt, kOutside}, {kLeftAt, kItem1}}, false, 1, 4, 0, 1, 4},
        InputCase{"RightClickDropsThePickedItem", {{kLeftAt, kItem1}, {kRightAt, kItem1}}, false, -1, 6, 0, -1, 0},
        InputCase{"TheLookButtonThenAnItem", {{kLeftAt, kLookButton}, {kLeftAt, kItem2}}, false, -1, 1, 1, -1, 0},
        InputCase{"TheSelectButtonDropsThePickedItem", {{kLeftAt, kItem1}, {kLeftAt, kSelectButton}}, false, -1, 6, 0, -1, 0},
        InputCase{"UsingOnAnotherItemKeepsThePick", {{kLeftAt, kItem1}, {kLeftAt, kItem2}}, false, 1, 4, 1, 1, 4},
        InputCase{"AUseThatTakesThePickedItemBackToSelect", {{kLeftAt, kItem1}, {kLeftAt, kItem2}}, true, -1, 6, 1, -1, 0},
        InputCase{"ClicksOutsideTheWindowAndOnEmptyCellsDoNothing",
                  {{kLeftAt, kOutside}, {kLeftAt, kEmptyCell}, {kMoveTo, kItem1}}, false, -1, 6, 0, -1, 0}),
    [](const ::testing::TestParamInfo<InputCase>& i) { return std::string(i.param.name); });

// Picking an item shows it as the pointer at once, with the mouse standing
// still: the pass after the click draws its picture around the mouse.
TEST_F(InventoryWindowTest, APickedItemShowsAsThePointerWithoutTheMouseMoving) {
  give_items({{16, 10}, {16, 10}, {16, 10}});
  const Layout l = layout(3, 16, 10);
  // The pointer's pictures come from the sprite cache.
  BITMAP* item = render.sprites[102].get();
  BITMAP* cached = create_bitmap_ex(bitmap_color_depth(item), item->w, item->h);
  blit(item, cached, 0, 0, 0, 0, item->w, item->h);
  gfx::sprite_cache.set_image(102, cached);
  // Off the middle of the second cell, so that the pointer (hot spot in the
  // middle of the picture) does not cover the cell's own picture.
  const int x = l.left + 2 + l.cw + l.cw / 2 + 5, y = l.top + 2 + l.ch / 2 + 3;
  BitmapPtr after;
  int cursor = -1;
  clock.step = [&](int pass) {
    if (pass == 0) click(0, x, y);
    if (pass == 2) after = snapshot(), cursor = ui::current_cursor(), key();
  };
  ui::run_inventory_window();
  destroy_bitmap(gfx::sprite_cache.release_image(102));
  ASSERT_TRUE(after);
  EXPECT_EQ(cursor, 4);
  // The picture's far corner, drawn from the pointer's corner (mouse - hot spot).
  EXPECT_EQ(getpixel(after.get(), x - 8 + 15, y - 5 + 9), getpixel(item, 15, 9));
}

TEST_F(InventoryWindowTest, AnItemClickSetsTheTargetAndAUseNamesThePickedItem) {
  give_items({{16, 10}, {16, 10}, {16, 10}});
  const Layout l = layout(3, 16, 10);
  g_chars[0].active_inventory = 3;
  int used = -1, active_in_frame = -1;
  g_on_frame = [&] { used = script::play_state.used_inventory_item, active_in_frame = g_chars[0].active_inventory; };
  clock.step = [&](int pass) {
    const int y = l.top + 2 + l.ch / 2;
    if (pass == 0) click(0, l.left + 2 + l.cw / 2, y);
    if (pass == 1) click(0, l.left + 2 + l.cw + l.cw / 2, y);
    if (pass == 2) key();
  };
  EXPECT_EQ(ui::run_inventory_window(), 1);
  EXPECT_EQ(script::play_state.inv_activated, 2);
  EXPECT_EQ(script::interaction_target_id(), 2);
  EXPECT_STREQ(script::interaction_target_format(), "inventory%d");
  EXPECT_EQ(used, 1);
  // The picked item is active only for the event; the earlier one is back.
  EXPECT_EQ(active_in_frame, 3);
}

TEST_F(InventoryWindowTest, TheArrowsScrollByARowWithinTheList) {
  std::vector<std::pair<int, int>> sizes(20, {16, 40});
  give_items(sizes);
  const Layout l = layout(20, 16, 40);
  ASSERT_EQ(l.per_page, 12);  // three rows of 44 in 150
  std::vector<int> seen;
  const int ax = l.left + l.width - 5;
  // The item under a point of the first cell tells the page: picking it
  // with the key closing the window returns it.
  const int up_y = l.bar + 2 + 5, down_y = l.bar + 4 + 15;
  const std::vector<int> ys = {up_y, down_y, down_y, down_y, up_y};
  clock.step = [&](int pass) {
    if (pass < static_cast<int>(ys.size())) {
      click(0, ax, ys[static_cast<size_t>(pass)]);
    } else if (pass == static_cast<int>(ys.size())) {
      click(0, l.left + 2 + l.cw / 2, l.top + 2 + l.ch / 2);
    } else {
      key();
    }
  };
  // Up at the top does nothing; down twice reaches items 9..20 (the third
  // down is refused at the end of the list); up goes back to 5..16.
  EXPECT_EQ(ui::run_inventory_window(), 5);
}

// ---------------------------------------------------------------- ends

TEST_F(InventoryWindowTest, AMissingBarPictureIsFatal) {
  give_items({{16, 10}});
  render.sprites.erase(2042);
  clock.step = [&](int) { key(); };
  EXPECT_EQ(testkit::fatal_message_of([] { ui::run_inventory_window(); }),
            "!InventoryScreen: one or more of the inventory screen graphics have been deleted");
  EXPECT_FALSE(ui::inventory_window_open());
}

TEST_F(InventoryWindowTest, AListedItemWithoutANameIsFatal) {
  give_items({{16, 10}, {16, 10}});
  data::game_definition.inventory_items[2].name[0] = 0;
  clock.step = [&](int) { key(); };
  EXPECT_EQ(testkit::fatal_message_of([] { ui::run_inventory_window(); }), "inconsistent inventory calculations");
  // A list longer than the list can be, or naming no item of the game, is as bad.
  give_items({{16, 10}});
  script::play_state.inventory_list_count = 600;
  EXPECT_EQ(testkit::fatal_message_of([] { ui::run_inventory_window(); }), "inconsistent inventory calculations");
  script::play_state.inventory_list_count = 1;
  script::play_state.inventory_list[0] = 999;
  EXPECT_EQ(testkit::fatal_message_of([] { ui::run_inventory_window(); }), "inconsistent inventory calculations");
}

TEST_F(InventoryWindowTest, AnEmptyInventoryShowsMessage996Instead) {
  data::game_definition.inventory_count = 3;
  script::play_state.inventory_list_count = -1;
  bool drawn = false;
  clock.step = [&](int) { drawn = true, key(); };
  // The game has no message 996, so showing it ends the game with the
  // message's own error; the window was never drawn and is not open.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::run_inventory_window(); }), "!DisplayGlobalMessage: message does not exist");
  EXPECT_FALSE(drawn);
  EXPECT_FALSE(ui::inventory_window_open());
}

TEST_F(InventoryWindowTest, ARoomChangeDuringALookClosesTheWindowAndHappensThen) {
  give_items({{16, 10}, {16, 10}});
  const Layout l = layout(2, 16, 10);
  bool open_in_frame = false;
  g_on_frame = [&] {
    open_in_frame = ui::inventory_window_open();
    world::NewRoom(7);
    EXPECT_TRUE(rooms.queued_rooms.empty()) << "handed to the window, not done at once";
    rooms.entering = true;  // the change the window carries out is queued, and seen here
  };
  clock.step = [&](int pass) {
    if (pass == 0) click(1, 5, 5);  // look
    if (pass == 1) click(0, l.left + 2 + l.cw / 2, l.top + 2 + l.ch / 2);
    if (pass > 1) ADD_FAILURE() << "the window should have closed", key();
  };
  EXPECT_EQ(ui::run_inventory_window(), -1);
  EXPECT_TRUE(open_in_frame);
  EXPECT_EQ(g_frames, 1);
  EXPECT_EQ(rooms.queued_rooms, (std::vector<int>{7}));
  EXPECT_FALSE(ui::inventory_window_open());
}

// Commands of an item's event land here; each records what the screen
// showed while the event ran.
struct ScreenWitness : script::InteractionCommandHost {
  BITMAP* display = nullptr;
  int x = 0, y = 0;
  std::vector<int> seen;      // the display's pixel at (x, y)
  std::vector<bool> pointer;  // whether the pointer was drawn
  int perform(int, const int32_t*) override {
    seen.push_back(getpixel(display, x, y));
    pointer.push_back(ui::mouse_pointer_shown());
    return 0;
  }
  bool condition_holds(int, const int32_t*) override { return false; }
  void poll_sound() override {}
};

// A look or a use started in the window runs with the game picture on the
// display and the pointer hidden, not over the window.
TEST_F(InventoryWindowTest, AnItemsEventRunsWithTheBackBufferOnTheDisplay) {
  give_items({{16, 10}, {16, 10}});
  const Layout l = layout(2, 16, 10);
  auto record = std::make_unique<data::NewInteraction>();
  record->event_count = 5;
  for (int e : {0, 3}) {
    record->event_types[e] = e;
    record->responses[e] = new data::NewInteractionCommandList();
    record->responses[e]->command_count = 1;
    record->responses[e]->commands[0].type = 4;  // a message
  }
  data::game_definition.inventory_interactions[1] = std::move(record);
  ScreenWitness witness;
  witness.display = display.get();
  witness.x = l.left + 2 + l.cw / 2;  // the first cell, drawn on the display
  witness.y = l.top + 2 + l.ch / 2;
  script::set_interaction_command_host(&witness);
  const int item1_x = l.left + 2 + l.cw / 2, item1_y = l.top + 2 + l.ch / 2;
  const int item2_x = item1_x + l.cw;
  clock.step = [&](int pass) {
    if (pass == 0) click(1, 5, 5);                // look mode
    if (pass == 1) click(0, item1_x, item1_y);    // look at item 1
    if (pass == 2) click(1, 5, 5);                // select mode
    if (pass == 3) click(0, item2_x, item1_y);    // pick item 2
    if (pass == 4) click(0, item1_x, item1_y);    // use it on item 1
    if (pass == 5) key();
  };
  ui::run_inventory_window();
  script::set_interaction_command_host(nullptr);
  data::game_definition.inventory_interactions[1].reset();
  EXPECT_EQ(witness.seen, (std::vector<int>{colour(kRoomColour), colour(kRoomColour)}));
  EXPECT_EQ(witness.pointer, (std::vector<bool>{false, false}));
}

TEST_F(InventoryWindowTest, EachPassAdvancesTheReplayStampAndWaitsForTheTimer) {
  give_items({{16, 10}});
  const int16_t stamp = script::play_state.replay_timestamp;
  const long passes = ui::modal_loop_passes;
  clock.step = [&](int pass) {
    if (pass == 4) key();
  };
  ui::run_inventory_window();
  EXPECT_EQ(clock.passes, 5);
  EXPECT_EQ(script::play_state.replay_timestamp, static_cast<int16_t>(stamp + 5));
  EXPECT_EQ(ui::modal_loop_passes, passes + 5);
}

TEST_F(InventoryWindowTest, InventoryScreenAsksTheRunningScriptForTheWindow) {
  script::ExecutingScript& r = script::request_record();
  r.init();
  ui::InventoryScreen();
  EXPECT_EQ(script::request_record().inventory_window, 0) << "no run: the spare record drops requests";
  script::executing_scripts[0].init();
  script::executing_script_count = 1;
  script::current_executing_script = &script::executing_scripts[0];
  ui::InventoryScreen();
  EXPECT_EQ(script::executing_scripts[0].inventory_window, 1);
  script::executing_script_count = 0;
  script::current_executing_script = nullptr;
}

}  // namespace
