// game_frame, the blocking waits and the game speed. Program pointer values
// mark the steps for the crash report.
#include "core/game_frame.h"

#include <cstring>

#include "base/diagnostics.h"
#include "core/events.h"
#include "base/fatal.h"
#include "core/frame_env.h"
#include "core/startup.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "platform/frame_clock.h"
#include "script/play_state.h"
#include "ui/frame_input.h"
#include "ui/input.h"
#include "world/room_object.h"

namespace core {

// Runs the game one frame at a time and builds the blocking waits on top of it. game_frame runs
// script events, input, world, sound and drawing in a fixed order, then performs the queued events
// and waits for the timer tick. run_cycles_until stores what to wait for in wait_condition and
// repeats game_cycle_with_wait until that condition holds. Since a script started by a frame may
// itself wait, frames can nest, and the shared counters and room states are written with that in
// mind.
WaitCondition wait_condition;
// The speed and the period belong together, 1000 / 40 = 25 ms, and set_game_speed changes both.
int game_speed_fps = 40;
int frame_period_ms = 25;
int loop_counter = 0;
// The room state taken over for the event part of the frame; world's own state is zeroed at that
// moment.
int frame_new_room_state = 0;
int in_enters_screen = 0;
int enters_screen_wait_warned = 0;
// The calendar second last seen, the loop_counter value at that time, and the resulting count.
int fps_second = 0, fps_frame_mark = 0, frames_per_second_shown = 0;

namespace {

constexpr int kWaitCursor = 7;

// Step 4: a frame while the room's before-fade-in event runs.
void check_enters_screen(FrameEnv& env) {
  // A value above 0 here means this frame was started from inside the room's entry event. In the
  // starting room that ends the game; in other rooms it gives one warning, until reset_game_frame
  // clears the latch.
  if (in_enters_screen <= 0) return;
  if (env.displayed_room() == env.starting_room())
    base::shutdown_with_message(
        "!A text script run in the Player Enters Screen event caused the\n"
        "screen to be updated. If you need to use Wait(), do so in After Fadein");
  if (enters_screen_wait_warned == 0) {
    base::debug_warning("Wait() was used in Player Enters Screen - use Enters Screen After Fadein instead");
    enters_screen_wait_warned = 1;
  }
}

// Step 10: the hotspot and region under the player.
void ground_level_events(FrameEnv& env) {
  // Bit 0 switches off the whole step, including the hotspot event.
  if (script::play_state.ground_level_areas_disabled & 1) return;
  int room_changes = script::play_state.room_changes;
  int x = 0, y = 0;
  env.player_position(&x, &y);
  // The hotspot event is only posted and runs after drawing, while the region events below run at
  // once.
  queue_event(kEventInteraction, kBlockHotspot, env.hotspot_at_point(x, y), 0);
  int r = env.region_at(x, y);
  int old = script::play_state.region_under_player;
  if (r != old) {
    // Stored before the handlers run: a handler that waits runs frames of its own, and with the
    // old value those would report the same crossing again. Going from region 2 to 5 runs event 2
    // on region 2, then event 1 on region 5. Region 0 gets no events.
    script::play_state.region_under_player = r;
    if (old > 0) env.run_region_interaction(old, 2);  // walks off
    if (r > 0) env.run_region_interaction(r, 1);      // walks onto
  }
  // Reads the field again instead of using r, because the handlers above may have changed it.
  if (script::play_state.region_under_player > 0) env.run_region_interaction(script::play_state.region_under_player, 0);  // stands on
  // If a handler changed the room, the new room's entry event must run before this frame draws it.
  if (script::play_state.room_changes != room_changes) run_room_entry_event();
}

// Step 14: an entry whose animation ended is removed and its index looked at again.
void advance_button_animations(FrameEnv& env) {
  // The count is asked for on each round because a removal shortens the list.
  for (int i = 0; i < env.animating_button_count();) {
    if (env.advance_button_animation(i))
      env.remove_button_animation(i);
    else
      i++;
  }
}

// Step 20.
void advance_background_frame(FrameEnv& env) {
  // With a speed of 3 the picture changes, the next three frames count 3 down to 0, and the frame
  // after that changes it again: one change every four frames.
  if (script::play_state.bg_frame_delay > 0) {
    script::play_state.bg_frame_delay--;
    return;
  }
  // Tested after the countdown, so a locked background keeps a delay of 0 and moves on in the
  // first frame after it is unlocked.
  if (script::play_state.bg_frame_locked) return;
  script::play_state.bg_frame_delay = script::play_state.bg_frame_speed;
  int count = env.background_count();
  int next = script::play_state.bg_frame + 1;
  // The field is writable by scripts: anything out of range starts over.
  if (next < 0 || next >= count) next = 0;
  script::play_state.bg_frame = next;
  if (count > 1) env.set_background_frame(next);
}

// Copying the bytes makes no demand on the alignment or declared type of the watched value, and
// the sign is kept when it widens to int.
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
    case kWaitObjectAnimation: {
      const auto* o = static_cast<const world::RoomObject*>(w);
      return o->cycling == 0 || o->on != 1;
    }
    default:
      base::shutdown_with_message("loop_until: unknown until event");
  }
}

