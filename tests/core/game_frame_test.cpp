// The game frame's order of steps, the blocking waits and the game speed,
// against a recording environment.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/engine_interaction_host.h"
#include "core/startup.h"
#include "data/interactions.h"
#include "platform/keyboard.h"
#include "script/interaction_interpreter.h"
#include "testkit/tempdir.h"
#include "tests/core/frame_fake.h"
#include "world/room_object.h"

namespace coretest {
namespace {

using Calls = std::vector<std::string>;

// Runs single frames against the recording environment and compares the log of calls. The expected
// lists are complete, so a step that is added, lost or moved fails a test even when the remaining
// steps are right.
class GameFrame : public FrameTest {
 protected:
  // The log is cleared before the frame and returned as a copy, so a result holds the calls of one
  // frame and stays valid while later frames overwrite env.calls.
  Calls frame() {
    env.calls.clear();
    core::game_frame();
    return env.calls;
  }
};

// The steps every frame ends with: the sound polled after the events, then
// the wait for the timer (one poll, one idle pass with an unthrottled clock).
const Calls kFrameEnd = {"poll_sound_channels", "poll_sound_channels", "idle"};
// These steps stand between the world update and the events of the frame: whatever an event
// changes is not drawn before the next frame.
const Calls kRender = {"update_sound_and_music", "collect_room_sprites", "poll_playing_clips", "draw_things",
                       "present_frame"};

// Puts the parts behind each other in the order given, so an expected frame can be written as its
// own steps around the shared kRender and kFrameEnd blocks.
Calls join(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// With no room change the input step runs before the world update, and the repeated events wait
// until the frame has been presented.
TEST_F(GameFrame, NormalFrameRunsItsStepsInOrder) {
  EXPECT_EQ(frame(), join({{"poll_playing_clips", "notify_script_alive", "update_gui_disabled_state", "rep_exec_always",
                            "handle_frame_input", "update_objects_and_characters"},
                           kRender,
                           {"repeatedly_execute", "room event 6 disabled 0", "hotspot 0 event 0 target hotspot%d 0"},
                           kFrameEnd}));
  EXPECT_EQ(core::loop_counter, 1);
  // An empty queue shows that events queued during the frame are also run in it and do not pile up
  // for the next one.
  EXPECT_EQ(core::event_queue_count, 0);
  EXPECT_EQ(base::program_pointer, 72);
}

// The entry takes two frames. The first has no rep_exec_always, no input step and no repeated
// events: it runs room event 5 with the interface disabled, before anything is drawn, and fades in
// at its end. The second is a normal frame with the events 4 and 7 put ahead of
// repeatedly_execute.
TEST_F(GameFrame, RoomEntryFrameAndTheFrameAfterIt) {
  env.room_state = 2;  // first visit
  env.hotspot = 3;
  EXPECT_EQ(frame(), join({{"poll_playing_clips", "notify_script_alive", "update_gui_disabled_state", "on_event 2 1",
                            "room event 5 disabled 1", "update_objects_and_characters"},
                           kRender,
                           {"hotspot 3 event 0 target hotspot%d 3", "fade_in_screen 5"},
                           kFrameEnd}));
  // The environment's state is back to 0, so the entry is not handled twice, while
  // frame_new_room_state still holds 2 when the next frame, the one that runs events 4 and 7,
  // begins.
  EXPECT_EQ(env.room_state, 0);
  EXPECT_EQ(core::frame_new_room_state, 2);
  // Event 5 ran with this counter at 1; it has to be back at 0 or the player would stay locked out
  // after the entry.
  EXPECT_EQ(script::play_state.disabled_user_interface, 0);
  EXPECT_EQ(std::string(env.target_format), "");  // the saved target is back
  // First-time enters and after fade-in come first in the next frame.
  EXPECT_EQ(frame(), join({{"poll_playing_clips", "notify_script_alive", "update_gui_disabled_state", "rep_exec_always",
                            "handle_frame_input", "update_objects_and_characters"},
                           kRender,
                           {"room event 4 disabled 0", "room event 7 disabled 0", "repeatedly_execute",
                            "room event 6 disabled 0", "hotspot 3 event 0 target hotspot%d 3"},
                           kFrameEnd}));
}

// State 3 brings the room in without any entry event: event 5 is missing from the first frame, and
// events 4 and 7 are missing from the second.
TEST_F(GameFrame, EntryByARestoreRunsOnlyTheTransition) {
  env.room_state = 3;
  script::play_state.fade_effect = 1;  // instant
  Calls c = frame();
  EXPECT_EQ(std::count(c.begin(), c.end(), "room event 5 disabled 1"), 0);
  // The instant effect shows up in the log as the palette being applied; the count above and this
  // find together show that the transition still happens when the event does not.
  EXPECT_NE(std::find(c.begin(), c.end(), "apply_game_palette"), c.end());
  EXPECT_EQ(std::find(c.begin(), c.end(), "handle_frame_input"), c.end());
  c = frame();
  EXPECT_EQ(std::count(c.begin(), c.end(), "room event 4 disabled 0"), 0);
  EXPECT_EQ(std::count(c.begin(), c.end(), "room event 7 disabled 0"), 0);
}

// State 1 differs from state 2 only in event 4: the second frame still runs event 7 but leaves out
// the first-time one.
TEST_F(GameFrame, AnEnteredRoomOnALaterVisitGetsNoFirstTimeEvent) {
  env.room_state = 1;
  frame();
  Calls c = frame();
  EXPECT_EQ(std::count(c.begin(), c.end(), "room event 4 disabled 0"), 0);
  EXPECT_EQ(std::count(c.begin(), c.end(), "room event 7 disabled 0"), 1);
}

// Either the pause level or the flag 0x8 is enough to hold back the world update; input, drawing,
// script events and the timer wait go on once per frame as usual.
TEST_F(GameFrame, PauseAndNoUpdateStopOnlyTheWorldUpdate) {
  struct Case {
    int pause, flags;
  } cases[] = {{1, 0}, {0, 0x8}};
  for (const Case& k : cases) {
    core::pause_level = k.pause;
    env.flags = k.flags;
    // A speed of 0 leaves no frames of delay between background changes, so each of the two cases
    // must see exactly one change.
    script::play_state.bg_frame_speed = 0;
    env.backgrounds = 2;
    Calls c = frame();
    EXPECT_EQ(std::count(c.begin(), c.end(), "update_objects_and_characters"), 0);
    for (const char* still : {"rep_exec_always", "handle_frame_input", "present_frame", "repeatedly_execute", "idle"})
      EXPECT_EQ(std::count(c.begin(), c.end(), still), 1) << still;
    // bg_frame is not reset between the cases: with two backgrounds the first case goes from 0 to
    // 1 and the second from 1 back to 0. The sum accepts either number but only one change.
    EXPECT_EQ(std::count(c.begin(), c.end(), "set_background_frame 1") + std::count(c.begin(), c.end(), "set_background_frame 0"), 1);
  }
}

// A frame skipped in a cutscene still advances the game, as loop_counter going to 1 shows; only
// the drawing, the frame rate count and the wait for the timer are left out.
TEST_F(GameFrame, SkippedFrameNeitherDrawsNorCountsNorWaits) {
  script::play_state.skipping_cutscene = 1;
  env.advance_clock = true;
  Calls c = frame();
  for (const char* absent : {"collect_room_sprites", "draw_things", "present_frame", "idle"})
    EXPECT_EQ(std::count(c.begin(), c.end(), absent), 0) << absent;
  EXPECT_EQ(core::fps_second, 0);
  EXPECT_EQ(core::loop_counter, 1);
  EXPECT_EQ(clock.idle_count, 0);
}

// The count is taken when the second changes, and the frame that notices the change is included:
// seven frames in second 500 and one in 501 give 8.
TEST_F(GameFrame, FramesPerSecondCountsWholeSeconds) {
  env.seconds = 500;
  // Starting on the same second as the environment keeps the first frame from being taken for the
  // start of a new second.
  core::fps_second = 500;
  for (int i = 0; i < 7; i++) frame();
  env.seconds = 501;
  frame();
  EXPECT_EQ(core::frames_per_second_shown, 8);
  // The mark moves to the current loop number, so the next second's count starts from 8 and not
  // from 0.
  EXPECT_EQ(core::fps_frame_mark, 8);
}

// Going from region 2 to region 5 gives three events in a fixed order: event 2 for the region
// left, event 1 for the one entered, then event 0 for standing on it.
TEST_F(GameFrame, RegionChangesRunWalksOffWalksOntoAndStandsOn) {
  script::play_state.region_under_player = 2;
  env.region = 5;
  Calls c = frame();
  Calls regions;
  for (const auto& s : c)
    if (s.rfind("region", 0) == 0) regions.push_back(s);
  EXPECT_EQ(regions, (Calls{"region 2 event 2", "region 5 event 1", "region 5 event 0"}));
  // This switch silences the hotspot under the player as well as the regions, which is why the
  // count below looks for both prefixes.
  script::play_state.ground_level_areas_disabled = 1;
  c = frame();
  EXPECT_EQ(std::count_if(c.begin(), c.end(), [](const std::string& s) { return s.rfind("hotspot", 0) == 0 || s.rfind("region", 0) == 0; }), 0);
}

// The entry event must not wait for the next frame when a ground event changes the room: it comes
// later in the same frame, and the input step is then left out.
TEST_F(GameFrame, ARoomChangeByTheGroundEventsRunsTheEntryEventAtOnce) {
  // Walking onto region 1 loads a room (first visit).
  class RoomLoadingEnv : public RecordingEnv {
   public:
    void run_region_interaction(int r, int e) override {
      // The call is recorded before the room change is faked, so the log keeps the region event
      // ahead of everything the change causes.
      RecordingEnv::run_region_interaction(r, e);
      // Only event 1 changes the room. Event 0 for the same region would otherwise count as a
      // second change.
      if (e == 1) {
        room_state = 2;
        script::play_state.room_changes++;
      }
    }
  } loading;
  loading.region = 1;
  // The fixture's own env is replaced here and records nothing, so the calls are read from
  // loading.calls and the frame is run directly instead of through frame().
  core::set_frame_env(&loading);
  core::game_frame();
  Calls& c = loading.calls;
  auto onto = std::find(c.begin(), c.end(), "region 1 event 1");
  auto entry = std::find(c.begin(), c.end(), "room event 5 disabled 1");
  // Both entries must exist before their positions are compared: a missing one would be the end
  // iterator, which sorts behind every real entry and could make the order look right.
  ASSERT_NE(onto, c.end());
  ASSERT_NE(entry, c.end());
  EXPECT_LT(onto, entry);
  EXPECT_EQ(std::find(c.begin(), c.end(), "handle_frame_input"), c.end());
}

// The text passed to the exit is just the marker "||exit!", without a message for the player, and
// the environment is told of the exit.
TEST_F(GameFrame, AbortRequestEndsSilently) {
  env.abort_request = true;
  EXPECT_EQ(fatal_of([] { core::game_frame(); }), "||exit!");
  EXPECT_TRUE(env.exited);
}

TEST_F(GameFrame, TheDefaultEnvironmentTakesStartUpsWindowCloseRequest) {
  // A null environment selects the default one, which reads the request from
  // core::abort_requested. The request is used up by the frame and exited_properly is set.
  core::set_frame_env(nullptr);
  core::exited_properly = 0;
  core::abort_requested = 1;
  EXPECT_EQ(fatal_of([] { core::game_frame(); }), "||exit!");
  EXPECT_EQ(core::abort_requested.load(), 0);
  EXPECT_EQ(core::exited_properly, 1);
  // This is a global that outlives the test, so it is put back by hand.
  core::exited_properly = 0;
}

// Removing a button moves the later ones down a slot, so the same slot must be advanced again or
// the button that moved into it would miss a step. From {1, 2, 1}: slot 0 ends and is removed,
// leaving {2, 1}; slot 0 goes to 1 and stays; slot 1 ends and is removed, leaving {1}.
TEST_F(GameFrame, ButtonAnimationsThatEndAreRemovedAndTheSlotLookedAtAgain) {
  env.button_ends = {1, 2, 1};
  Calls c = frame();
  Calls buttons;
  for (const auto& s : c)
    if (s.find("_button") != std::string::npos) buttons.push_back(s);
  EXPECT_EQ(buttons, (Calls{"advance_button 0", "remove_button 0", "advance_button 0", "advance_button 1", "remove_button 1"}));
  EXPECT_EQ(env.button_ends, std::vector<int>{1});
}

TEST_F(GameFrame, BackgroundFramesAdvanceAfterTheirDelay) {
  env.backgrounds = 3;
  script::play_state.bg_frame_speed = 1;
  std::vector<int> frames;
  for (int i = 0; i < 6; i++) {
    frame();
    frames.push_back(script::play_state.bg_frame);
  }
  // A speed of 1 keeps each background for two game frames. The delay starts used up, so the first
  // frame already changes to 1, and after 2 the number wraps to 0.
  EXPECT_EQ(frames, (std::vector<int>{1, 1, 2, 2, 0, 0}));
  script::play_state.bg_frame_locked = 1;
  // With the delay used up the next frame would change to background 1; staying at 0 is therefore
  // due to the lock alone.
  script::play_state.bg_frame_delay = 0;
  frame();
  EXPECT_EQ(script::play_state.bg_frame, 0);
  // A frame number a script wrote out of range starts over.
  script::play_state.bg_frame_locked = 0;
  script::play_state.bg_frame = -40;
  frame();
  EXPECT_EQ(script::play_state.bg_frame, 0);
  script::play_state.bg_frame = 77;
  script::play_state.bg_frame_delay = 0;
  frame();
  EXPECT_EQ(script::play_state.bg_frame, 0);
}

// Ten frames are far more than either counter needs, so the zeros below also show that the
// counters stop there and do not go negative. Two ambient volume updates in ten frames mean one in
// every five.
TEST_F(GameFrame, CountersAmbientVolumeAndReplayStart) {
  script::play_state.shake_frames_left = 2;
  script::play_state.wait_counter = 1;
  int ambient = 0;
  for (int i = 0; i < 10; i++) {
    Calls c = frame();
    ambient += static_cast<int>(std::count(c.begin(), c.end(), "update_ambient_volume"));
  }
  EXPECT_EQ(ambient, 2);
  EXPECT_EQ(script::play_state.shake_frames_left, 0);
  EXPECT_EQ(script::play_state.wait_counter, 0);
  ui::start_recording_requested = 1;
  Calls c = frame();
  EXPECT_EQ(std::count(c.begin(), c.end(), "start_replay_recording"), 1);
  // The request is cleared once it is served, or each later frame would start another recording.
  EXPECT_EQ(ui::start_recording_requested, 0);
}

// The start state of a recording is a saved game: a request made while a
// script runs, or in a frame that a blocking command runs inside another,
// waits for the next frame of the main loop with no script running.
TEST_F(GameFrame, AReplayRecordingStartsOnlyInAMainLoopFrameWithNoScript) {
  ui::start_recording_requested = 1;
  env.scripts_running = 1;
  Calls c = frame();
  EXPECT_EQ(std::count(c.begin(), c.end(), "start_replay_recording"), 0);
  // The request is kept, not dropped, while a script runs; the later frame can only start the
  // recording because of this.
  EXPECT_EQ(ui::start_recording_requested, 1);
  env.scripts_running = 0;
  // A value no count can give, so the check below fails if the update callback was never run.
  int nested = -1;
  env.on_update = [&] {
    env.on_update = nullptr;
    // The nested frame is started through core::game_frame, which leaves the log as it is.
    // Counting from this position separates its calls from those the outer frame has already made.
    const size_t before = env.calls.size();
    core::game_frame();  // a Wait run from inside this frame's update
    nested = static_cast<int>(std::count(env.calls.begin() + static_cast<long>(before), env.calls.end(), "start_replay_recording"));
  };
  c = frame();
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(std::count(c.begin(), c.end(), "start_replay_recording"), 1);
  EXPECT_EQ(ui::start_recording_requested, 0);
}

TEST_F(GameFrame, NoHicolourFadeInClearsTheFadedOutMarkWithTheFade) {
  script::play_state.no_hicolour_fade_in = 1;
  script::play_state.screen_faded_out = 1;
  frame();
  EXPECT_EQ(script::play_state.screen_faded_out, 0);
}

// Each guard is reached by undoing the condition of the one before it, since the earlier guard
// would otherwise end the run first.
TEST_F(GameFrame, FatalGuardsOfTheFrame) {
  env.rep_exec_always = 1;
  EXPECT_EQ(fatal_of([] { core::game_frame(); }), "!A blocking function was called from within repeatedly_execute_always");
  env.rep_exec_always = 0;
  env.room = -1;
  EXPECT_EQ(fatal_of([] { core::game_cycle_with_wait(); }), "!A blocking function was called before the first room has been loaded");
  env.room = 0;
  // The room shown and the first room are both 0 here, which makes the update fatal; the next test
  // does the same in room 4 and gets only a warning.
  env.first_room = 0;
  core::in_enters_screen = 1;
  EXPECT_EQ(fatal_of([] { core::game_frame(); }),
            "!A text script run in the Player Enters Screen event caused the\n"
            "screen to be updated. If you need to use Wait(), do so in After Fadein");
}

TEST_F(GameFrame, AWaitInALaterRoomsEntersScreenWarnsOnce) {
  testkit::TempDir dir;
  // The log is written to the working directory, so the test moves into its own. Declared after
  // dir, cd is destroyed first, and the directory is no longer in use when dir goes away.
  testkit::ScopedChdir cd(dir.path());
  base::warnings_log_fresh = 1;
  script::play_state.debug_mode = 1;
  env.room = 4;
  core::in_enters_screen = 1;
  frame();
  frame();
  std::ifstream f(dir.file("warnings.log"));
  std::stringstream s;
  s << f.rdbuf();
  // Two frames ran but the file holds one line: the second frame does not repeat the warning.
  EXPECT_EQ(s.str(), "(in room 4): Wait() was used in Player Enters Screen - use Enters Screen After Fadein instead\n");
}

// Command 43 of an interaction is the engine's Wait: the game runs that many
// frames before the next command.
TEST_F(GameFrame, AnInteractionsWaitCommandRunsItsFrames) {
  core::EngineInteractionHost host;
  script::set_interaction_command_host(&host);
  data::NewInteractionCommandList list;
  list.command_count = 1;
  list.commands[0].type = 43;
  // The argument is the number of frames: 3 gives three present_frame calls before
  // run_interaction_commandlist returns.
  list.commands[0].args[0].value = 3;
  int32_t times_run = 0, count = 0;
  env.calls.clear();
  EXPECT_EQ(script::run_interaction_commandlist(&list, times_run, count), 0);
  // The host is a local object, so it is uninstalled before the test can end.
  script::set_interaction_command_host(nullptr);
  EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "present_frame"), 3);
  EXPECT_EQ(script::play_state.wait_counter, 0);
}

TEST_F(GameFrame, TheDefaultInputStepQueuesAKeyThatRunsInTheSameFrame) {
  platform::ScriptedKeySource keys;
  platform::set_key_source(&keys);
  ui::reset_input_layer();
  // Lets the environment run the real input step, which reads the scripted keys, where the other
  // tests only record its call.
  env.record_input = false;
  keys.type(1, 'a');
  Calls c = frame();
  // Done before the assertions because a failed ASSERT returns at once and would leave the global
  // pointing at the local key source.
  platform::set_key_source(nullptr);
  // The typed 'a' reaches the script as 65, the code of the capital letter. The event comes after
  // present_frame because the input step only queues it.
  auto key = std::find(c.begin(), c.end(), "on_key_press 65");
  ASSERT_NE(key, c.end());
  EXPECT_LT(std::find(c.begin(), c.end(), "present_frame"), key);
}

// In debug mode the backquote key shows the debug console and hides it
// again, and Ctrl+D shows the room's information; out of debug mode both
// are keys like any other.
TEST_F(GameFrame, DebugKeysToggleTheConsoleAndShowTheRoomInformation) {
  platform::ScriptedKeySource keys;
  platform::set_key_source(&keys);
  ui::reset_input_layer();
  env.record_input = false;
  base::set_debug_console_shown(false);
  script::play_state.debug_mode = 1;
  // The first press shows the console and the second hides it. In both rounds the key is used up
  // and no on_key_press 96 reaches the scripts.
  for (bool shown : {true, false}) {
    keys.type(60, '`');
    Calls c = frame();
    EXPECT_EQ(base::debug_console_shown(), shown);
    EXPECT_EQ(std::find(c.begin(), c.end(), "on_key_press 96"), c.end());
  }
  // Character code 4 is what Ctrl+D types; the room information comes out on the error stream
  // here, hence the capture.
  keys.type(32, 4);
  testing::internal::CaptureStderr();
  Calls c = frame();
  const std::string shown = testing::internal::GetCapturedStderr();
  EXPECT_NE(shown.find("In room "), std::string::npos) << shown;
  EXPECT_NE(shown.find("CHARACTERS IN THIS ROOM:["), std::string::npos) << shown;
  EXPECT_EQ(std::find(c.begin(), c.end(), "on_key_press 4"), c.end());

  script::play_state.debug_mode = 0;
  keys.type(60, '`');
  keys.type(32, 4);
  c = frame();
  // Two frames are run for the two waiting keys, and their logs are joined so that the checks
  // below need not care which frame took which key.
  c = join({c, frame()});
  platform::set_key_source(nullptr);
  EXPECT_FALSE(base::debug_console_shown());
  EXPECT_NE(std::find(c.begin(), c.end(), "on_key_press 96"), c.end());
  EXPECT_NE(std::find(c.begin(), c.end(), "on_key_press 4"), c.end());
}

// ---- Waits.

class Waits : public FrameTest {};

// The counter goes from 1 to 0 during the frame and the condition is tested after it, so a wait of
// 1 runs one frame, not none and not two. The wait cursor is set before that frame and the default
// cursor after it.
TEST_F(Waits, WaitOneEndsAfterOneFrame) {
  script::play_state.wait_counter = 1;
  core::run_cycles_until(core::kWaitInt16AtMostZero, wait_counter_address());
  EXPECT_EQ(core::loop_counter, 1);
  EXPECT_EQ(script::play_state.disabled_user_interface, 0);
  EXPECT_EQ(core::wait_condition.kind, core::kWaitNone);
  Calls& c = env.calls;
  EXPECT_EQ(c.front(), "set_mouse_cursor 7");
  EXPECT_EQ(c.back(), "set_default_cursor");
}

// A cursor that is not the one of the current mode is left alone by an ordinary wait. A wait for a
// text overlay replaces it in any case.
TEST_F(Waits, TheWaitCursorOnlyReplacesTheModesOwnCursor) {
  env.mode_cursor = false;
  script::play_state.wait_counter = 1;
  core::run_cycles_until(core::kWaitInt16AtMostZero, wait_counter_address());
  EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "set_mouse_cursor 7"), 0);
  env.overlays = 0;
  env.calls.clear();
  // This kind asks the environment for the number of overlays and so needs no value to watch; with
  // none open it ends after its first frame.
  core::run_cycles_until(core::kWaitNoTextOverlay, nullptr);  // a text window: always the wait cursor
  EXPECT_EQ(std::count(env.calls.begin(), env.calls.end(), "set_mouse_cursor 7"), 1);
}

