// A recording game-frame environment: every step another part performs is
// written to `calls` as a short text, and the state it reports is plain
// fields the test sets. Also the fixture that resets the core between tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/diagnostics.h"
#include "core/events.h"
#include "base/fatal.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "platform/frame_clock.h"
#include "ui/frame_input.h"
#include "data/compiled_script.h"
#include "data/game_file.h"
#include "script/play_state.h"
#include "ui/input.h"

namespace coretest {

using core::ScriptKind;

// Tests compare `calls` entry by entry, so the exact text and order of the log lines are a
// contract: a changed word here breaks the expected lists. Plain queries such as displayed_room
// leave no entry, so the frame may ask them any number of times without altering the record.
class RecordingEnv : public core::FrameEnv {
 public:
  std::vector<std::string> calls;
  void log(const std::string& s) { calls.push_back(s); }
  static std::string n(int v) { return std::to_string(v); }

  // State the test sets.
  int room = 1, first_room = 0, room_state = 0, player = 0;
  int hotspot = 0, region = 0, backgrounds = 1, depth = 16, overlays = 0;
  int rep_exec_always = 0, scripts_running = 0, flags = 0, popup = -1;
  bool abort_request = false, exited = false, mode_cursor = true;
  long seconds = 100;
  bool advance_clock = false;  // calendar_seconds moves on by one per call
  int buttons = 0;             // animating GUI buttons
  std::vector<int> button_ends;  // per entry: frames until it ends
  ScriptKind running = ScriptKind::kNone;
  const char* target_format = "";
  int target_id = 0;
  std::function<void()> on_update;  // runs inside update_objects_and_characters
  std::function<void(int, int)> on_hotspot;
  std::function<void(int)> on_room_event;
  bool record_input = true;  // false: the real per-frame input step runs

  // Reading the request also clears it, so one request set by a test reaches the frame once.
  bool take_abort_request() override {
    bool r = abort_request;
    abort_request = false;
    return r;
  }
  void set_exited_properly() override { exited = true; }
  int debug_flags() override { return flags; }
  // The post-increment hands out the old value first: with seconds at 100 the calls give 100, 101,
  // 102. With advance_clock off, time stands still until the test changes it.
  long calendar_seconds() override { return advance_clock ? seconds++ : seconds; }
  int displayed_room() override { return room; }
  int starting_room() override { return first_room; }
  int new_room_state() override { return room_state; }
  void set_new_room_state(int s) override { room_state = s; }
  int player_character() override { return player; }
  // The position is fixed and the lookups below ignore their coordinates, so a test picks the
  // ground under the player through `hotspot` and `region` alone.
  void player_position(int* x, int* y) override { *x = 10, *y = 20; }
  int hotspot_at_point(int, int) override { return hotspot; }
  int region_at(int, int) override { return region; }
  // The entry is logged before the hook runs, so frames that a hook starts from inside it appear
  // after this step in the record.
  void update_objects_and_characters() override {
    log("update_objects_and_characters");
    if (on_update) on_update();
  }
  int background_count() override { return backgrounds; }
  void set_background_frame(int f) override { log("set_background_frame " + n(f)); }
  // Only the change counter moves; `room` keeps its value, so displayed_room still reports the old
  // room until the test sets another.
  void new_room(int r) override {
    log("new_room " + n(r));
    script::play_state.room_changes++;
  }
  void refresh_location_under_mouse() override {}
  // Characters 0 to 4 exist. Number 4 stands in room 99, the others in the displayed room, and
  // number 1 is the one that walks.
  bool character_index_valid(int c) override { return c >= 0 && c < 5; }
  int character_room(int c) override { return c == 4 ? 99 : room; }
  bool character_walking(int c) override { return c == 1; }

