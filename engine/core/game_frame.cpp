// game_frame, the blocking waits and the game speed. Program pointer values
// mark the steps for the crash report.
#include "core/game_frame.h"

#include <cstring>

#include "base/diagnostics.h"
#include "core/events.h"
#include "base/fatal.h"
#include "core/frame_env.h"
#include "core/startup.h"
#include "platform/frame_clock.h"
#include "ui/frame_input.h"
#include "ui/input.h"

namespace core {

WaitCondition wait_condition;
int game_speed_fps = 40;
int frame_period_ms = 25;
int loop_counter = 0;
int frame_new_room_state = 0;
int in_enters_screen = 0;
int enters_screen_wait_warned = 0;
int fps_second = 0, fps_frame_mark = 0, frames_per_second_shown = 0;

namespace {

const FramePlayFields& P() { return frame_play_fields(); }

constexpr int kOptionRoomTransition = 19;
constexpr int kWaitCursor = 7;

// Step 4: a frame while the room's before-fade-in event runs.
void check_enters_screen(FrameEnv& env) {
  if (in_enters_screen <= 0) return;
  if (env.displayed_room() == env.starting_room())
    shutdown_with_message(
        "!A text script run in the Player Enters Screen event caused the\n"
        "screen to be updated. If you need to use Wait(), do so in After Fadein");
  if (enters_screen_wait_warned == 0) {
    base::debug_warning("Wait() was used in Player Enters Screen - use Enters Screen After Fadein instead");
    enters_screen_wait_warned = 1;
  }
}

// Step 10: the hotspot and region under the player.
void ground_level_events(FrameEnv& env) {
  if (*P().ground_level_areas_disabled & 1) return;
  int room_changes = *P().room_changes;
  int x = 0, y = 0;
  env.player_position(&x, &y);
  queue_event(kEventInteraction, kBlockHotspot, env.hotspot_at_point(x, y), 0);
  int r = env.region_at(x, y);
  int old = *P().region_under_player;
  if (r != old) {
    *P().region_under_player = r;
    if (old > 0) env.run_region_interaction(old, 2);  // walks off
    if (r > 0) env.run_region_interaction(r, 1);      // walks onto
  }
  if (*P().region_under_player > 0) env.run_region_interaction(*P().region_under_player, 0);  // stands on
  if (*P().room_changes != room_changes) run_room_entry_event();
}

// Step 14: an entry whose animation ended is removed and its index looked at again.
void advance_button_animations(FrameEnv& env) {
  for (int i = 0; i < env.animating_button_count();) {
    if (env.advance_button_animation(i))
      env.remove_button_animation(i);
    else
      i++;
  }
}

// Step 20.
void advance_background_frame(FrameEnv& env) {
  if (*P().bg_frame_delay > 0) {
    (*P().bg_frame_delay)--;
    return;
  }
  if (*P().bg_frame_locked) return;
  *P().bg_frame_delay = *P().bg_frame_speed;
  int count = env.background_count();
  int next = *P().bg_frame + 1;
  // The field is writable by scripts: anything out of range starts over.
  if (next < 0 || next >= count) next = 0;
  *P().bg_frame = next;
  if (count > 1) env.set_background_frame(next);
}

int read_int16(const void* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
int read_int32(const void* p) {
  int32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The wait test of game_cycle_with_wait.
bool wait_has_ended(FrameEnv& env) {
  const void* w = wait_condition.watched;
  switch (wait_condition.kind) {
    case kWaitInt16AtMostZero:
      return read_int16(w) <= 0;
    case kWaitByteZero:
      return *static_cast<const uint8_t*>(w) == 0;
    case kWaitNoTextOverlay:
      return env.text_overlay_count() == 0;
    case kWaitInt16Negative:
      return read_int16(w) < 0;
    case kWaitInt32Negative:
    case kWaitTextTime:
      return read_int32(w) < 0;
    case kWaitInt16Zero:
      return read_int16(w) == 0;
    default:
      shutdown_with_message("loop_until: unknown until event");
  }
}

bool kind_watches_a_value(int kind) { return kind != kWaitNone && kind != kWaitNoTextOverlay; }

}  // namespace

void run_room_entry_event() {
  FrameEnv& env = frame_env();
  int state = env.new_room_state();
  if (state <= 0 || state == 3) return;
  env.set_new_room_state(0);
  (*P().disabled_user_interface)++;
  process_event(QueuedEvent{kEventInteraction, kBlockRoom, 0, kRoomEntersBeforeFadeIn, env.player_character()});
  (*P().disabled_user_interface)--;
  env.set_new_room_state(state);
}

void render_frame() {
  FrameEnv& env = frame_env();
  program_pointer = 3;
  env.collect_room_sprites();
  env.poll_playing_clips();
  program_pointer = 4;
  env.draw_things();
  program_pointer = 5;
  env.present_frame();
}

void game_frame() {
  FrameEnv& env = frame_env();
  env.poll_playing_clips();
  if (env.take_abort_request()) {
    env.set_exited_properly();
    shutdown_with_message("||exit!");
  }
  env.notify_script_alive();
  program_pointer = 1;
  platform::frame_timer_ticks.store(0, std::memory_order_release);
  check_enters_screen(env);
  if (env.in_rep_exec_always()) shutdown_with_message("!A blocking function was called from within repeatedly_execute_always");
  if (*P().no_hicolour_fade_in && env.game_option(kOptionRoomTransition) == 0) *P().screen_faded_out = 0;
  program_pointer = 1014;
  env.update_gui_disabled_state();
  program_pointer = 1004;

  // Script events of every frame; none while a room is being entered.
  if (env.new_room_state() == 0) {
    env.run_rep_exec_always_all();
    queue_event(kEventRunScript, 1, kNoScriptArgument, 0);
    queue_event(kEventInteraction, kBlockRoom, 0, kRoomRepeatedly);
  }
  run_room_entry_event();
  program_pointer = 1005;
  ground_level_events(env);
  ui::gui_under_mouse = -1;
  poll_step_debugger_keys();
  if (env.new_room_state() == 0) {
    int room_changes = *P().room_changes;
    env.handle_frame_input();
    if (*P().room_changes != room_changes) run_room_entry_event();
  }

  // The world, the GUIs' animated buttons, the sound, the picture.
  program_pointer = 2;
  if (!(env.debug_flags() & kDebugNoUpdate) && pause_level <= 0) env.update_objects_and_characters();
  advance_button_animations(env);
  env.update_sound_and_music();
  if (!*P().skipping_cutscene) render_frame();

  // The queued events; a room entered now gets its transition in this frame
  // and its first-time and after-fade-in events in the next.
  program_pointer = 6;
  frame_new_room_state = env.new_room_state();
  if (frame_new_room_state > 0) queue_event(kEventTransitionIn, 0, 0, 0);
  env.set_new_room_state(0);
  run_queued_events();
  if (frame_new_room_state > 0) {
    if (frame_new_room_state == 2) queue_event(kEventInteraction, kBlockRoom, 0, kRoomFirstTimeEnters);
    if (frame_new_room_state != 3) queue_event(kEventInteraction, kBlockRoom, 0, kRoomEntersAfterFadeIn);
  }
  program_pointer = 7;
  env.poll_sound_channels();

  // Counters.
  advance_background_frame(env);
  loop_counter++;
  if (*P().wait_counter > 0) (*P().wait_counter)--;
  if (*P().shake_frames_left > 0) (*P().shake_frames_left)--;
  if (loop_counter % 5 == 0) env.update_ambient_volume();
  if (ui::start_recording_requested) {
    ui::start_recording_requested = 0;
    env.start_replay_recording();
  }

  // A skipped cutscene runs its frames back to back.
  if (*P().skipping_cutscene) return;
  program_pointer = 72;
  long now = env.calendar_seconds();
  if (now != fps_second) {
    fps_second = static_cast<int>(now);
    frames_per_second_shown = loop_counter - fps_frame_mark;
    fps_frame_mark = loop_counter;
  }
  // A frame that overran its period is not made up: the tick is there already.
  platform::wait_for_frame_tick([&env] { env.poll_sound_channels(); });
}

int game_cycle_with_wait() {
  FrameEnv& env = frame_env();
  if (env.displayed_room() < 0) shutdown_with_message("!A blocking function was called before the first room has been loaded");
  game_frame();
  env.refresh_location_under_mouse();
  const FramePlayFields& p = P();
  if (*p.cursor_location >= 0 && *p.cursor_location != *p.location_under_mouse && ui::gui_under_mouse < 0 &&
      env.popup_gui() < 0) {
    *p.cursor_location = -1;
    env.set_cursor_mode(*p.restore_cursor_mode);
    env.set_mouse_cursor(*p.restore_cursor_image);
    if (*p.debug_mode) base::debug_message("Restore mouse to mode %d cursor %d", *p.restore_cursor_mode, *p.restore_cursor_image);
  }
  program_pointer = 76;
  if (wait_condition.kind != kWaitNone && wait_has_ended(env)) {
    wait_condition.kind = kWaitNone;
    program_pointer = 77;
    env.set_default_cursor();
    env.set_guis_changed();
    (*p.disabled_user_interface)--;
    switch (wait_condition.restriction) {
      case 3:
        wait_condition.restriction = 0;
        return -1;
      case 2:
        shutdown_with_message("err: for_script obsolete (v2.1 and earlier only)");
      default:
        shutdown_with_message("Unknown user_disabled_for in end restrict_until");
    }
  }
  program_pointer = 78;
  return 0;
}

void enter_blocking_wait(int kind, const void* watched, int) {
  // Engine code names the value; a kind that watches one without it would
  // read through null.
  if (kind_watches_a_value(kind) && watched == nullptr) shutdown_with_message("loop_until: no value to watch");
  FrameEnv& env = frame_env();
  (*P().disabled_user_interface)++;
  env.set_guis_changed();
  if (env.showing_mode_cursor() || kind == kWaitNoTextOverlay) env.set_mouse_cursor(kWaitCursor);
  wait_condition.kind = kind;
  wait_condition.watched = watched;
}

void run_cycles_until(int kind, const void* watched) {
  end_skip_until_char_stops();
  WaitCondition saved = wait_condition;
  enter_blocking_wait(kind, watched, 0);
  wait_condition.restriction = 3;
  while (game_cycle_with_wait() == 0) {
  }
  wait_condition = saved;
}

void set_game_speed(int fps) {
  if (fps < kMinGameSpeed) fps = kMinGameSpeed;
  if (fps > kMaxGameSpeed) fps = kMaxGameSpeed;
  game_speed_fps = fps;
  frame_period_ms = 1000 / fps;
  if (!platform::frame_clock().install(frame_period_ms)) shutdown_with_message("Unable to install the frame timer");
}

void reset_game_frame() {
  wait_condition = WaitCondition();
  game_speed_fps = 40;
  frame_period_ms = 25;
  loop_counter = 0;
  frame_new_room_state = 0;
  in_enters_screen = 0;
  enters_screen_wait_warned = 0;
  fps_second = fps_frame_mark = frames_per_second_shown = 0;
  step_debug_on = step_debug_key_latch = step_debug_pause = 0;
}

// ---- The environment and the game state fields.

namespace {

FrameEnv* g_env = nullptr;

// The game state fields at a game's start, until the record is bound.
struct OwnPlayFields {
  int32_t disabled_user_interface = 0, debug_mode = 0, no_hicolour_fade_in = 0, cutscene_skip_mode = 0,
          skipping_cutscene = 0, bg_frame_speed = 0, region_under_player = 0, screen_faded_out = 0, bg_frame = 0,
          bg_frame_delay = 0, fade_effect = 0, bg_frame_locked = 0, screen_tint = -1, room_changes = 0,
          shake_frames_left = 0, music_after_skip = -1, skip_until_char_stops = -1, location_under_mouse = -1,
          cursor_location = -1, restore_cursor_mode = -1, restore_cursor_image = -1, ground_level_areas_disabled = 0;
  int16_t wait_counter = 0;
  // Fields only the per-frame input uses.
  int32_t replay_hotkey = 318, skip_speech_flags = 0, skip_speech_specific_key = 0, entered_edge = -1, inv_activated = 0;
  uint8_t wait_skip_type = 0;
  int32_t gui_draw_order[ui::kGuiDrawOrderSize] = {};
};
OwnPlayFields g_own;

FramePlayFields own_fields() {
  OwnPlayFields& o = g_own;
  return FramePlayFields{&o.disabled_user_interface, &o.debug_mode, &o.no_hicolour_fade_in, &o.cutscene_skip_mode,
                         &o.skipping_cutscene, &o.bg_frame_speed, &o.region_under_player, &o.screen_faded_out,
                         &o.bg_frame, &o.bg_frame_delay, &o.wait_counter, &o.fade_effect, &o.bg_frame_locked,
                         &o.screen_tint, &o.room_changes, &o.shake_frames_left, &o.music_after_skip,
                         &o.skip_until_char_stops, &o.location_under_mouse, &o.cursor_location,
                         &o.restore_cursor_mode, &o.restore_cursor_image, &o.ground_level_areas_disabled};
}
FramePlayFields g_fields;
// The per-frame input keeps copies of its own until it is bound too; the
// first use binds both to the same copy.
bool g_fields_bound = false;

}  // namespace

void bind_frame_play_fields(const FramePlayFields& fields) {
  g_fields = fields;
  g_fields_bound = true;
}

const FramePlayFields& frame_play_fields() {
  if (!g_fields_bound) reset_frame_play_fields();
  return g_fields;
}

void reset_frame_play_fields() {
  g_fields_bound = true;
  g_own = OwnPlayFields();
  g_fields = own_fields();
  OwnPlayFields& o = g_own;
  ui::bind_frame_input_fields(ui::FrameInputFields{&o.debug_mode, &o.cutscene_skip_mode, &o.skipping_cutscene,
                                                   &o.replay_hotkey, &o.skip_speech_flags, &o.skip_speech_specific_key,
                                                   &o.wait_counter, &o.wait_skip_type, &o.entered_edge,
                                                   &o.ground_level_areas_disabled, &o.inv_activated, o.gui_draw_order});
}

void set_frame_env(FrameEnv* env) { g_env = env; }

FrameEnv& frame_env() {
  static FrameEnv defaults;
  return g_env ? *g_env : defaults;
}

bool FrameEnv::take_abort_request() { return abort_requested.exchange(0) != 0; }
void FrameEnv::set_exited_properly() { exited_properly = 1; }
int FrameEnv::debug_flags() { return ::debug_flags; }

int FrameEnv::event_count() { return event_queue_count; }
void FrameEnv::queue_event(int type, int data1, int data2, int data3) { core::queue_event(type, data1, data2, data3); }
bool FrameEnv::interface_enabled() { return *P().disabled_user_interface == 0; }
bool FrameEnv::game_paused() { return pause_level > 0; }
void FrameEnv::pause_game() { script_PauseGame(); }
bool FrameEnv::room_change_pending() { return new_room_state() != 0 || frame_new_room_state != 0; }
bool FrameEnv::plugin_handles(int event, int data) { return base::plugin_event_hook(event, data) != 0; }
void FrameEnv::debug_message(const std::string& text) { base::debug_message("%s", text.c_str()); }

}  // namespace core