// A wait started inside another must put back the kind, the watched address and the restriction,
// or the outer wait would end on the wrong condition or not at all.
TEST_F(Waits, NestedWaitsRestoreTheOuterOne) {
  uint8_t outer = 1;
  int16_t inner = 1;
  std::vector<int> disabled;
  int frames = 0;
  env.on_update = [&] {
    frames++;
    disabled.push_back(script::play_state.disabled_user_interface);
    if (frames == 2) {
      core::run_cycles_until(core::kWaitInt16Zero, &inner);
      // Back in the outer wait's frame.
      EXPECT_EQ(core::wait_condition.kind, core::kWaitByteZero);
      EXPECT_EQ(core::wait_condition.watched, &outer);
      EXPECT_EQ(core::wait_condition.restriction, 3);
    }
    if (frames == 4) inner = 0;
    if (frames == 6) outer = 0;
  };
  core::run_cycles_until(core::kWaitByteZero, &outer);
  // Updates 1 and 2 belong to the outer wait. The inner one starts within update 2 and raises the
  // counter to 2 for updates 3 and 4; it ends when inner becomes 0, and updates 5 and 6 run at 1
  // again.
  EXPECT_EQ(disabled, (std::vector<int>{1, 1, 2, 2, 1, 1}));
  EXPECT_EQ(script::play_state.disabled_user_interface, 0);
  EXPECT_EQ(core::wait_condition.kind, core::kWaitNone);
}