// Frames running now: 1 in a frame of the main loop, more in the frames a
// blocking command runs from inside one.
int g_frame_depth = 0;
struct FrameDepth {
  FrameDepth() { g_frame_depth++; }
  ~FrameDepth() { g_frame_depth--; }
  FrameDepth(const FrameDepth&) = delete;
  FrameDepth& operator=(const FrameDepth&) = delete;
};

// A kind this function does not know counts as watching a value, so a new kind that needs no
// pointer must be added here.
bool kind_watches_a_value(int kind) { return kind != kWaitNone && kind != kWaitNoTextOverlay; }

}  // namespace

// Runs the before-fade-in event at once, since it has to finish before the room is drawn. State 0
// means no entry and 3 a restored game, and neither runs it. The state is 0 while the event runs,
// so a nested frame does not start it again, and is put back afterwards so that game_frame can
// still post the transition.
void run_room_entry_event() {
  FrameEnv& env = frame_env();
  int state = env.new_room_state();
  if (state <= 0 || state == 3) return;
  env.set_new_room_state(0);
  script::play_state.disabled_user_interface++;
  process_event(QueuedEvent{kEventInteraction, kBlockRoom, 0, kRoomEntersBeforeFadeIn, env.player_character()});
  script::play_state.disabled_user_interface--;
  env.set_new_room_state(state);
}

// The sprites must be collected before they are drawn, and drawn before they are presented. Clips
// are polled in between to keep the sound fed during a long draw.
void render_frame() {
  FrameEnv& env = frame_env();
  base::program_pointer = 3;
  env.collect_room_sprites();
  env.poll_playing_clips();
  base::program_pointer = 4;
  env.draw_things();
  base::program_pointer = 5;
  env.present_frame();
}

void game_frame() {
  FrameEnv& env = frame_env();
  FrameDepth depth;
  env.poll_playing_clips();
  if (env.take_abort_request()) {
    env.set_exited_properly();
    base::shutdown_with_message("||exit!");
  }
  env.notify_script_alive();
  base::program_pointer = 1;
  platform::frame_timer_ticks.store(0, std::memory_order_release);
  check_enters_screen(env);
  if (env.in_rep_exec_always()) base::shutdown_with_message("!A blocking function was called from within repeatedly_execute_always");
  if (script::play_state.no_hicolour_fade_in && data::game_definition.options[data::kOptionStartTransition] == 0) script::play_state.screen_faded_out = 0;
  base::program_pointer = 1014;
  env.update_gui_disabled_state();
  base::program_pointer = 1004;

  // Script events of every frame; none while a room is being entered.
  if (env.new_room_state() == 0) {
    env.run_rep_exec_always_all();
    queue_event(kEventRunScript, 1, kNoScriptArgument, 0);
    queue_event(kEventInteraction, kBlockRoom, 0, kRoomRepeatedly);
  }
  run_room_entry_event();
  base::program_pointer = 1005;
  ground_level_events(env);
  ui::gui_under_mouse = -1;
  poll_step_debugger_keys();
  if (env.new_room_state() == 0) {
    int room_changes = script::play_state.room_changes;
    env.handle_frame_input();
    if (script::play_state.room_changes != room_changes) run_room_entry_event();
  }

  // The world, the GUIs' animated buttons, the sound, the picture.
  base::program_pointer = 2;
  if (!(env.debug_flags() & kDebugNoUpdate) && pause_level <= 0) env.update_objects_and_characters();
  advance_button_animations(env);
  env.update_sound_and_music();
  if (!script::play_state.skipping_cutscene) render_frame();

  // The queued events; a room entered now gets its transition in this frame
  // and its first-time and after-fade-in events in the next.
  base::program_pointer = 6;
  frame_new_room_state = env.new_room_state();
  if (frame_new_room_state > 0) queue_event(kEventTransitionIn, 0, 0, 0);
  env.set_new_room_state(0);
  run_queued_events();
  if (frame_new_room_state > 0) {
    if (frame_new_room_state == 2) queue_event(kEventInteraction, kBlockRoom, 0, kRoomFirstTimeEnters);
    if (frame_new_room_state != 3) queue_event(kEventInteraction, kBlockRoom, 0, kRoomEntersAfterFadeIn);
  }
  base::program_pointer = 7;
  env.poll_sound_channels();

  // Counters.
  advance_background_frame(env);
  loop_counter++;
  if (script::play_state.wait_counter > 0) script::play_state.wait_counter--;
  if (script::play_state.shake_frames_left > 0) script::play_state.shake_frames_left--;
  if (loop_counter % 5 == 0) env.update_ambient_volume();
  // A recording starts from a saved state of the game, which cannot hold a
  // running script or a frame nested in a wait: the request waits for a
  // frame of the main loop while no script runs.
  if (ui::start_recording_requested && g_frame_depth == 1 && env.in_script_count() == 0) {
    ui::start_recording_requested = 0;
    env.start_replay_recording();
  }

  // A skipped cutscene runs its frames back to back.
  if (script::play_state.skipping_cutscene) return;
  base::program_pointer = 72;
  long now = env.calendar_seconds();
  if (now != fps_second) {
    fps_second = static_cast<int>(now);
    frames_per_second_shown = loop_counter - fps_frame_mark;
    fps_frame_mark = loop_counter;
  }
  // A frame that overran its period is not made up: the tick is there already.
  platform::wait_for_frame_tick([&env] { env.poll_sound_channels(); });
}

