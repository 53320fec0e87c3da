// The engine's interaction command host: command lists run through the
// interpreter reach the engine commands of their names, seen by what those
// commands do to the room, the characters, the inventory and the score (and
// the room change requested from the running script).
#include "core/engine_interaction_host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/music.h"
#include "audio/sound_config.h"
#include "base/diagnostics.h"
#include "data/dialog_topic.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/interactions.h"
#include "script/interaction_events.h"
#include "script/interaction_interpreter.h"
#include "script/script_runs.h"
#include "testkit/fatal_capture.h"
#include "testkit/tempdir.h"
#include "ui/dialog_script.h"
#include "world/character_commands.h"
#include "world/characters_update.h"
#include "world/inventory.h"
#include "world/room.h"
#include "ui/cursors.h"
#include "world/world_fixture.h"

namespace {

// Runs one-command lists through the script interpreter with the engine's command host registered,
// then reads the outcome from shared state. The fixture puts a running script, level, on top of
// the world fixture, and requests for a room change, a conversation or a queued call land there to
// be read. The command tables go row by row through setup, run and check, while the other tests
// call the host or the interpreter directly. Much of the state is global, so pointers to a test's
// own objects are taken back before those objects go. g_mode backs the cursor hooks and keeps its
// value from case to case, since SetUp does not reset it.
int g_mode = 0;

// Reads to the end of the stream without checking that it opened: a missing file gives an empty
// string, which then fails the caller's comparison.
std::string read_text(const char* path) {
  std::ifstream f(path);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One interaction command of a table: what it shows, its type and literal
// arguments, what to set up before it runs and what to check after.
struct CommandCase {
  const char* what;
  int type;
  std::vector<int32_t> args;
  // May be null when the fixture's state is enough; the loops test it before the call.
  std::function<void()> setup;
  // Called without a test for empty, so each row must give one: an empty std::function would
  // throw.
  std::function<void()> check;
};

class InteractionHost : public world_test::WorldTest {
 protected:
  void SetUp() override {
    // The base goes first, because the lines below overwrite characters and room data that belong
    // to the world fixture.
    WorldTest::SetUp();
    script::set_interaction_command_host(&engine_host);
    level.init();
    // With level current and the script count at 1, the commands see a script in progress. That is
    // why the tests find new_room, dialog_topic and the queued calls in level.
    script::current_executing_script = &level;
    script::in_script_count = 1;
    script::play_state.score = 0;
    script::play_state.score_sound = 0;
    script::play_state.used_inventory_item = 0;
    script::play_state.inventory_list_count = 0;
    script::play_state.skip_until_char_stops = -1;  // as a game starts: no skip running
    data::game_definition.player_character = 0;
    data::game_definition.inventory_count = 6;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    for (data::Character& c : chars) c.idle_view = -1, c.active_inventory = -1, c.walk_speed = 3;
    // Both stand at the same known place, so expected directions can be worked out: facing (10,
    // 100) from (100, 150) is 90 to the left and 50 up, mainly left, and case 42 expects loop 1.
    chars[0].x = 100, chars[0].y = 150;
    chars[1].x = 100, chars[1].y = 150;
    // The corners are inclusive, so the whole mask becomes area 1 and no walk or object move in
    // the tables is stopped by the room.
    fill(data::current_room.walkable_mask, 0, 0, world_test::kRoomW - 1, world_test::kRoomH - 1, 1);
    world::InventoryCursorHooks hooks;
    // The two readers and the setter share g_mode, so a mode set through the hooks is read back by
    // them; the remaining hooks do nothing.
    hooks.cursor_mode = [] { return g_mode; };
    hooks.set_cursor_mode = [](int m) { g_mode = m; };
    hooks.refresh_inventory_cursor = [](int) {};
    hooks.current_cursor = [] { return g_mode; };
    hooks.show_cursor = [](int) {};
    hooks.next_cursor_mode = [] {};
    world::set_inventory_cursor_hooks(hooks);
    world::new_room_edge_code = 0;
    script::set_interaction_target("room", 0);
  }
  void TearDown() override {
    // The host and the current script point into this fixture object, so both globals are cleared
    // before it is destroyed.
    script::set_interaction_command_host(nullptr);
    script::current_executing_script = nullptr;
    script::in_script_count = 0;
    world::set_inventory_cursor_hooks({});
    world::new_room_edge_code = 0;
    WorldTest::TearDown();
  }

  // Runs one command of `type` with literal arguments.
  int run(int type, std::vector<int32_t> args) {
    data::NewInteractionCommandList list;
    list.command_count = 1;
    list.commands[0].type = type;
    // Only the value is filled in, and the argument's kind stays at its default. The index is not
    // checked against the array, so a row must not list more arguments than a command holds.
    for (size_t i = 0; i < args.size(); i++) list.commands[0].args[i].value = args[i];
    // Both start at zero on each call and are dropped afterwards, so no count carries over from
    // one command to the next.
    int32_t times_run = 0, count = 0;
    return script::run_interaction_commandlist(&list, times_run, count);
  }

  core::EngineInteractionHost engine_host;
  script::ExecutingScript level;
};

TEST_F(InteractionHost, CommandsReachTheEngineCommandsOfTheirNames) {
  using script::play_state;
  // Bound once, while the loop below sets the fixture up again for each row; chars must therefore
  // stay at the same address through SetUp.
  data::Character& c1 = chars[1];
  // View arguments count from 1 and the fields from 0, so view 2 is checked as 1, while inventory
  // items, objects and hotspots keep their number. Waits for a move are recorded as kind 2 and
  // waits for an animation as kind 7. The follow value packs two numbers: 97 | 10 << 8 is 97 +
  // 2560 = 2657.
  const std::vector<CommandCase> cases = {
      {"3 adds to the score and tells the scripts", 3, {7}, nullptr,
       [&] { EXPECT_EQ(play_state.score, 7); EXPECT_STREQ(level.queued_call_names[0], "#on_event"); }},
      {"12 asks the running script for the room, with the edge code", 12, {4, 1100}, nullptr,
       [&] { EXPECT_EQ(level.new_room, 4); EXPECT_EQ(world::new_room_edge_code, 1100); }},
      {"13 gives the player an item", 13, {2}, nullptr,
       [&] { EXPECT_EQ(chars[0].inventory[2], 1); EXPECT_EQ(play_state.inventory_list_count, 1); }},
      {"14 moves an object, waiting for the move", 14, {1, 150, 100, 3, 1}, nullptr,
       [&] { EXPECT_GT(object(1).moving, 0); EXPECT_EQ(host.wait_kinds, std::vector<int>{2}); }},
      {"15 turns an object off", 15, {2}, nullptr, [&] { EXPECT_EQ(object(2).on, 0); }},
      {"16 turns it on", 16, {2}, [&] { object(2).on = 0; }, [&] { EXPECT_EQ(object(2).on, 1); }},
      {"17 gives an object a view", 17, {1, 2}, nullptr, [&] { EXPECT_EQ(object(1).view, 1); }},
      {"18 animates an object", 18, {1, 1, 3, 0}, [&] { object(1).view = 0; },
       [&] { EXPECT_NE(object(1).cycling, 0); EXPECT_EQ(object(1).loop, 1); }},
      {"19 walks a character", 19, {1, 200, 150, 0}, nullptr, [&] { EXPECT_GT(c1.walking, 0); }},
      {"19 with a wait blocks until the walk ends", 19, {1, 200, 150, 1}, nullptr,
       [&] { EXPECT_EQ(host.wait_kinds, std::vector<int>{2}); }},
      {"24 stops a walk", 24, {1}, [&] { world::MoveCharacter(1, 200, 150); }, [&] { EXPECT_EQ(c1.walking, 0); }},
      {"25 asks for the room at a place", 25, {3, 40, 160}, nullptr,
       [&] { EXPECT_EQ(level.new_room, 3); EXPECT_EQ(chars[0].x, 40); EXPECT_EQ(chars[0].y, 160); }},
      {"27 locks a view", 27, {1, 2}, nullptr,
       [&] { EXPECT_EQ(c1.view, 1); EXPECT_TRUE(c1.flags & data::kCharacterViewLocked); }},
      {"28 releases it", 28, {1}, [] { world::SetCharacterView(1, 2); },
       [&] { EXPECT_EQ(c1.view, c1.normal_view); EXPECT_FALSE(c1.flags & data::kCharacterViewLocked); }},
      {"29 follows at the default distance and eagerness", 29, {1, 2}, nullptr,
       [&] { EXPECT_EQ(c1.following, 2); EXPECT_EQ(c1.follow_info, 97 | 10 << 8); }},
      {"30 stops following", 30, {1}, [] { world::FollowCharacter(1, 2); }, [&] { EXPECT_EQ(c1.following, -1); }},
      {"31 disables a hotspot", 31, {3}, nullptr, [&] { EXPECT_EQ(state->hotspot_enabled[3], 0); }},
      {"32 enables it", 32, {3}, [&] { state->hotspot_enabled[3] = 0; }, [&] { EXPECT_EQ(state->hotspot_enabled[3], 1); }},
      {"34 runs an animation to its end", 34, {1, 1, 0}, nullptr,
       [&] { EXPECT_EQ(host.wait_kinds, std::vector<int>{7}); EXPECT_EQ(c1.loop, 1); }},
      {"35 a quick animation in another view, then the own view again", 35, {1, 2, 0, 0}, nullptr,
       [&] {
         // The wait shows that the animation was run; the view and the lock flag show that the
         // borrowed view was given back afterwards.
         EXPECT_EQ(host.wait_kinds, std::vector<int>{7});
         EXPECT_EQ(c1.view, c1.normal_view);
         EXPECT_FALSE(c1.flags & data::kCharacterViewLocked);
       }},
      {"36 sets an idle view", 36, {1, 2, 30}, nullptr, [&] { EXPECT_EQ(c1.idle_view, 1); EXPECT_EQ(c1.idle_time, 30); }},
      {"37 disables it", 37, {1}, [] { world::SetCharacterIdle(1, 2, 30); },
       [&] { EXPECT_EQ(c1.idle_view, -1); EXPECT_EQ(c1.idle_time, 10); }},
      {"38 takes an item", 38, {2}, [] { world::AddInventory(2); },
       [&] { EXPECT_EQ(chars[0].inventory[2], 0); EXPECT_EQ(play_state.inventory_list_count, 0); }},
      {"42 faces a place", 42, {1, 10, 100}, nullptr, [&] { EXPECT_EQ(c1.loop, 1); }},
      {"44 changes the view", 44, {1, 2}, nullptr, [&] { EXPECT_EQ(c1.normal_view, 1); EXPECT_EQ(c1.view, 1); }},
  };
  for (const CommandCase& k : cases) {
    SCOPED_TRACE(k.what);
    // The test framework has already called SetUp once and will call TearDown once more at the
    // end, so tearing down first keeps the calls paired. The fixture object itself lives on, hence
    // the recorded waits are cleared by hand.
    TearDown();
    SetUp();
    host.wait_kinds.clear();
    if (k.setup) k.setup();
    const int result = run(k.type, k.args);
    // The two room changes, 12 and 25, return -1; the other rows return 0, including those that
    // wait.
    EXPECT_EQ(result, k.type == 12 || k.type == 25 ? -1 : 0);
    k.check();
  }
}

TEST_F(InteractionHost, ConditionsAskTheEngine) {
  struct Case {
    int type;
    int32_t value;
    bool holds;
  };
  world::room_state_for(4).visited = 1;
  world::room_state_for(5).visited = 0;
  ui::set_cursor_mode(0);
  const Case cases[] = {{47, 4, true}, {47, 5, false}, {46, 0, true}, {46, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.value));
    // Passes the address of a single number as the argument list, so only conditions with one
    // argument fit this table.
    EXPECT_EQ(engine_host.condition_holds(c.type, &c.value), c.holds);
  }
  // The commands' own checks end the game with their own messages.
  EXPECT_EQ(testkit::fatal_message_of([&] { run(47, {300}); }), "!HasBeenToRoom: invalid room number specified");
  EXPECT_EQ(testkit::fatal_message_of([&] { run(27, {5, 1}); }), "!SetCharacterView: invalid character specified");
  EXPECT_EQ(testkit::fatal_message_of([&] { run(13, {301}); }), "!AddInventory: invalid invnetory number");
}

// "Run script" polls the clips that play before and after its handler, and
// leaves a pending close of the window to the game frame: the command list
// goes on and the request is still there.
TEST_F(InteractionHost, RunScriptPollsTheClipsAndLeavesACloseRequestToTheFrame) {
  struct ClosingHost : audio::SoundHost {
    // Always reports a pending close and counts the questions, so a count of zero proves that
    // nobody asked.
    bool take_abort_request() override {
      asked++;
      return true;
    }
    int game_speed_fps() override { return 40; }
    int asked = 0;
  } closing;
  audio::set_sound_host(&closing);
  level.queued_call_count = 0;
  // Neither 0 nor -1, so a run that ended early could not be mistaken for one that returned.
  int result = -2;
  EXPECT_EQ(testkit::fatal_message_of([&] { result = run(script::kCommandRunScript, {0}); }), "");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(closing.asked, 0);
  EXPECT_GT(level.queued_call_count, 0) << "the handler is queued behind the running script";
  audio::set_sound_host(nullptr);
}

// The commands handed to the engine beyond the world: messages, music and
// sound, videos, conversations, GUIs. Each is seen by what its engine
// command changes (or by the message it ends the game with).
TEST_F(InteractionHost, MessagesSoundVideosConversationsAndGuisReachTheEngine) {
  using script::play_state;
  data::GUIMain guis[2] = {};
  data::guis = guis;
  data::game_definition.gui_count = 2;
  // Option arguments count from 1: option 2 of topic 1 is option_flags[1], within the three
  // options set here.
  data::dialog_topics.assign(2, data::DialogTopic{});
  data::dialog_topics[1].option_count = 3;
  audio::sound_config.no_music = true;  // PlayMusic goes no further than its queue
  testkit::TempDir dir;
  // The warning log is read by a relative name, so the working directory is moved to a temporary
  // one first.
  testkit::ScopedChdir in(dir.path());
  base::set_diagnostics_context([] {
    base::DiagnosticsContext c;
    c.debug_mode = true;
    // Gives the "(in room 1)" at the head of the expected warning.
    c.room = 1;
    return c;
  });
  base::warnings_log_fresh = 1;
  // The video row compares the whole log, so a row placed before it must not write a warning.
  const std::vector<CommandCase> cases = {
      {"5 plays music: the queue is emptied", 5, {3}, [] { play_state.music_queue_size = 2; },
       [] { EXPECT_EQ(play_state.music_queue_size, 0); }},
      {"6 stops the music: a crossfade ends", 6, {}, [] { audio::music_crossfade.crossfading = 1; },
       [] { EXPECT_EQ(audio::music_crossfade.crossfading, -1); }},
      {"7 plays a sound; sounds from 1000 are music", 7, {1003}, [] { play_state.music_queue_size = 2; },
       [] { EXPECT_EQ(play_state.music_queue_size, 0); }},
      {"8 plays a video: a missing one is warned of", 8, {4, 0}, nullptr,
       [] { EXPECT_EQ(read_text("warnings.log"), "(in room 1): FLIC animation FLIC4.FLC not found\n"); }},
      {"9 asks the running script for the conversation", 9, {1}, nullptr,
       [&] { EXPECT_EQ(level.dialog_topic, 1); }},
      {"10 switches an option on", 10, {1, 2}, nullptr,
       [] { EXPECT_EQ(data::dialog_topics[1].option_flags[1], ui::kDialogOptionOn); }},
      {"11 switches it off", 11, {1, 2}, [] { data::dialog_topics[1].option_flags[1] = ui::kDialogOptionOn; },
       [] { EXPECT_EQ(data::dialog_topics[1].option_flags[1], 0); }},
      {"39 shows a GUI", 39, {1}, [&] { guis[1].on = 0; }, [&] { EXPECT_EQ(guis[1].on, 1); }},
      {"40 hides it", 40, {1}, [&] { guis[1].on = 1; }, [&] { EXPECT_EQ(guis[1].on, 0); }},
  };
  for (const CommandCase& k : cases) {
    SCOPED_TRACE(k.what);
    // Only the script is reset between these rows. Other changes carry over, so a row that needs a
    // certain starting value sets it itself.
    level.init();
    if (k.setup) k.setup();
    EXPECT_EQ(run(k.type, k.args), 0);
    k.check();
  }
  // 4 shows a message: one the room does not have ends the game as the
  // display command does.
  EXPECT_EQ(testkit::fatal_message_of([&] { run(4, {7}); }), "!DisplayMessage: Invalid message number to display");
  // TearDown does not undo these settings; data::guis in particular points at a local array that
  // ends with this test.
  base::set_diagnostics_context(nullptr);
  audio::sound_config.no_music = false;
  audio::music_crossfade = audio::MusicCrossfade{};
  data::dialog_topics.clear();
  data::guis = nullptr;
  data::game_definition.gui_count = 0;
}

}  // namespace