TEST_F(Waits, EveryKindEndsOnItsOwnCondition) {
  struct Case {
    int kind;
    int width;  // bytes of the watched value
    // The first value must keep the wait going and the second must end it. They are picked at the
    // borders: 0 does not end a wait for a negative value, -1 does not end a wait for exactly
    // zero, and -3 does end one for zero or less.
    int32_t holds, ends;
  } cases[] = {
      {core::kWaitInt16AtMostZero, 2, 1, 0}, {core::kWaitByteZero, 1, 1, 0},   {core::kWaitInt16Negative, 2, 0, -1},
      {core::kWaitInt32Negative, 4, 0, -1},  {core::kWaitInt16Zero, 2, -1, 0}, {core::kWaitTextTime, 4, 5, -1},
      {core::kWaitInt16AtMostZero, 2, 7, -3},
  };
  for (const Case& k : cases) {
    // Unaligned on purpose: watched fields may sit anywhere in packed records.
    alignas(8) unsigned char record[16] = {};
    unsigned char* value = record + 1;
    // The bytes are copied because a 16 or 32 bit value may not be written through a pointer to an
    // odd address.
    auto store = [&](int32_t v) {
      if (k.width == 1) *value = static_cast<uint8_t>(v);
      if (k.width == 2) { int16_t s = static_cast<int16_t>(v); std::memcpy(value, &s, 2); }
      if (k.width == 4) std::memcpy(value, &v, 4);
    };
    store(k.holds);
    core::enter_blocking_wait(k.kind, value, 0);
    // The test drives single cycles itself instead of using run_cycles_until, so it fills in the
    // restriction; ending a wait with 0 or 2 here is fatal, as the guard test below shows.
    core::wait_condition.restriction = 3;
    EXPECT_EQ(core::game_cycle_with_wait(), 0) << k.kind;
    store(k.ends);
    // The cycle returns 0 while the wait goes on and -1 once it has ended.
    EXPECT_EQ(core::game_cycle_with_wait(), -1) << k.kind;
    EXPECT_EQ(script::play_state.disabled_user_interface, 0) << k.kind;
  }
  // A blocking object animation also ends when the object is turned off or
  // merged during it: it is no longer animated then.
  struct ObjectCase {
    const char* what;
    // In the last two cases cycling stays at 3, so the wait can only end because of the value of
    // on: 0 for turned off, 2 for merged.
    int cycling, on;
  } objects[] = {{"stopped animating", 0, 1}, {"turned off", 3, 0}, {"merged", 3, 2}};
  for (const ObjectCase& c : objects) {
    world::RoomObject o{};
    o.cycling = 3;
    o.on = 1;
    core::enter_blocking_wait(core::kWaitObjectAnimation, &o, 0);
    core::wait_condition.restriction = 3;
    EXPECT_EQ(core::game_cycle_with_wait(), 0) << c.what;
    o.cycling = static_cast<uint8_t>(c.cycling);
    o.on = static_cast<uint8_t>(c.on);
    EXPECT_EQ(core::game_cycle_with_wait(), -1) << c.what;
  }
  env.overlays = 1;
  core::enter_blocking_wait(core::kWaitNoTextOverlay, nullptr, 0);
  core::wait_condition.restriction = 3;
  EXPECT_EQ(core::game_cycle_with_wait(), 0);
  env.overlays = 0;
  EXPECT_EQ(core::game_cycle_with_wait(), -1);
}

