#include "core/draw_layers.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

#include "base/fatal.h"
#include "core/events.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "ui/cursors.h"
#include "ui/gui_draw.h"
#include "ui/input.h"

namespace core {

namespace {

constexpr int kSpriteAlphaFlag = gfx::SPRITE_ALPHA;
constexpr int kGuiOptionHideWhenDisabled = 3;
constexpr int kMaxActiveInventory = 300;

bool gui_shown(int g) { return data::guis && g >= 0 && g < data::kMaxGuis && data::guis[g].on == 1; }

bool gui_background_has_alpha(const data::GUIMain& g) {
  return g.background_sprite > 0 && (gfx::render_host().sprite_flags(g.background_sprite) & kSpriteAlphaFlag);
}

// Copies the alpha byte of every background picture pixel into the GUI's
// picture over their common area.
void copy_gui_background_alpha(BITMAP* image, BITMAP* picture) {
  if (bitmap_color_depth(image) != 32 || bitmap_color_depth(picture) != 32) return;
  const uint32_t alpha_mask = 0xFFu << _rgb_a_shift_32;
  const int w = std::min(image->w, picture->w), h = std::min(image->h, picture->h);
  for (int y = 0; y < h; y++) {
    auto* dst = reinterpret_cast<uint32_t*>(image->line[y]);
    const auto* src = reinterpret_cast<const uint32_t*>(picture->line[y]);
    for (int x = 0; x < w; x++) dst[x] = (dst[x] & ~alpha_mask) | (src[x] & alpha_mask);
  }
}

void redraw_guis(int gui_count) {
  gfx::keep_gui_images(gui_count);
  for (int g = 0; g < gui_count; g++) {
    if (!gui_shown(g)) continue;
    const data::GUIMain& gui = data::guis[g];
    BITMAP* b = gfx::recycle_gui_image(g, gui.width, gui.height);
    if (!b) continue;
    base::program_pointer = 370;
    clear_to_color(b, bitmap_mask_color(b));
    {
      gfx::DrawTargetGuard guard(b);
      base::program_pointer = 372;
      ui::draw_gui(g, b);
    }
    base::program_pointer = 373;
    if (gui_background_has_alpha(gui)) {
      if (BITMAP* picture = gfx::render_host().sprite(gui.background_sprite)) copy_gui_background_alpha(b, picture);
    }
    base::program_pointer = 374;
  }
}

void add_guis() {
  if (!data::guis) return;
  const int gui_count = std::min(data::game_definition.gui_count, data::kMaxGuis);
  if (gui_count <= 0) return;
  if (data::guis_changed) {
    data::guis_changed = 0;
    redraw_guis(gui_count);
  }
  const bool disabled = script::play_state.disabled_user_interface != 0;
  const bool hide_disabled =
      disabled && data::game_definition.options[data::kOptionDisabledGuiStyle] == kGuiOptionHideWhenDisabled;
  for (int i = 0; i < gui_count; i++) {
    const int g = script::play_state.gui_draw_order[i];
    if (g < 0 || g >= gui_count) continue;  // the order comes from saved games
    if (!gui_shown(g)) continue;
    const data::GUIMain& gui = data::guis[g];
    if (hide_disabled && gui.popup_style != data::kPopupPersistent) continue;
    BITMAP* image = gfx::gui_image(g);
    if (!image) continue;
    gfx::add_thing_to_draw(image, gui.x, gui.y,
                           gui_background_has_alpha(gui) ? gfx::kTransparencyAlpha : gui.transparency);
    if (!disabled) ui::poll_gui(g);
  }
}

// The picture of the player's active inventory item for the GUIs.
void update_active_inventory_sprite() {
  if (!script::player_character) {
    gfx::active_inventory_sprite = -1;
    return;
  }
  const int item = script::player_character->active_inventory;
  if (item > kMaxActiveInventory) {
    base::shutdown_with_message(
        "!The player.activeinv variable has been corrupted, probably as a result\nof an incorrect assignment in "
        "the game script.");
  }
  gfx::active_inventory_sprite = item > 0 ? data::game_definition.inventory_items[item].picture : -1;
}

}  // namespace

void draw_things() {
  if (!gfx::back_buffer) return;
  gfx::begin_draw_list();
  if (!(debug_flags & kDebugNoInterface)) {
    update_active_inventory_sprite();
    base::program_pointer = 37;
    add_guis();
  }
  gfx::DrawTargetGuard guard(gfx::back_buffer);
  gfx::draw_draw_list();
  gfx::FrameCounters counters;
  counters.fps_shown = show_fps;
  counters.frames_per_second = frames_per_second_shown;
  counters.loop = loop_counter;
  counters.replay_mode = script::play_state.recording ? 1 : script::play_state.playback ? 2 : 0;
  counters.replay_seconds = ui::replay_seconds;
  gfx::draw_frame_counters(counters);
  if (step_debug_on) {
    gfx::dirty_all();
    // The box as the debugger last drew it: the same script and line.
    draw_script_debug_panel(nullptr, -1);
  }
  base::program_pointer = 1101;
}

namespace {

// One presentation's step of the cursor's animation: the next frame of loop
// 0 of its view once the last one's delay is over, unless the cursor
// animates only while the mouse moves and it did not, or only over things
// and nothing lies under the mouse (the cursor's own picture then).
void animate_cursor(FrameEnv& env) {
  const int cursor = env.current_cursor();
  if (cursor < 0 || cursor >= data::kMaxCursors) return;
  const data::MouseCursor& mc = data::game_definition.cursors[cursor];
  if (mc.view < 0) return;
  ui::CursorAnimation& a = ui::cursor_animation;
  env.poll_mouse();
  int mouse_x, mouse_y;
  env.mouse_position(mouse_x, mouse_y);
  const bool moved = mouse_x != a.last_mouse_x || mouse_y != a.last_mouse_y;
  if (!(mc.flags & ui::kCursorAnimateOnlyMoving) || moved) {
    if ((mc.flags & ui::kCursorAnimateOverThings) && env.location_type_at_mouse() == 0) {
      env.set_pointer_sprite(mc.picture);
    } else if (a.delay <= 0) {
      // The next frame of loop 0, wrapping at its end or at sprite -1; a
      // view or loop the game data lacks leaves the pointer as it is.
      const data::ViewFrame* f = data::view_frame(mc.view, 0, ++a.frame);
      if (!f || f->sprite < 0) f = data::view_frame(mc.view, 0, a.frame = 0);
      if (f && f->sprite >= 0) {
        env.set_pointer_sprite(f->sprite);
        a.delay = f->delay + 5;
        env.play_frame_sound(f->sound);
      }
    } else {
      a.delay--;
    }
  }
  a.last_mouse_x = mouse_x;
  a.last_mouse_y = mouse_y;
}

}  // namespace

void present_frame(FrameEnv& env) {
  if (!gfx::frame_presentable(env.new_room_state() > 0)) return;
  int start_x, start_y;
  env.mouse_position(start_x, start_y);
  gfx::begin_present();
  animate_cursor(env);
  if (env.debug_console_shown()) gfx::draw_debug_console();

  // Drawing the pointer polls the mouse through the input layer, so that a
  // replay records or replays the position that poll finds.
  const gfx::ScreenRect pointer = env.draw_pointer(gfx::back_buffer);
  if (!pointer.empty()) gfx::dirty_add_rect(pointer.x, pointer.y, pointer.x + pointer.w - 1, pointer.y + pointer.h - 1);
  const bool hidden = script::play_state.mouse_cursor_hidden != 0;
  if (hidden) env.remove_pointer();

  gfx::show_frame(env.vsync_wanted());
  if (gfx::palette_reapply_due()) {
    env.apply_game_palette();
    gfx::palette_reapply_request = 0;
  }
  if (!hidden) env.remove_pointer();
  int end_x, end_y;
  env.mouse_position(end_x, end_y);
  if (end_x != start_x || end_y != start_y) {
    const int hotspot = env.hotspot_at_mouse();
    if (hotspot > 0) env.queue_hotspot_mouse_over(hotspot);
  }
  env.clear_speech_just_finished();
}

}  // namespace core