  int in_script_count() override { return scripts_running; }
  int in_rep_exec_always() override { return rep_exec_always; }
  void notify_script_alive() override { log("notify_script_alive"); }
  void run_rep_exec_always_all() override { log("rep_exec_always"); }
  void run_script_function_int(const char* f, int a) override { log(std::string(f) + " " + n(a)); }
  void run_script_function_noargs(const char* f) override { log(f); }
  // The argument is written only when `has` is set, so a call without one is recorded as the bare
  // function name and can be told from a call with 0.
  void queue_script_call(const char* f, bool has, int a) override {
    log("queue_script_call " + std::string(f) + (has ? " " + n(a) : ""));
  }
  void run_on_event(int e, int d) override { log("on_event " + n(e) + " " + n(d)); }
  // The target is written as it stands at the time of the call, with the format left unexpanded,
  // hence entries such as "hotspot%d 3". A test can thus see that the target was set before the
  // interaction ran, even if it is restored later.
  void run_hotspot_interaction(int h, int e) override {
    log("hotspot " + n(h) + " event " + n(e) + " target " + target_format + " " + n(target_id));
    if (on_hotspot) on_hotspot(h, e);
  }
  // The interface's disabled count goes into the entry, which lets a test tell an event run under
  // a disabled interface ("disabled 1") from one run normally ("disabled 0").
  void run_room_interaction(int e) override {
    log("room event " + n(e) + " disabled " + n(script::play_state.disabled_user_interface));
    if (on_room_event) on_room_event(e);
  }
  void run_region_interaction(int r, int e) override { log("region " + n(r) + " event " + n(e)); }
  const char* interaction_target_format() override { return target_format; }
  int interaction_target_id() override { return target_id; }
  using core::FrameEnv::set_interaction_target;
  void set_interaction_target(const char* f, int id) override {
    // Only the pointer is kept, so the text must outlive its use here; string literals do.
    target_format = f;
    target_id = id;
  }
  ScriptKind script_kind(const void* instance) override {
    // Instances are told apart by address. The two int members lend their addresses and their
    // values play no part; any other pointer, null included, counts as kOther.
    return instance == &global_instance ? ScriptKind::kGlobal : instance == &room_instance ? ScriptKind::kRoom : ScriptKind::kOther;
  }
  ScriptKind running_script_kind() override { return running; }
  void set_script_debug_hook(bool on) override { log(on ? "debug hook on" : "debug hook off"); }

  void update_gui_disabled_state() override { log("update_gui_disabled_state"); }
  int animating_button_count() override { return static_cast<int>(button_ends.size()); }
  // Counts the entry down and reports the end when it reaches zero: an entry of 2 gives false,
  // then true. The index is not checked, so it must be below animating_button_count().
  bool advance_button_animation(int i) override {
    log("advance_button " + n(i));
    return --button_ends[i] <= 0;
  }
  // Erasing moves the later entries down by one, so index i then names the button that followed
  // the removed one. A caller that steps on to i + 1 would pass over it.
  void remove_button_animation(int i) override {
    log("remove_button " + n(i));
    button_ends.erase(button_ends.begin() + i);
  }
  void process_interface(int g, int c) override { log("process_interface " + n(g) + " " + n(c)); }
  int popup_gui() override { return popup; }
  void set_cursor_mode(int m) override { log("set_cursor_mode " + n(m)); }
  void set_mouse_cursor(int c) override { log("set_mouse_cursor " + n(c)); }
  void set_default_cursor() override { log("set_default_cursor"); }
  bool showing_mode_cursor() override { return mode_cursor; }

  // With record_input off, the base class's step runs and no "handle_frame_input" entry is
  // written, so tests of real key handling look for its effects instead.
  void handle_frame_input() override {
    if (!record_input) return core::FrameEnv::handle_frame_input();
    log("handle_frame_input");
  }
  void start_replay_recording() override { log("start_replay_recording"); }

  void collect_room_sprites() override { log("collect_room_sprites"); }
  void draw_things() override { log("draw_things"); }
  void present_frame() override { log("present_frame"); }
  int colour_depth() override { return depth; }
  void apply_game_palette() override { log("apply_game_palette"); }
  void fade_in_screen(int speed) override { log("fade_in_screen " + n(speed)); }
  void run_transition_in(int e) override { log("transition_in " + n(e)); }
  int text_overlay_count() override { return overlays; }

  void poll_playing_clips() override { log("poll_playing_clips"); }
  void poll_sound_channels() override { log("poll_sound_channels"); }
  void update_sound_and_music() override { log("update_sound_and_music"); }
  void update_ambient_volume() override { log("update_ambient_volume"); }
  void play_new_music(int m) override { log("play_new_music " + n(m)); }
  void update_music_volume() override { log("update_music_volume"); }

  int global_instance = 0, room_instance = 0;
};

// An unthrottled clock whose waits show up in the environment's record.
class RecordingClock : public platform::UnthrottledFrameClock {
 public:
  // The environment is held by reference and must outlive the clock.
  explicit RecordingClock(RecordingEnv& env) : env_(env) {}
  // The base call is kept so that the clock still does its own part of the pass after the entry is
  // logged.
  void idle() override {
    env_.log("idle");
    platform::UnthrottledFrameClock::idle();
  }