// The watched value is already 0, so in the last two cases the wait is over after one cycle and
// the restriction is looked at on the way out.
TEST_F(Waits, FatalGuardsOfTheWaitTest) {
  int16_t zero = 0;
  struct Case {
    int kind, restriction;
    const void* watched;
    const char* message;
  } cases[] = {
      {10, 3, &zero, "loop_until: unknown until event"},
      {1, 3, &zero, "loop_until: unknown until event"},
      {core::kWaitInt16AtMostZero, 2, &zero, "err: for_script obsolete (v2.1 and earlier only)"},
      {core::kWaitInt16AtMostZero, 0, &zero, "Unknown user_disabled_for in end restrict_until"},
  };
  for (const Case& k : cases) {
    // Filled in directly, because enter_blocking_wait would not leave these restrictions in place.
    core::wait_condition = core::WaitCondition{k.kind, k.watched, k.restriction};
    EXPECT_EQ(fatal_of([] { core::game_cycle_with_wait(); }), k.message);
  }
  // A missing address is refused when the wait begins, before a cycle could read through it.
  EXPECT_EQ(fatal_of([] { core::enter_blocking_wait(core::kWaitInt16Zero, nullptr, 0); }), "loop_until: no value to watch");
}

// A blocking wait cancels the skipping, since otherwise its own frames would be skipped too; -1,
// not 0, marks that no character is being waited for.
TEST_F(Waits, ABlockingWaitEndsSkipUntilCharacterStops) {
  script::play_state.skipping_cutscene = 2;
  script::play_state.skip_until_char_stops = 1;
  script::play_state.wait_counter = 1;
  core::run_cycles_until(core::kWaitInt16AtMostZero, wait_counter_address());
  EXPECT_EQ(script::play_state.skipping_cutscene, 0);
  EXPECT_EQ(script::play_state.skip_until_char_stops, -1);
}

