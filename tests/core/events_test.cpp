// The event queue, what each event does, pause and cutscenes.
#include <algorithm>

#include "platform/keyboard.h"
#include "tests/core/frame_fake.h"

namespace coretest {
namespace {

using Calls = std::vector<std::string>;

// Works on the fake environment of FrameTest, which notes each engine call as a line of text in
// env.calls. Comparing the whole list checks both which calls an event makes and their order, so a
// test clears the list when earlier calls should not count.
class Events : public FrameTest {
 protected:
  int count(const std::string& call) { return static_cast<int>(std::count(env.calls.begin(), env.calls.end(), call)); }
};

TEST_F(Events, FourteenEventsRunAndTheFifteenthIsFatal) {
  env.player = 3;
  // Fills the queue exactly. The running number goes into each event's data, so the calls show
  // which event ran.
  for (int i = 0; i < core::kMaxQueuedEvents; i++) core::queue_event(core::kEventGuiClick, 1, i, 0);
  // The player's number is stored when the event is posted: env.player was 3 at that moment.
  EXPECT_EQ(core::event_queue[13].player_number, 3);
  EXPECT_EQ(fatal_of([] { core::queue_event(core::kEventGuiClick, 1, 14, 0); }), "too many events posted");
  core::run_queued_events();
  EXPECT_EQ(env.calls.size(), 14u);
  // Events run in the order they were posted, so the last call carries number 13.
  EXPECT_EQ(env.calls.back(), "process_interface 1 13");
  EXPECT_EQ(core::event_queue_count, 0);
}

TEST_F(Events, ARoomChangeInTheFirstEventDropsTheOthers) {
  core::queue_event(core::kEventNewRoom, 4, 0, 0);
  core::queue_event(core::kEventGuiClick, 1, 2, 0);
  core::queue_event(core::kEventRunScript, 1, core::kNoScriptArgument, 0);
  core::run_queued_events();
  // Events posted for the old room must not run in the new one. The queue is emptied and the
  // running flag cleared, so the next frame can post and run events again.
  EXPECT_EQ(env.calls, (Calls{"new_room 4"}));
  EXPECT_EQ(core::event_queue_count, 0);
  EXPECT_EQ(core::event_list_running, 0);
}

TEST_F(Events, EventsPostedWhileTheListRunsAreDropped) {
  // Runs in the middle of the list and tries both ways to add work: posting to the queue and
  // starting a second list. Neither may lead to a call.
  env.on_hotspot = [](int, int) {
    core::queue_event(core::kEventGuiClick, 9, 9, 0);
    // A list started from inside a handler does nothing.
    core::QueuedEvent e{core::kEventGuiClick, 8, 8, 0, 0};
    core::process_event_list(1, &e);
  };
  core::queue_event(core::kEventInteraction, core::kBlockHotspot, 2, 1);
  core::run_queued_events();
  // Only the hotspot's own call is noted; a call with 8 or 9 in it would mean that one of the
  // added events had run.
  EXPECT_EQ(env.calls, (Calls{"hotspot 2 event 1 target hotspot%d 2"}));
  EXPECT_EQ(core::event_queue_count, 0);
}

TEST_F(Events, ScriptFunctionsRunNowOrAreQueuedOnTheRunningScript) {
  // With no script running the function is called at once, otherwise it is queued on the running
  // script. A queued name starts with "!" when an argument goes with it. -999 is passed on as an
  // ordinary argument, while -1001 leads to a call without one.
  struct Case {
    int scripts, function, argument;
    const char* call;
  } cases[] = {
      {0, 1, core::kNoScriptArgument, "repeatedly_execute"},
      {0, 2, 65, "on_key_press 65"},
      {0, 3, 1, "on_mouse_click 1"},
      {0, 3, -999, "on_mouse_click -999"},
      {1, 2, 65, "queue_script_call !on_key_press 65"},
      {1, 1, -1001, "queue_script_call repeatedly_execute"},
  };
  for (const Case& k : cases) {
    env.calls.clear();
    env.scripts_running = k.scripts;
    // Set beforehand, so that the check below proves process_event clears it.
    data::script_error_flag = 1;
    core::process_event(core::QueuedEvent{core::kEventRunScript, k.function, k.argument, 0, 0});
    EXPECT_EQ(env.calls, (Calls{k.call}));
    EXPECT_EQ(data::script_error_flag, 0);
  }
  EXPECT_EQ(fatal_of([] { core::process_event(core::QueuedEvent{core::kEventRunScript, 4, 0, 0, 0}); }),
            "process_event: unknown script function");
}

TEST_F(Events, InteractionEventsSetAndRestoreTheirTarget) {
  // The target in force before the event. The handler sees "hotspot%d" and 5 instead, and
  // afterwards this one must be back.
  env.target_format = "object%d";
  env.target_id = 7;
  core::process_event(core::QueuedEvent{core::kEventInteraction, core::kBlockHotspot, 5, 3, 0});
  EXPECT_EQ(env.calls.back(), "hotspot 5 event 3 target hotspot%d 5");
  EXPECT_STREQ(env.target_format, "object%d");
  EXPECT_EQ(env.target_id, 7);
  int during = -1;
  // Reads the flag from inside the handler, the only time it is 1; once the event is done it is 0
  // again.
  env.on_room_event = [&](int) { during = core::in_enters_screen; };
  env.calls.clear();
  core::process_event(core::QueuedEvent{core::kEventInteraction, core::kBlockRoom, 0, core::kRoomEntersBeforeFadeIn, 0});
  // The scripts hear of the room through on_event before the room's own interaction runs.
  EXPECT_EQ(env.calls, (Calls{"on_event 2 1", "room event 5 disabled 0"}));
  EXPECT_EQ(during, 1);
  EXPECT_EQ(core::in_enters_screen, 0);
  EXPECT_EQ(fatal_of([] { core::process_event(core::QueuedEvent{core::kEventInteraction, 3, 0, 0, 0}); }),
            "process_event: RunEvBlock: unknown evb type");
  // Types 6 and 0 lie on either side of the known ones, and both end the game.
  EXPECT_EQ(fatal_of([] { core::process_event(core::QueuedEvent{6, 0, 0, 0, 0}); }), "process_event: unknown event to process");
  EXPECT_EQ(fatal_of([] { core::process_event(core::QueuedEvent{0, 0, 0, 0, 0}); }), "process_event: unknown event to process");
}

TEST_F(Events, TheTransitionInFollowsTheFadeEffect) {
  // Effect 0 fades only without a tint; with a tint of 0x10 the palette is applied directly, as
  // for effect 1. Effects 2 to 4 go to transition_in with their own number. While a cutscene is
  // being skipped nothing is drawn, yet the screen must still stop counting as faded out.
  struct Case {
    int effect, tint, skipping, depth;
    Calls calls;
  } cases[] = {
      {0, -1, 0, 16, {"fade_in_screen 5"}},   {1, -1, 0, 16, {"apply_game_palette"}},
      {0, 0x10, 0, 16, {"apply_game_palette"}}, {2, -1, 0, 16, {"transition_in 2"}},
      {3, -1, 0, 8, {"transition_in 3"}},     {4, -1, 0, 32, {"transition_in 4"}},
      {0, -1, 1, 16, {}},
  };
  for (const Case& k : cases) {
    env.calls.clear();
    script::play_state.fade_effect = k.effect;
    script::play_state.screen_tint = k.tint;
    script::play_state.skipping_cutscene = k.skipping;
    // Set again in each pass, so that every row proves the flag is cleared.
    script::play_state.screen_faded_out = 1;
    env.depth = k.depth;
    core::process_event(core::QueuedEvent{core::kEventTransitionIn, 0, 0, 0, 0});
    EXPECT_EQ(env.calls, k.calls) << k.effect;
    EXPECT_EQ(script::play_state.screen_faded_out, 0);
  }
  // The last row leaves the skip switched on, so it is reset before the crossfade is tried. Effect
  // 4 ran at 32 bits above and must be refused at 8, although effect 3 is allowed there.
  script::play_state.skipping_cutscene = 0;
  script::play_state.screen_tint = -1;
  script::play_state.fade_effect = 4;
  env.depth = 8;
  EXPECT_EQ(fatal_of([] { core::process_event(core::QueuedEvent{core::kEventTransitionIn, 0, 0, 0, 0}); }),
            "!Cannot use crossfade screen transition in 256-colour games");
}

TEST_F(Events, PauseCountsAndNeverGoesBelowZero) {
  script::play_state.debug_mode = 1;
  core::script_PauseGame();
  EXPECT_EQ(core::script_IsGamePaused(), 1);
  core::script_UnPauseGame();
  // One more than the pauses made: the level stays at 0, or a later pause would only bring it back
  // from -1 and not stop the game.
  core::script_UnPauseGame();
  EXPECT_EQ(core::pause_level, 0);
  EXPECT_EQ(core::script_IsGamePaused(), 0);
  EXPECT_STREQ(base::debug_console_lines[0].text, "Game paused");
  // The third message: the surplus call still writes its line, with the level it left unchanged.
  EXPECT_STREQ(base::debug_console_lines[2].text, "Game UnPaused, pause level now 0");
}

TEST_F(Events, EndCutsceneTellsWhetherItWasSkipped) {
  core::script_StartCutscene(1);
  EXPECT_EQ(script::play_state.cutscene_skip_mode, 1);
  // The cutscene ran to its end without a skip, so the answer is 0.
  EXPECT_EQ(core::script_EndCutscene(), 0);
  core::script_StartCutscene(4);
  script::play_state.skipping_cutscene = 1;  // the player pressed a key
  // Leaves only the calls made by ending the skipped cutscene, which bring the palette and the
  // music volume up to date.
  env.calls.clear();
  EXPECT_EQ(core::script_EndCutscene(), 1);
  EXPECT_EQ(script::play_state.skipping_cutscene, 0);
  EXPECT_EQ(script::play_state.cutscene_skip_mode, 0);
  EXPECT_EQ(env.calls, (Calls{"apply_game_palette", "update_music_volume"}));
}

TEST_F(Events, CutsceneMisuseIsFatal) {
  // No cutscene has been started yet, so ending one is an error.
  EXPECT_EQ(fatal_of([] { core::script_EndCutscene(); }), "!EndCutscene: not in a cutscene");
  // The values just outside the range on both sides, and a negative one.
  for (int mode : {0, 6, -1})
    EXPECT_EQ(fatal_of([=] { core::script_StartCutscene(mode); }), "!StartCutscene: invalid argument, must be 1 to 5.");
  // The highest mode allowed. The mode 2 tried next is valid too, so only the open cutscene can be
  // the reason for refusing it.
  core::script_StartCutscene(5);
  EXPECT_EQ(fatal_of([] { core::script_StartCutscene(2); }), "!StartCutscene: already in a cutscene");
}

TEST_F(Events, MusicAskedForDuringASkipStartsWhenItEnds) {
  core::script_StartCutscene(1);
  // Starting a cutscene sets this to -1, meaning that no music is waiting.
  EXPECT_EQ(script::play_state.music_after_skip, -1);
  script::play_state.skipping_cutscene = 1;
  script::play_state.music_after_skip = 12;
  env.calls.clear();
  core::script_EndCutscene();
  // The waiting music starts after the palette and before the volume update, so the update already
  // applies to the new piece.
  EXPECT_EQ(env.calls, (Calls{"apply_game_palette", "play_new_music 12", "update_music_volume"}));
}

TEST_F(Events, SkipUntilCharacterStops) {
  // Character 1 walks in the room, 2 stands, 4 is elsewhere, 7 does not exist.
  EXPECT_EQ(fatal_of([] { core::script_SkipUntilCharacterStops(7); }), "!SkipUntilCharacterStops: invalid character specified");
  // The number is checked first and the room second, so character 4, which exists, gets the other
  // message.
  EXPECT_EQ(fatal_of([] { core::script_SkipUntilCharacterStops(-1); }), "!SkipUntilCharacterStops: invalid character specified");
  EXPECT_EQ(fatal_of([] { core::script_SkipUntilCharacterStops(4); }),
            "!SkipUntilCharacterStops: specified character not in current room");
  core::script_SkipUntilCharacterStops(2);
  EXPECT_EQ(script::play_state.skipping_cutscene, 0);
  core::script_SkipUntilCharacterStops(1);
  // Skipping is 2 here and 1 after a key press, which keeps the two kinds of skip apart.
  EXPECT_EQ(script::play_state.skipping_cutscene, 2);
  EXPECT_EQ(script::play_state.skip_until_char_stops, 1);
  // StartCutscene ends it.
  core::script_StartCutscene(1);
  EXPECT_EQ(script::play_state.skipping_cutscene, 0);
  EXPECT_EQ(script::play_state.skip_until_char_stops, -1);
  // A standing character is not looked at further, even inside a cutscene.
  core::script_SkipUntilCharacterStops(2);
  EXPECT_EQ(fatal_of([] { core::script_SkipUntilCharacterStops(1); }), "!SkipUntilCharacterStops: cannot be used within a cutscene");
}

TEST_F(Events, TheFrameAnswersThePerFrameInputsQuestions) {
  // Uses the fake through the interface that the input layer knows, so these are the calls
  // ui::handle_frame_input can make.
  ui::FrameInputHost& host = env;
  host.queue_event(core::kEventGuiClick, 2, 3, 0);
  EXPECT_EQ(host.event_count(), 1);
  EXPECT_FALSE(host.game_paused());
  host.pause_game();
  EXPECT_TRUE(host.game_paused());
  EXPECT_FALSE(host.room_change_pending());
  // A pending room change has two signs, this variable and the environment's room state. Each is
  // tried alone, and either must be enough.
  core::frame_new_room_state = 1;
  EXPECT_TRUE(host.room_change_pending());
  core::frame_new_room_state = 0;
  env.room_state = 2;
  EXPECT_TRUE(host.room_change_pending());
  host.run_on_event(5, 2);
  EXPECT_EQ(env.calls.back(), "on_event 5 2");
}

// The input step and the frame share the game state record: a key that the
// input step reads ends the frame's wait.
TEST_F(Events, TheInputStepSeesTheFramesGameState) {
  platform::ScriptedKeySource keys;
  // The key source is a local object, so it is taken out again right after the input step.
  platform::set_key_source(&keys);
  // Drops input state left by earlier tests, so that the typed key is the only input.
  ui::reset_input_layer();
  script::play_state.wait_counter = 9;
  // Lets a key press end the wait; the counter then goes from 9 straight to -1 and does not count
  // down.
  script::play_state.wait_skip_type = 1;
  keys.type(1, 'a');
  ui::handle_frame_input(env);
  platform::set_key_source(nullptr);
  EXPECT_EQ(script::play_state.wait_counter, -1);
  // One input step moves the timestamp on by one, in the same game state record.
  EXPECT_EQ(script::play_state.replay_timestamp, 1);
}

}  // namespace
}  // namespace coretest
