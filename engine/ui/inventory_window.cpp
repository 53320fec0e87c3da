/*
 * Runs a modal item grid on the display in its own loop and hands back the item picked, or -1.
 * run() draws the window once, then in each pass reads keys and mouse through the input layer and
 * passes left clicks to left_click(), which scrolls, switches state, closes, or goes on to
 * click_item(). Looking at or using an item runs its event and one game frame, and then redraw()
 * lays everything out afresh, because the event may have changed the list or asked for a room. The
 * open count and the waiting room number are shared with the free functions, so a room change can
 * reach a window that is running.
 */
#include "ui/inventory_window.h"

#include <allegro.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "audio/channels.h"
#include "base/fatal.h"
#include "data/character.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/draw.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "platform/frame_clock.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "ui/cursors.h"
#include "ui/gui_runtime.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_commands.h"
#include "ui/waiting_loop.h"
#include "world/inventory.h"
#include "world/room.h"

namespace ui {

void (*inventory_window_game_frame)() = nullptr;

namespace {

int g_open = 0;
// The room waiting for the next redraw, -1 for none. A later request replaces an earlier one, and
// run() clears it at the start, so a leftover request has no effect.
int g_new_room = -1;

constexpr int kColumns = 4;
constexpr int kArrowSize = 11;
constexpr int kHighlightColour = 14;

// Held at 1 or more, so that cell sizes, which later divide mouse offsets, cannot become zero.
int mx() { return std::max(gfx::resolution_multiplier_x, 1); }
int my() { return std::max(gfx::resolution_multiplier_y, 1); }

BITMAP* sprite_image(int n) {
  if (n < 0 || n >= gfx::kMaxSprites) return nullptr;
  return gfx::render_host().sprite(n);
}

// The items that have records, within the slots the game can have.
int game_item_count() {
  return std::clamp<int>(data::game_definition.inventory_count, 0, data::kMaxInventoryItems);
}

// Looked up afresh at each call, because an item's event may make another character the player; do
// not keep the reference across an event.
data::Character& player() {
  const int n = data::game_definition.player_character;
  if (!script::characters || n < 0 || n >= data::game_definition.character_count)
    base::shutdown_with_message("!InventoryScreen: invalid player character");
  return script::characters[n];
}

// Holds the window open; lowered once, also when a fatal error unwinds.
class OpenMark {
 public:
  // A count rather than a flag, so a window opened inside another does not mark the outer one
  // closed when it ends.
  OpenMark() { g_open++; }
  ~OpenMark() { lower(); }
  OpenMark(const OpenMark&) = delete;
  OpenMark& operator=(const OpenMark&) = delete;
  void lower() {
    if (!raised_) return;
    raised_ = false;
    if (g_open > 0) g_open--;
  }

 private:
  bool raised_ = true;
};

// One object serves one run of the window. The states are select (a click picks the item), use (a
// click uses the picked item on the clicked one) and look (a click runs the look event). Picking
// an item leads from select to use; picked_ is -1 outside the use state.
class InventoryWindow {
 public:
  int run();

 private:
  // Lays the window out and draws it; false when it closed instead (nothing
  // carried, or a room change waiting), with result_ set.
  bool redraw();
  void draw_arrows();
  void draw_cell_outline(int n, int colour);
  // The shown index under the mouse, -1 none.
  int index_under_mouse() const;
  void left_click(int under);
  void click_item(int item);
  // After a look or a use: the game picture back on the display and one game
  // frame, then drawing on the display again.
  void run_one_frame();
  int close();
  void show_pointer();
  void hide_pointer() { mouse_draw(kMouseHide); }
  void show_state_cursor();

  BITMAP* display_ = nullptr;
  // Points at a local of run(), so close() and redraw() may be called only while run() is active.
  OpenMark* mark_ = nullptr;
  int result_ = -1;
  bool closed_ = false;

  int state_ = kInventoryStateSelect;
  int picked_ = -1;
  // Index in items_ of the first cell shown. It starts at 0 and moves by whole rows, so it stays a
  // multiple of four.
  int top_ = 0;
  int highlighted_ = -1;
  int greatest_height_ = 0;