// The cursor was changed for location 3 and the mouse is now over 5, so the saved mode 2 and image
// 6 return. The location becomes -1, which keeps the restore from running again in the next cycle.
TEST_F(Waits, TheCursorComesBackWhenTheMouseLeavesItsLocation) {
  script::play_state.cursor_location = 3;
  script::play_state.location_under_mouse = 5;
  script::play_state.restore_cursor_mode = 2;
  script::play_state.restore_cursor_image = 6;
  script::play_state.debug_mode = 1;
  core::game_cycle_with_wait();
  EXPECT_EQ(script::play_state.cursor_location, -1);
  EXPECT_NE(std::find(env.calls.begin(), env.calls.end(), "set_cursor_mode 2"), env.calls.end());
  EXPECT_NE(std::find(env.calls.begin(), env.calls.end(), "set_mouse_cursor 6"), env.calls.end());
  EXPECT_STREQ(base::debug_console_lines[0].text, "Restore mouse to mode 2 cursor 6");
  // Not over a GUI or with a popup open.
  script::play_state.cursor_location = 3;
  env.popup = 1;
  core::game_cycle_with_wait();
  // The mouse is still over another location, so the unchanged 3 shows that the popup alone holds
  // the restore back; it is put off, not lost.
  EXPECT_EQ(script::play_state.cursor_location, 3);
}