 private:
  RecordingEnv& env_;
};

// The game state fields that the frame, the waits, the events and the
// per-frame input use, at their values of a game's start.
inline void put_frame_start_values() {
  // play_state is one global shared by the tests, so a field that a test changes and this function
  // leaves out would carry over into the next test.
  script::PlayState& p = script::play_state;
  p.disabled_user_interface = p.debug_mode = p.no_hicolour_fade_in = p.cutscene_skip_mode = 0;
  p.skipping_cutscene = p.bg_frame_speed = p.region_under_player = p.screen_faded_out = 0;
  p.bg_frame = p.bg_frame_delay = p.fade_effect = p.bg_frame_locked = p.room_changes = p.shake_frames_left = 0;
  // These start at -1 and not 0, since 0 can be a real value, such as character 0 for
  // skip_until_char_stops. A finished skip and a restored cursor also go back to -1.
  p.screen_tint = p.music_after_skip = p.skip_until_char_stops = p.location_under_mouse = -1;
  p.cursor_location = p.restore_cursor_mode = p.restore_cursor_image = -1;
  p.ground_level_areas_disabled = 0;
  p.wait_counter = 0;
  p.replay_hotkey = 318;
  p.skip_speech_flags = p.skip_speech_specific_key = p.inv_activated = 0;
  p.entered_edge = -1;
  p.wait_skip_type = 0;
  for (int i = 0; i < script::kGuiDrawOrderSlots; i++) p.gui_draw_order[i] = 0;
  p.recording = p.playback = p.random_seed = 0;
  p.replay_timestamp = 0;
}

class FrameTest : public ::testing::Test {
 protected:
  // Declared before `clock`, since members are built in this order and the clock takes a reference
  // to the environment.
  RecordingEnv env;
  RecordingClock clock{env};

  // The diagnostics see the fake's room and script and the frame's debug mode.
  static RecordingEnv*& current_env() {
    // The diagnostics callback is a static function with no access to the fixture, so the current
    // environment is reached through this pointer. It is returned by reference so that SetUp and
    // TearDown can assign to it.
    static RecordingEnv* e = nullptr;
    return e;
  }
  static base::DiagnosticsContext context() {
    base::DiagnosticsContext c;
    RecordingEnv* e = current_env();
    // Without a current environment the default context is returned instead of reading through
    // null.
    if (!e) return c;
    c.debug_mode = script::play_state.debug_mode != 0;
    c.room = e->room;
    static const char* const prefixes[] = {"", "G ", "R ", "? "};
    if (e->running != ScriptKind::kNone)
      std::snprintf(c.script_location, sizeof c.script_location, "%s%d", prefixes[static_cast<int>(e->running)],
                    data::current_script_line);
    return c;
  }

  void SetUp() override {
    // Makes fatal errors arrive as base::EngineExit exceptions, which fatal_of catches. It comes
    // first so that it already holds for the resets below.
    base::set_throwing_exit_handler();
    ui::reset_frame_input();
    put_frame_start_values();
    data::game_definition.reset();
    core::reset_game_frame();
    core::reset_events();
    base::clear_debug_console();
    core::set_frame_env(&env);
    // The callback installed on the next line reads this pointer, so it is set first.
    current_env() = &env;
    base::set_diagnostics_context(context);
    platform::set_frame_clock(&clock);
    platform::frame_timer_ticks = 0;
    ui::start_recording_requested = 0;
  }
  void TearDown() override {
    // The environment and the clock are members of the fixture and die with it, so the global
    // pointers to them are cleared here; left in place they would dangle into the next test.
    core::set_frame_env(nullptr);
    base::set_diagnostics_context(nullptr);
    current_env() = nullptr;
    platform::set_frame_clock(nullptr);
    core::reset_events();
    base::set_exit_handler(nullptr);
  }
  // The wait counter as the waits watch it (the record is packed).
  static const void* wait_counter_address() { return script::play_state_field<int16_t>(offsetof(script::PlayState, wait_counter)); }
  // Runs `f` and returns the message of the fatal error it ends with.
  static std::string fatal_of(const std::function<void()>& f) {
    try {
      // Only EngineExit is caught. Any other exception passes through to the test framework, and a
      // normal return yields the fixed text below, so a missing fatal error shows up as a readable
      // mismatch.
      f();
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "(no fatal error)";
  }
};

}  // namespace coretest
