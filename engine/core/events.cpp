// The event queue and what each event does, pause, and cutscenes.
#include "core/events.h"

#include <cstdio>
#include <cstring>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "data/compiled_script.h"
#include "script/play_state.h"

namespace core {

QueuedEvent event_queue[kEventQueueSlots];
int event_queue_count = 0;
int event_list_running = 0;

namespace {

// The global script functions that type-1 events name.
constexpr const char* kScriptFunctionNames[] = {nullptr, "repeatedly_execute", "on_key_press", "on_mouse_click"};
// The count includes the null entry at 0, so it is 4 and the usable numbers are 1 to 3.
constexpr int kScriptFunctionCount = sizeof kScriptFunctionNames / sizeof kScriptFunctionNames[0];

void run_script_event(FrameEnv& env, const QueuedEvent& e) {
  data::script_error_flag = 0;
  if (e.data1 <= 0 || e.data1 >= kScriptFunctionCount) base::shutdown_with_message("process_event: unknown script function");
  const char* name = kScriptFunctionNames[e.data1];
  // The marker for no argument lies below the values that count as arguments, so the comparison
  // also tells a real argument of any higher value from none.
  bool has_argument = e.data2 > kNoScriptArgument;
  if (env.in_script_count() != 0) {
    // A call queued on the running script with its argument is marked "!".
    char queued[32];
    // The longest name has 18 characters; with the mark and the closing zero it takes 20 of the 32
    // bytes.
    std::snprintf(queued, sizeof queued, has_argument ? "!%s" : "%s", name);
    env.queue_script_call(queued, has_argument, e.data2);
  } else if (has_argument) {
    env.run_script_function_int(name, e.data2);
  } else {
    env.run_script_function_noargs(name);
  }
}

// The current target is saved and put back around the run, so an interaction started within
// another leaves the outer one's target as it was.
void run_interaction_event(FrameEnv& env, const QueuedEvent& e) {
  const char* saved_format = env.interaction_target_format();
  int saved_id = env.interaction_target_id();
  bool before_fade_in = false;
  if (e.data1 == kBlockHotspot) {
    env.set_interaction_target("hotspot%d", e.data2);
    env.run_hotspot_interaction(e.data2, e.data3);
  } else if (e.data1 == kBlockRoom) {
    env.set_interaction_target("room", 0);
    if (e.data3 == kRoomEntersBeforeFadeIn) {
      before_fade_in = true;
      // Raised before on_event and the room's interaction run, so that both see in_enters_screen
      // set. It is a counter, so nested runs do not clear it early; before_fade_in makes sure that
      // it is lowered only by a run that raised it.
      in_enters_screen++;
      env.run_on_event(2, env.displayed_room());  // on_event: entering a room
    }
    env.run_room_interaction(e.data3);
  } else {
    base::shutdown_with_message("process_event: RunEvBlock: unknown evb type");
  }
  env.set_interaction_target(saved_format, saved_id);
  if (before_fade_in) in_enters_screen--;
}

void transition_in(FrameEnv& env) {
  // Cleared before the early returns, so the screen no longer counts as faded out even if a plugin
  // takes over the transition or a cutscene is being skipped.
  script::play_state.screen_faded_out = 0;
  if (base::plugin_event_hook(base::kPluginTransitionIn, 0)) return;
  if (script::play_state.skipping_cutscene) return;
  int effect = script::play_state.fade_effect;
  // Effect 1, or a screen tint of 0 or more, only restores the palette, with no gradual effect;
  // the tint wins over whichever effect is chosen.
  if (effect == 1 || script::play_state.screen_tint >= 0) {
    restore_game_palette();
  } else if (effect == 0) {
    env.fade_in_screen(5);
  } else {
    if (effect == 4 && env.colour_depth() == 8) base::shutdown_with_message("!Cannot use crossfade screen transition in 256-colour games");
    env.run_transition_in(effect);
  }
}

// Clears the list guard on every way out, a fatal error in tests included.
struct ListGuard {
  ListGuard() { event_list_running = 1; }
  ~ListGuard() { event_list_running = 0; }
};

}  // namespace

void queue_event(int type, int data1, int data2, int data3) {
  // The test comes before the write, so a full queue ends the run instead of overwriting memory.
  if (event_queue_count >= kMaxQueuedEvents) base::shutdown_with_message("too many events posted");
  // The player character is recorded at the time of posting, since it may be a different one when
  // the event is handled.
  event_queue[event_queue_count++] = QueuedEvent{type, data1, data2, data3, frame_env().player_character()};
}

void process_event(const QueuedEvent& e) {
  FrameEnv& env = frame_env();
  switch (e.type) {
    case kEventRunScript:
      run_script_event(env, e);
      break;
    case kEventNewRoom:
      env.new_room(e.data1);
      break;
    case kEventInteraction:
      run_interaction_event(env, e);
      break;
    case kEventTransitionIn:
      transition_in(env);
      break;
    case kEventGuiClick:
      env.process_interface(e.data1, e.data2);
      break;
    default:
      base::shutdown_with_message("process_event: unknown event to process");
  }
}

void process_event_list(int count, const QueuedEvent* entries) {
  if (event_list_running) return;
  // Keeps the copy below within its fixed array.
  if (count > kEventQueueSlots) count = kEventQueueSlots;
  // A copy: the handlers' own posts land in the queue while it runs.
  QueuedEvent copies[kEventQueueSlots];
  if (count > 0) std::memcpy(copies, entries, sizeof(QueuedEvent) * count);
  int room_changes = script::play_state.room_changes;
  ListGuard guard;
  for (int i = 0; i < count; i++) {
    process_event(copies[i]);
    // After a room change the rest of the list is dropped, because it was posted for the room just
    // left. With events A, B and C, a change during B means that C does not run.
    if (script::play_state.room_changes != room_changes) break;
  }
}

void run_queued_events() {
  process_event_list(event_queue_count, event_queue);
  // Emptying the queue after the run also discards entries that handlers posted meanwhile.
  event_queue_count = 0;
}

int script_IsGamePaused() { return pause_level > 0 ? 1 : 0; }

void script_StartCutscene(int skip_mode) {
  if (script::play_state.cutscene_skip_mode != 0) base::shutdown_with_message("!StartCutscene: already in a cutscene");
  if (skip_mode < 1 || skip_mode > 5) base::shutdown_with_message("!StartCutscene: invalid argument, must be 1 to 5.");
  // A skip until a character stops uses the same skipping_cutscene field, so it is ended before
  // the cutscene begins. Ending it may start the remembered music, which is why that is cleared
  // only afterwards.
  end_skip_until_char_stops();
  script::play_state.cutscene_skip_mode = skip_mode;
  clear_music_after_skip();
}

int script_EndCutscene() {
  if (script::play_state.cutscene_skip_mode == 0) base::shutdown_with_message("!EndCutscene: not in a cutscene");
  // Read before end_skipping sets it to 0; a nonzero result tells the script that the cutscene was
  // being skipped.
  int result = script::play_state.skipping_cutscene;
  script::play_state.cutscene_skip_mode = 0;
  end_skipping();
  return result;
}

void script_SkipUntilCharacterStops(int character) {
  FrameEnv& env = frame_env();
  if (!env.character_index_valid(character)) base::shutdown_with_message("!SkipUntilCharacterStops: invalid character specified");
  if (env.character_room(character) != env.displayed_room())
    base::shutdown_with_message("!SkipUntilCharacterStops: specified character not in current room");
  // A character that stands still needs no skip. This return comes before the cutscene test, so in
  // that case the call is accepted within a cutscene too.
  if (!env.character_walking(character)) return;
  if (script::play_state.cutscene_skip_mode != 0) base::shutdown_with_message("!SkipUntilCharacterStops: cannot be used within a cutscene");
  clear_music_after_skip();
  script::play_state.skipping_cutscene = 2;
  script::play_state.skip_until_char_stops = character;
}

void end_skipping() {
  FrameEnv& env = frame_env();
  script::play_state.skipping_cutscene = 0;
  // transition_in leaves the palette alone during a skip, so it has to be applied here.
  restore_game_palette();
  // Track number 0 is passed on as well; only a negative value means that there is no music to
  // start.
  if (script::play_state.music_after_skip >= 0) env.play_new_music(script::play_state.music_after_skip);
  env.update_music_volume();
}

void end_skip_until_char_stops() {
  // A negative character means that no such skip is active, so callers need not check first.
  if (script::play_state.skip_until_char_stops < 0) return;
  end_skipping();
  script::play_state.skip_until_char_stops = -1;
}

void clear_music_after_skip() { script::play_state.music_after_skip = -1; }

void restore_game_palette() { frame_env().apply_game_palette(); }

void reset_events() {
  event_queue_count = 0;
  event_list_running = 0;
  pause_level = 0;
}

}  // namespace core