// ---- Speed.

TEST_F(FrameTest, GameSpeedSetsThePeriodAndIsClamped) {
  struct Case {
    // The speed is held between 10 and 1000 and the period is 1000 divided by it, rounded down: 60
    // gives 16. Without the upper limit 2000 would give a period of 0, and without the lower one 0
    // would divide by zero.
    int asked, fps, period;
  } cases[] = {{40, 40, 25}, {60, 60, 16}, {1000, 1000, 1}, {2000, 1000, 1}, {10, 10, 100}, {0, 10, 100}, {-5, 10, 100}, {9, 10, 100}};
  for (const Case& k : cases) {
    core::set_game_speed(k.asked);
    EXPECT_EQ(core::game_speed_fps, k.fps) << k.asked;
    EXPECT_EQ(core::frame_period_ms, k.period) << k.asked;
    EXPECT_EQ(clock.period_ms(), k.period) << k.asked;
  }
  // The timer is installed once for each of the eight calls, even where the limited speed is the
  // same as before.
  EXPECT_EQ(clock.install_count, 8);
}

// The clock's answer to install is checked: a timer that did not start would leave the frames with
// nothing to wait for.
TEST_F(FrameTest, ASpeedWhoseTimerCannotRunIsFatal) {
  struct FailingClock : platform::UnthrottledFrameClock {
    bool install(int) override { return false; }
  } failing;
  platform::set_frame_clock(&failing);
  EXPECT_EQ(fatal_of([] { core::set_game_speed(40); }), "Unable to install the frame timer");
}

}  // namespace
}  // namespace coretest