  std::vector<int> items_;  // item numbers in the order shown
  int count_ = 0;
  int cell_w_ = 1, cell_h_ = 1;
  int per_page_ = 0;
  int left_ = 0, top_edge_ = 0, width_ = 0, height_ = 0, bar_ = 0;
  int button_w_ = 0;
};

// The target is set even when the game hides its cursor, so that later pointer drawing goes to the
// display. Call it with the pointer hidden: changing the target drops the saved background.
void InventoryWindow::show_pointer() {
  mouse_set_draw_target(display_);
  if (!script::play_state.mouse_cursor_hidden) mouse_draw(kMouseShow);
}

void InventoryWindow::show_state_cursor() {
  // The pointer is drawn again so that it shows the new cursor at once.
  const bool shown = mouse_pointer_shown();
  if (shown) hide_pointer();
  set_mouse_cursor(state_);
  if (shown) show_pointer();
}

int InventoryWindow::run() {
  display_ = gfx::render_host().display();
  if (!display_ || !gfx::back_buffer) base::shutdown_with_message("InventoryScreen: there is no display to draw on");
  gfx::present_screen_direct();
  state_ = kInventoryStateSelect;
  picked_ = -1;
  top_ = 0;
  // The most height the cells may take: the screen less the button bar and a margin. With both
  // multipliers 1 and 200 rows this is 200 - 30 - 20 = 150.
  greatest_height_ = gfx::screen_height - 30 * my() - 20 * mx();
  OpenMark mark;
  mark_ = &mark;
  g_new_room = -1;
  if (!redraw()) return result_;

  while (true) {
    // Any key closes the window, and an item already picked is still returned. The whole key queue
    // is read away so that no key is left over for the game.
    if (input_kbhit()) {
      while (input_kbhit()) input_getch();
      return close();
    }
    begin_waiting_pass(WaitingLoop::kInventoryWindow);

    const int under = index_under_mouse();
    const int click = input_mouse_click();
    if (click == 1) {
      // A right click goes from select to look, and from look or use back to select; either way
      // the picked item is dropped.
      state_ = state_ == kInventoryStateSelect ? kInventoryStateLook : kInventoryStateSelect;
      picked_ = -1;
      show_state_cursor();
    } else if (click < 0 || click == 2) {
      if (under != highlighted_) {
        // The pointer must be off while outlines change. Otherwise its saved background, taken
        // before the change, would later be put back over the new outline.
        hide_pointer();
        draw_cell_outline(highlighted_, 0);
        draw_cell_outline(under, kHighlightColour);
        show_pointer();
      }
    } else {
      left_click(under);
      if (closed_) return result_;
    }
    highlighted_ = under;
    end_waiting_pass();
  }
}

// The pointer is hidden before its target changes, since the change discards the saved pixels and
// the pointer's picture would stay on the display. Without a picked item the result is -1.
int InventoryWindow::close() {
  set_default_cursor();
  hide_pointer();
  mouse_set_draw_target(gfx::back_buffer);
  gfx::present_and_invalidate();
  mark_->lower();
  closed_ = true;
  result_ = picked_;
  return result_;
}

bool InventoryWindow::redraw() {
  script::PlayState& s = script::play_state;
  // A negative count means the list has to be built again before it can be read.
  if (s.inventory_list_count < 0) world::update_inventory();
  if (s.inventory_list_count == 0) {
    mouse_set_draw_target(gfx::back_buffer);
    gfx::present_and_invalidate();
    // Lowered before the message, whose wait runs game frames: a room change
    // asked for meanwhile is then carried out, not handed to a closed window.
    mark_->lower();
    DisplayMessage(kEmptyInventoryMessage);
    result_ = -1;
    return false;
  }
  if (g_new_room >= 0) {
    const int room = g_new_room;
    g_new_room = -1;
    mouse_set_draw_target(gfx::back_buffer);
    gfx::present_and_invalidate();
    // Lowered first, so that inventory_window_open() already answers false when NewRoom runs.
    mark_->lower();
    world::NewRoom(room);
    result_ = -1;
    return false;
  }

  // The items with their pictures. An entry whose item has no name, or is
  // no item of the game, is not shown, and then the list cannot be trusted.
  const int listed = std::min(s.inventory_list_count, script::kInventoryListSize);
  items_.clear();
  int widest = 0, tallest = 0;
  for (int i = 0; i < listed; i++) {
    const int item = s.inventory_list[i];
    if (item < 0 || item >= game_item_count() || data::game_definition.inventory_items[item].name[0] == 0) continue;
    items_.push_back(item);
    // An item without a picture still gets its cell; the cell just stays empty and does not affect
    // the cell size.
    if (BITMAP* picture = sprite_image(data::game_definition.inventory_items[item].picture)) {
      widest = std::max(widest, picture->w);
      tallest = std::max(tallest, picture->h);
    }
  }
  // The comparison uses the full count, not the capped one, so a list longer than
  // kInventoryListSize ends the game here too.
  if (static_cast<int>(items_.size()) != s.inventory_list_count)
    base::shutdown_with_message("inconsistent inventory calculations");
  count_ = static_cast<int>(items_.size());
  cell_w_ = widest + 4 * mx();
  cell_h_ = tallest + 4 * my();
  const int greatest = std::max(greatest_height_, 0);
  // Only whole rows count: with 150 pixels and cells 24 high, 150 / 24 = 6 rows, so 24 items to a
  // page.
  per_page_ = (greatest / cell_h_) * kColumns;

  // Ten items in cells 24 high need 2 full rows and a part row: 48 + 4 + 24 = 76, and 106 with the
  // bar. On 200 rows the top edge is then 100 - 53 = 47 and the bar starts at 123. Twenty-eight
  // items would need 172, over the limit of 150, so the height is cut to 6 * 24 + 4 = 148 and the
  // arrows reach the rest.
  height_ = (count_ / kColumns) * cell_h_ + 4 * my();
  if (count_ % kColumns != 0) height_ += cell_h_;
  if (height_ > greatest) height_ = (greatest / cell_h_) * cell_h_ + 4 * my();
  height_ += 30 * my();
  width_ = std::max(kColumns * (cell_w_ + mx()), 105 * mx());
  left_ = gfx::screen_width / 2 - width_ / 2;
  top_edge_ = gfx::screen_height / 2 - height_ / 2;
  bar_ = top_edge_ + height_ - 30 * my();

  hide_pointer();
  gfx::set_draw_target(display_);
  BITMAP* d = display_;
  rectfill(d, left_, top_edge_, left_ + width_ - 1, top_edge_ + height_ - 1, gfx::colour_number(s.inv_window_colour));
  rectfill(d, left_ + 2 * mx(), top_edge_ + 2 * my(), left_ + width_ - 2 * mx(), bar_ - 1, gfx::colour_number(0));
  for (int n = top_; n < count_ && n < top_ + per_page_; n++) {
    BITMAP* picture = sprite_image(data::game_definition.inventory_items[items_[n]].picture);
    if (!picture) continue;
    const int column = (n - top_) % kColumns, row = (n - top_) / kColumns;
    const int x = left_ + 2 * mx() + column * cell_w_ + cell_w_ / 2 - picture->w / 2 + 1;
    const int y = top_edge_ + 2 * my() + row * cell_h_ + cell_h_ / 2 - picture->h / 2 + 1;
    draw_sprite(d, picture, x, y);
  }

  BITMAP* look = sprite_image(kInventoryLookButtonSprite);
  BITMAP* select = sprite_image(kInventorySelectButtonSprite);
  BITMAP* done = sprite_image(kInventoryCloseButtonSprite);
  if (!look || !select || !done)
    base::shutdown_with_message("!InventoryScreen: one or more of the inventory screen graphics have been deleted");
  // The width of the select picture spaces all three buttons, and left_click() divides by it to
  // find the one clicked.
  button_w_ = select->w;
  draw_sprite(d, look, left_ + 2, bar_ + 2 * my());
  draw_sprite(d, select, left_ + 3 + button_w_, bar_ + 2 * my());
  draw_sprite(d, done, left_ + 4 + 2 * button_w_, bar_ + 2 * my());
  draw_arrows();

  set_mouse_cursor(state_);
  show_pointer();
  highlighted_ = -1;
  return true;
}

void InventoryWindow::draw_arrows() {
  BITMAP* d = display_;
  gfx::BitmapPtr arrow(create_bitmap_ex(bitmap_color_depth(d), kArrowSize, kArrowSize));
  if (!arrow) base::shutdown_with_message("InventoryScreen: out of memory drawing the arrows");
  // Filled with the mask colour so that draw_sprite leaves the bar visible around the triangle.
  clear_to_color(arrow.get(), bitmap_mask_color(arrow.get()));
  // The arrow takes the highlight colour on a window of colour 0 and colour 0 on the others, so
  // that it does not vanish into the bar.
  const int colour =
      gfx::colour_number_at_depth(bitmap_color_depth(d), script::play_state.inv_window_colour == 0 ? kHighlightColour : 0);
  line(arrow.get(), 5, 2, 9, 9, colour);
  line(arrow.get(), 5, 2, 2, 9, colour);
  line(arrow.get(), 2, 9, 9, 9, colour);
  // The three lines must form a closed outline around (5, 4), or the fill would spread over the
  // whole bitmap.
  floodfill(arrow.get(), 5, 4, colour);
  const int x = left_ + width_ - kArrowSize;
  if (top_ > 0) draw_sprite(d, arrow.get(), x, bar_ + 2 * my());
  if (top_ + per_page_ < count_) draw_sprite_v_flip(d, arrow.get(), x, bar_ + 4 * my() + kArrowSize);
}

void InventoryWindow::draw_cell_outline(int n, int colour) {
  // Only cells of the page on show: a remembered index may be from before
  // the page scrolled.
  if (n < top_ || n >= count_ || n >= top_ + per_page_) return;
  // With top_ 4, item 9 is the sixth on the page: 5 % 4 = 1 and 5 / 4 = 1, so the second column of
  // the second row.
  const int column = (n - top_) % kColumns, row = (n - top_) / kColumns;
  const int x = left_ + 2 * mx() + column * cell_w_ + 1;
  const int y = top_edge_ + 2 * my() + row * cell_h_ + 1;
  rect(display_, x, y, x + cell_w_ - 1, y + cell_h_ - 1, gfx::colour_number_at_depth(bitmap_color_depth(display_), colour));
}

int InventoryWindow::index_under_mouse() const {
  const int item_top = top_edge_ + 2 * my(), item_left = left_ + 2 * mx();
  if (mouse_y <= item_top || mouse_x < item_left) return -1;
  // Beside the four columns (the window can be wider than they are) is no
  // cell: the column is not allowed to run into the next row.
  const int column = (mouse_x - item_left) / cell_w_;
  if (column >= kColumns) return -1;
  // With cells 34 by 24 and top_ 0, a mouse 70 right of and 31 below the grid's corner is in
  // column 2, row 1, which gives index 6.
  const int n = top_ + ((mouse_y - item_top) / cell_h_) * kColumns + column;
  // The page limit matters as well as the count: over the button bar the division can give a row
  // of the next page.
  if (n < 0 || n >= count_ || n >= top_ + per_page_) return -1;
  return n;
}

// Clicks outside the window are ignored. Inside, the cells come first, then the arrow strip at the
// right end of the bar, then the buttons. closed_ tells run() to return, with result_ already set
// by close() or redraw().
void InventoryWindow::left_click(int under) {
  const bool inside = mouse_x >= left_ && mouse_x < left_ + width_ && mouse_y >= top_edge_ && mouse_y < top_edge_ + height_;
  if (!inside) return;
  if (mouse_y < bar_) {
    if (under >= 0) click_item(items_[static_cast<size_t>(under)]);
    return;
  }
  if (mouse_x >= left_ + width_ - kArrowSize) {
    const int before = top_;
    // These limits follow the places where draw_arrows() puts the arrows; change both together.
    // The gap between the arrows counts as the lower one.
    if (mouse_y < bar_ + 2 * my() + kArrowSize) {
      if (top_ >= 1) top_ -= kColumns;
    } else if (mouse_y < bar_ + 4 * my() + 2 * kArrowSize) {
      if (top_ + per_page_ < count_) top_ += kColumns;
    }
    if (top_ != before) {
      hide_pointer();
      if (!redraw()) closed_ = true;
    }
    return;
  }
  // With buttons 40 wide, a click 50 pixels from the left edge gives (50 - 2) / 40 = 1, the select
  // button. Numbers past 2 fall on the empty bar and change nothing.
  const int button = button_w_ > 0 ? (mouse_x - left_ - 2) / button_w_ : -1;
  switch (button) {
    case 0:
      state_ = kInventoryStateLook;
      picked_ = -1;
      break;
    case 1:
      state_ = kInventoryStateSelect;
      picked_ = -1;
      break;
    case 2:
      close();
      return;
    default:
      break;
  }
  show_state_cursor();
}

void InventoryWindow::click_item(int item) {
  // The target and inv_activated are set before the state is looked at, so they name the clicked
  // item in every state, also when it is only picked.
  script::set_interaction_target("inventory%d", item);
  script::play_state.inv_activated = item;
  switch (state_) {
    case kInventoryStateSelect:
      picked_ = item;
      refresh_inventory_cursor(item);
      state_ = kInventoryStateUse;
      show_state_cursor();
      return;
    case kInventoryStateLook:
      run_inventory_event_on_screen(item, 0);
      run_one_frame();
      if (!redraw()) closed_ = true;
      return;
    case kInventoryStateUse: {
      script::play_state.used_inventory_item = picked_;
      data::Character& p = player();
      const int before = p.active_inventory;
      // The picked item is the active one only while the event runs. With 3 active before and 7
      // picked, 3 comes back afterwards; if the event itself made 5 active, 5 stays.
      p.active_inventory = picked_;
      run_inventory_event_on_screen(item, 3);
      data::Character& after = player();
      if (after.active_inventory == picked_) after.active_inventory = before;
      run_one_frame();
      // Checked after the game frame, since the event or that frame may have taken the item away;
      // a lost item cannot go on being used, so the window returns to select.
      const bool carried = picked_ >= 0 && picked_ < data::kMaxInventoryItems && player().inventory[picked_] > 0;
      if (!carried) {
        state_ = kInventoryStateSelect;
        set_mouse_cursor(state_);
        picked_ = -1;
      }
      if (!redraw()) closed_ = true;
      return;
    }
    default:
      return;
  }
}

// The pointer is removed from the display before its target moves to the back buffer. Only general
// drawing is turned back to the display here; the pointer's target follows in show_pointer()
// during the redraw that callers must make next.
void InventoryWindow::run_one_frame() {
  hide_pointer();
  mouse_set_draw_target(gfx::back_buffer);
  gfx::present_and_invalidate();
  if (!inventory_window_game_frame) base::shutdown_with_message("InventoryScreen: no game frame is installed");
  inventory_window_game_frame();
  gfx::set_draw_target(display_);
}

}  // namespace

// Leaves the general draw target on the back buffer, so a caller that draws on the display must
// set it again, as run_one_frame() does.
void run_inventory_event_on_screen(int item, int event) {
  const bool shown = mouse_pointer_shown();
  mouse_draw(kMouseHide);
  gfx::present_screen_direct();
  world::run_inventory_event(item, event);
  gfx::set_draw_target(gfx::back_buffer);
  if (shown) mouse_draw(kMouseShow);
}

bool inventory_window_open() { return g_open > 0; }

void inventory_window_new_room(int room) { g_new_room = room; }

int run_inventory_window() {
  InventoryWindow window;
  return window.run();
}

int inventory_window_request() {
  const int item = run_inventory_window();
  // Item 0 counts as picked; only -1 leaves the active item and the cursor mode as they were.
  if (item >= 0) {
    player().active_inventory = item;
    data::guis_changed = 1;
    set_cursor_mode(kModeUseInventory);
  }
  return item;
}

void inventory_screen() { inventory_window_request(); }

// Only sets a request, so the calling script runs on and the window is not yet open at its next
// line.
void InventoryScreen() { script::request_record().inventory_window = 1; }

void set_inventory_click(int x, int y) {
  inventory_click_x = x;
  inventory_click_y = y;
}

// Every inventory window shows the same cells of the same list.
int inventory_slot_under_mouse(int, int) { return inventory_slot_at_click(); }

// Cells are never narrower than one pixel where they are used, so any size
// the script gives is stored as it is.
void SetInvDimensions(int32_t width, int32_t height) {
  script::play_state.inv_item_width = width;
  script::play_state.inv_item_height = height;
  script::play_state.inv_items_per_window = 0;
}

}  // namespace ui