// Returns 0 while the caller should go on and -1 once the wait is over.
int game_cycle_with_wait() {
  FrameEnv& env = frame_env();
  if (env.displayed_room() < 0) base::shutdown_with_message("!A blocking function was called before the first room has been loaded");
  game_frame();
  env.refresh_location_under_mouse();
  // Puts the cursor back once the mouse has left the remembered location and no GUI is under it or
  // popped up. Setting cursor_location to -1 makes this happen only once.
  if (script::play_state.cursor_location >= 0 && script::play_state.cursor_location != script::play_state.location_under_mouse && ui::gui_under_mouse < 0 &&
      env.popup_gui() < 0) {
    script::play_state.cursor_location = -1;
    env.set_cursor_mode(script::play_state.restore_cursor_mode);
    env.set_mouse_cursor(script::play_state.restore_cursor_image);
    if (script::play_state.debug_mode) base::debug_message("Restore mouse to mode %d cursor %d", script::play_state.restore_cursor_mode, script::play_state.restore_cursor_image);
  }
  base::program_pointer = 76;
  if (wait_condition.kind != kWaitNone && wait_has_ended(env)) {
    wait_condition.kind = kWaitNone;
    base::program_pointer = 77;
    env.set_default_cursor();
    data::guis_changed = 1;
    // Undoes the increment made by enter_blocking_wait.
    script::play_state.disabled_user_interface--;
    switch (wait_condition.restriction) {
      case 3:
        wait_condition.restriction = 0;
        return -1;
      case 2:
        base::shutdown_with_message("err: for_script obsolete (v2.1 and earlier only)");
      default:
        base::shutdown_with_message("Unknown user_disabled_for in end restrict_until");
    }
  }
  base::program_pointer = 78;
  return 0;
}

// Each call raises disabled_user_interface by one, and game_cycle_with_wait lowers it when the
// wait ends. The caller must set the restriction itself, and the last argument is not used.
void enter_blocking_wait(int kind, const void* watched, int) {
  // Engine code names the value; a kind that watches one without it would
  // read through null.
  if (kind_watches_a_value(kind) && watched == nullptr) base::shutdown_with_message("loop_until: no value to watch");
  FrameEnv& env = frame_env();
  script::play_state.disabled_user_interface++;
  data::guis_changed = 1;
  if (env.showing_mode_cursor() || kind == kWaitNoTextOverlay) env.set_mouse_cursor(kWaitCursor);
  wait_condition.kind = kind;
  wait_condition.watched = watched;
}

// The old condition is kept on the stack, so a wait started by a script inside another wait can
// finish and leave the outer one as it was. The watched value must stay alive until this returns.
void run_cycles_until(int kind, const void* watched) {
  end_skip_until_char_stops();
  WaitCondition saved = wait_condition;
  enter_blocking_wait(kind, watched, 0);
  wait_condition.restriction = 3;
  while (game_cycle_with_wait() == 0) {
  }
  wait_condition = saved;
}

// The period is rounded down to whole milliseconds: 60 frames per second gives 16 ms.
void set_game_speed(int fps) {
  if (fps < kMinGameSpeed) fps = kMinGameSpeed;
  if (fps > kMaxGameSpeed) fps = kMaxGameSpeed;
  game_speed_fps = fps;
  frame_period_ms = 1000 / fps;
  if (!platform::frame_clock().install(frame_period_ms)) base::shutdown_with_message("Unable to install the frame timer");
}

// Resets the variables only; the timer period is installed by set_game_speed.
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

}  // namespace core
