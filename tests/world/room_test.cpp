/*
 * Runs real room changes on small room files and checks what they leave in the room states, the
 * player, the palette and the screen. A test writes numbered files into a temporary directory,
 * enters the first room and changes to others; a recording host stands in for the core and the
 * interface. Its call list also receives the room change's own step trace, so the order of steps
 * on both sides can be compared. Room states, characters, bitmaps and script memory are global and
 * shared, so SetUp puts them in a known state and TearDown leaves the room before it takes them
 * down.
 */
#include "script/characters.h"
#include "world/room.h"
#include "world/room_commands.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "script/script_api.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "script/script_instance.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "testkit/allegro_env.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/room_writer.h"
#include "testkit/scom_writer.h"
#include "testkit/tempdir.h"
#include "data/character.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"

namespace {

using testkit::RoomSpec;

// Records what the room change asks of the core and the interface; the steps
// it takes in the parts below (script runs, plug-in hooks, transitions,
// music) land in the same list through the room change's step trace.
class FakeHost : public world::RoomHost {
 public:
  // The room change's step trace holds a pointer to this list, so tests empty it with clear() and
  // keep the list itself.
  std::vector<std::string> calls;
  bool enters_screen = false;
  bool inventory_open = false;
  bool no_script = false;  // "-noscript"
  bool letterbox = false;  // the setup's letterbox setting

  void log(const std::string& s) { calls.push_back(s); }
  // Compares whole entries, so the text must match in every number and blank.
  bool has(const std::string& s) const {
    for (const auto& c : calls)
      if (c == s) return true;
    return false;
  }
  // Gives the first match, or -1 when there is none. As -1 is less than any real index, a test of
  // order should also make sure that the earlier entry exists.
  int index_of(const std::string& s) const {
    for (size_t i = 0; i < calls.size(); i++)
      if (calls[i] == s) return static_cast<int>(i);
    return -1;
  }

  // The empty overrides leave no entry, so no test can tell from the list whether they were
  // called.
  void begin_room_load() override {}
  void end_skip_until_character_stops() override {}
  void run_cycles_until(int kind, const void*) override { log("wait " + std::to_string(kind)); }
  int loop_counter() override { return 0; }
  bool in_enters_screen() override { return enters_screen; }
  // Writes the type and then the three data values, as in "queue 5 3 -1000 0".
  void queue_event(int type, int d1, int d2, int d3) override {
    log("queue " + std::to_string(type) + " " + std::to_string(d1) + " " + std::to_string(d2) + " " + std::to_string(d3));
  }
  void clear_event_queue() override {}
  bool no_script_option() override { return no_script; }
  void save_game_slot(int slot, const char* description) override {
    log("save " + std::to_string(slot) + " " + description);
  }
  void restore_game_palette() override { log("restore palette"); }
  bool letterbox_wanted() override { return letterbox; }
  bool inventory_window_open() override { return inventory_open; }
  void inventory_window_new_room(int room) override { log("inventory room " + std::to_string(room)); }
  void reset_mouse_bounds() override { log("mouse bounds"); }
  void screen_size_changed() override { log("screen changed"); }
  void set_cursor_mode_enabled(int mode, bool on) override {
    log("cursor " + std::to_string(mode) + (on ? " on" : " off"));
  }
  void flush_input() override { log("flush input"); }
};

class RoomChangeTest : public ::testing::Test {
 protected:
  // Members are constructed in the order they are declared, so these two exist before the
  // directory and the host below, and outlive both.
  testkit::InstalledSoundHost sound_;
  testkit::CountedRoomLoadPoll room_load_poll_;
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    data::open_archive(nullptr);
    // Entering a room writes to these states, so they must exist before any test loads one.
    // TearDown frees them last of the room's parts.
    world::allocate_room_states();
    world::displayed_room = world::kNoRoomYet;
    world::current_room_state = nullptr;
    world::new_room_edge_code = 0;
    script::play_state.dialog_request_state = 0;
    script::play_state.debug_mode = 0;
    script::play_state.room_width = script::play_state.bg_frame_speed = 0;
    script::play_state.entry_x = script::play_state.entered_edge = 0;
    script::play_state.room_script_call_done = 0;
    // As at game start: every walkable area switched on.
    std::memset(script::play_state.walkable_area_enabled, 1, sizeof script::play_state.walkable_area_enabled);
    // This call needs no world:: because the argument's base class lives in that namespace. The
    // nullptr in TearDown has no class to be looked up by and needs the full name.
    set_room_host(&host);
    // Steps traced inside the room change go to the same list as the host's entries, which gives
    // one common order.
    world::set_room_step_trace(&host.calls);
    // Sprite 10 stands 12 units high; sprite 11 has no height.
    gfx::resolution_multiplier_y = 1;
    gfx::sprite_height[10] = 12;
    gfx::sprite_height[11] = 0;
    std::memset(chars, 0, sizeof chars);
    // After the memset a character would follow number 0, the player, so -1 sets it to follow
    // nobody. The other values give entries something definite to change: view 3 and the middle of
    // a 320 x 200 room.
    for (data::Character& c : chars) {
      c.following = -1;
      c.normal_view = 3;
      c.x = 160;
      c.y = 100;
    }
    // The globals point into this fixture, which goes away after the test, so TearDown sets them
    // back to null.
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = 2;
    // Depth 1 is an 8-bit game; the palette test raises it to 2 and 4 for hi-colour.
    data::game_definition.color_depth = 1;
    std::memset(data::game_definition.palette_uses, 0, sizeof data::game_definition.palette_uses);
  }
  void TearDown() override {
    // Leaving comes first, while the host, the trace, the characters and the room states it may
    // use are all still there.
    world::leave_current_room();
    // Scripts that were still busy at an earlier room change are kept on a list; this lets go of
    // those that have finished.
    world::release_retired_room_scripts();
    world::displayed_room = world::kNoRoomYet;
    world::current_room_state = nullptr;
    world::set_room_step_trace(nullptr);
    world::set_room_host(nullptr);
    end_script_run();
    script::in_rep_exec_always = 0;
    gfx::sprite_height[10] = 0;
    world::free_room_states();
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.color_depth = 0;
    std::memset(data::game_definition.palette_uses, 0, sizeof data::game_definition.palette_uses);
    base::set_exit_handler(nullptr);
  }

  // The file gets the name the loader will ask for, and the working directory is the temporary
  // one, so the room is found by number. A failed save ends this helper and marks the test as
  // failed, but the test goes on.
  void write_room(int number, const RoomSpec& spec) {
    data::DataWriter w;
    w.bytes(testkit::write_room_file(spec));
    ASSERT_TRUE(w.save(dir.file(world::room_file_name(number))));
  }
  // The message `f` ends the game with, or "" when it returns.
  static std::string fatal_of(const std::function<void()>& f) {
    // Works because the handler set in SetUp throws. Other exceptions pass through and fail the
    // test.
    try {
      f();
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "";
  }
  // Needs a room that has a script. Ask again after each room change, as the new room brings an
  // instance with data of its own.
  uint8_t* script_data() { return script::script_memory().host(script::room_script_instance->global_data); }
  // A script run in progress: one level on the run stack, whose requests the
  // room commands write.
  static script::ExecutingScript& start_script_run() {
    // These globals belong together: the level, the number of levels, the current one and the
    // nesting count. Setting just some of them would describe a run that is half there.
    script::executing_scripts[0].init();
    script::executing_script_count = 1;
    script::current_executing_script = &script::executing_scripts[0];
    script::in_script_count = 1;
    return script::executing_scripts[0];
  }
  // With no run in progress a room request is carried out at once instead of being noted in the
  // run.
  static void end_script_run() {
    script::executing_script_count = 0;
    script::current_executing_script = nullptr;
    script::in_script_count = 0;
  }

  testkit::TempDir dir;
  // Declared after dir because it is built from its path; it is also destroyed before dir.
  testkit::ScopedChdir cd{dir.path()};
  FakeHost host;
  data::Character chars[2];
};

// Two objects (the first with a 12-unit sprite), a local variable, a hotspot
// event, room events, a script with 8 bytes of data.
RoomSpec room_with_things(int script_data_size = 8) {
  // The size of the script data is a parameter so that a test can write the same room again with
  // another size.
  RoomSpec s = testkit::minimal_room(22);
  for (int i = 0; i < 2; i++) {
    testkit::RoomObjectSpec o;
    o.sprite = static_cast<int16_t>(10 + i);
    o.x = static_cast<int16_t>(30 + i);
    o.y = 100;
    // The first object has no baseline of its own, written as -1, and the second has 150; both
    // must come through to the room state unchanged.
    o.baseline = i == 0 ? -1 : 150;
    s.objects.push_back(o);
  }
  data::InteractionVariable v{};
  std::strcpy(v.name, "count");
  v.value = 1;
  s.local_variables = {v};
  // Hotspot 0 stays empty. Hotspot 1 has one event with a command list, which makes its first
  // event the one with commands.
  s.hotspots.resize(2);
  s.hotspots[1].interaction.event_types = {1};
  s.hotspots[1].interaction.responses = {testkit::command_list({1})};
  // One response for each of the eight event types, all without commands. Event 8 is the one
  // traced when the player leaves the room.
  s.room_interaction.event_types = {1, 2, 3, 4, 5, 6, 7, 8};
  s.room_interaction.responses.resize(8);
  s.walkbehind_baselines = {0, 120};
  testkit::ScomImage scom;
  // The data starts as zeros, so any other value found there later was written by a test.
  scom.global_data = std::vector<uint8_t>(static_cast<size_t>(script_data_size), 0);
  s.compiled_script = testkit::write_compiled_script(scom);
  return s;
}

// Object 0 is written at y 100 with sprite 10, 12 high, and stands at 112 in the state. Object 1
// has a sprite without height and stays at 100.
TEST_F(RoomChangeTest, FirstVisitFillsTheStateFromTheRoomFile) {
  write_room(1, room_with_things());
  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(world::displayed_room, 1);
  EXPECT_EQ(world::new_room_state, world::kRoomEnteredFirstTime);
  EXPECT_EQ(world::current_room_state, &world::room_states[1]);
  EXPECT_EQ(world::current_room_objects, world::room_states[1].objects);
  EXPECT_EQ(world::room_states[1].visited, 1);
  EXPECT_EQ(world::room_states[1].object_count, 2);
  const world::RoomObject& o = world::current_room_objects[0];
  EXPECT_EQ(o.x, 30);
  EXPECT_EQ(o.y, 112);  // the top edge plus the sprite's height
  EXPECT_EQ(o.sprite, 10);
  EXPECT_EQ(o.view, -1);
  EXPECT_EQ(o.moving, -1);
  EXPECT_EQ(o.baseline, -1);
  EXPECT_EQ(world::current_room_objects[1].baseline, 150);
  EXPECT_EQ(world::current_room_objects[1].y, 100);
  EXPECT_EQ(world::room_states[1].walkbehind_baselines[1], 120);
  // The file describes just two hotspots, yet the high numbers are switched on too: a first visit
  // enables the whole table.
  EXPECT_EQ(world::room_states[1].hotspot_enabled[19], 1);
  EXPECT_EQ(world::room_states[1].region_enabled[15], 1);
  // The state keeps a yes or no for each event: the first has a command list, the second has none.
  EXPECT_EQ(world::room_states[1].hotspot_interactions[1].has_commands[0], 1u);
  EXPECT_EQ(world::room_states[1].hotspot_interactions[1].has_commands[1], 0u);
  EXPECT_NE(script::room_script_instance, nullptr);
  EXPECT_NE(script::room_script_fork, nullptr);
  EXPECT_EQ(script::player_character->room, 1);
  EXPECT_EQ(script::player_character->view, 3);
  EXPECT_EQ(script::play_state.room_width, 320);
  EXPECT_EQ(script::play_state.bg_frame_speed, 5);
  ASSERT_NE(world::walkable_mask_saved, nullptr);
  EXPECT_EQ(getpixel(world::walkable_mask_saved, 3, 3), 1);
  EXPECT_TRUE(host.has("cursor 0 on"));
  // Plug-in steps are traced with the hook's number and a room number: 256 comes with the room
  // entered, 128 with the one left.
  EXPECT_TRUE(host.has("plugin 256 1"));
  EXPECT_EQ(world::HasPlayerBeenInRoom(1), 1);
  EXPECT_EQ(world::HasPlayerBeenInRoom(2), 0);
}

// Music goes on playing while a room is entered: the room file's reading
// polls the sound through the installed poll as it does on its own, and the
// entry polls the sound channels after the file is read, after the
// backgrounds are made ready and once the room is set up.
TEST_F(RoomChangeTest, TheSoundIsPolledWhileTheRoomIsLoadedAndEntered) {
  write_room(1, testkit::minimal_room(22));
  // Reading the file once on its own tells how many polls a reading makes. The counter goes on
  // from there, so entering the same room has to double it.
  data::load_room(world::room_file_name(1).c_str(), data::current_room);
  const int file_polls = room_load_poll_.count();
  // Without this check a loader that never polls would pass, since twice zero is zero.
  ASSERT_GT(file_polls, 0);

  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(room_load_poll_.count(), 2 * file_polls);
  // One check for each of the three polls of the entry itself; the direct reading above adds none.
  EXPECT_EQ(sound_.host.close_checks, 3);
}

TEST_F(RoomChangeTest, ReturnVisitRestoresWhatWasLeft) {
  write_room(1, room_with_things());
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  // Changes one thing of each kind the room keeps: object fields, enabled flags, run counters, a
  // local variable and script data. Each new value differs from what the file or a first visit
  // gives, so finding it again proves that it was restored.
  world::current_room_objects[0].x = 77;
  world::current_room_objects[1].on = 0;
  world::current_room_state->hotspot_enabled[1] = 0;
  world::current_room_state->region_enabled[2] = 0;
  data::current_room.hotspot_interactions[1]->times_run[0] = 5;
  data::current_room.room_interaction->times_run[3] = 2;
  data::current_room.local_variables[0].value = 42;
  int32_t value = 0x12345678;
  std::memcpy(script_data(), &value, 4);

  world::change_room(2, script::player_character);
  EXPECT_EQ(world::displayed_room, 2);
  // Leaving has copied the script's 8 bytes and the variable into the stored state, where they
  // wait for the next visit.
  EXPECT_EQ(world::room_states[1].script_data_size, 8);
  EXPECT_EQ(world::room_states[1].has_script_data, 1u);
  EXPECT_EQ(world::room_states[1].interaction_variable_values[0], 42);

  world::change_room(1, script::player_character);
  EXPECT_EQ(world::new_room_state, world::kRoomEntered);
  EXPECT_EQ(world::current_room_objects[0].x, 77);
  EXPECT_EQ(world::current_room_objects[1].on, 0);
  EXPECT_EQ(world::current_room_state->hotspot_enabled[1], 0);
  EXPECT_EQ(world::current_room_state->region_enabled[2], 0);
  EXPECT_EQ(data::current_room.hotspot_interactions[1]->times_run[0], 5);
  EXPECT_EQ(data::current_room.room_interaction->times_run[3], 2);
  EXPECT_EQ(data::current_room.local_variables[0].value, 42);
  int32_t back = 0;
  // The pointer is fetched again because the second visit has a new script instance.
  std::memcpy(&back, script_data(), 4);
  EXPECT_EQ(back, 0x12345678);
  // The last room left was 2, although the player has been in room 1 before.
  EXPECT_EQ(script::player_character->prev_room, 2);
}

TEST_F(RoomChangeTest, ChangeRoomOrder) {
  write_room(1, room_with_things());
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  // Drops the entries of the first entry, so the first match of each step belongs to the change to
  // room 2.
  host.calls.clear();
  world::change_room(2, script::player_character);
  int leaves = host.index_of("room event 8");
  int on_event = host.index_of("on_event 1 1");
  int plugin = host.index_of("plugin 128 1");
  int transition = host.index_of("exit transition");
  int abort = host.index_of("abort scripts");
  int entered = host.index_of("plugin 256 2");
  // Only the first index needs this check: each later one must be greater than the one before it,
  // so a missing step with -1 fails by itself.
  ASSERT_GE(leaves, 0);
  EXPECT_LT(leaves, on_event);
  EXPECT_LT(on_event, plugin);
  EXPECT_LT(plugin, transition);
  EXPECT_LT(transition, abort);
  EXPECT_LT(abort, entered);
}

TEST_F(RoomChangeTest, WithoutScriptsTheRoomGetsNoScriptInstance) {
  write_room(1, room_with_things());
  // Set before the room is entered, because the option is asked for while the entry builds the
  // script instance.
  host.no_script = true;
  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(script::room_script_instance, nullptr);
  EXPECT_EQ(script::room_script_fork, nullptr);
  EXPECT_EQ(world::room_states[1].visited, 1);
}

// A room file whose compiled script cannot be read loads; entering the room
// then fails to build the script instance. A room without a script block gets
// no instance and no error; "-noscript" skips the unreadable one.
TEST_F(RoomChangeTest, UnreadableRoomScriptFailsWhenTheInstanceIsBuilt) {
  RoomSpec bad = room_with_things();
  bad.compiled_script = {'S', 'C', 'O', 'X'};
  write_room(1, bad);
  RoomSpec none = room_with_things();
  none.compiled_script.clear();
  write_room(2, none);
  // The file itself loads; the end comes later, when an instance is asked for without a script to
  // make it from.
  EXPECT_EQ(fatal_of([] { world::load_and_enter_room(1, script::player_character); }),
            "Unable to create local script: Runtime error: null pointer passed");
  EXPECT_EQ(script::room_script_instance, nullptr);
  // An empty message means that the entry returned normally.
  EXPECT_EQ(fatal_of([] { world::load_and_enter_room(2, script::player_character); }), "");
  EXPECT_EQ(script::room_script_instance, nullptr);
  world::leave_current_room();
  host.no_script = true;
  // The same unreadable room as at the start now enters, because no instance is asked for.
  EXPECT_EQ(fatal_of([] { world::load_and_enter_room(1, script::player_character); }), "");
  EXPECT_EQ(script::room_script_instance, nullptr);
}

// Room 300 lies outside the table of kept states and uses the one spare state. The changed x of 5
// is lost on the way back in and the file's 30 returns; the visit query also answers 0.
TEST_F(RoomChangeTest, HighRoomNumbersAreAlwaysAFirstVisit) {
  write_room(300, room_with_things());
  world::load_and_enter_room(300, script::player_character);
  EXPECT_EQ(world::current_room_state, &world::spare_room_state);
  world::current_room_objects[0].x = 5;
  world::change_room(300, script::player_character);
  EXPECT_EQ(world::new_room_state, world::kRoomEnteredFirstTime);
  EXPECT_EQ(world::current_room_objects[0].x, 30);
  EXPECT_EQ(world::HasPlayerBeenInRoom(300), 0);
}

TEST_F(RoomChangeTest, RoomZeroIsTheIntro) {
  EXPECT_EQ(world::room_file_name(0), "intro.zol");
  EXPECT_EQ(world::room_file_name(12), "room12.zol");
  write_room(0, testkit::minimal_room(22));
  world::load_and_enter_room(0, script::player_character);
  EXPECT_EQ(world::displayed_room, 0);
  EXPECT_EQ(world::current_room_state, &world::room_states[0]);
}

// Goes through the answers NewRoom can give, from a script run, from within other activities and
// with nothing running. Each block switches its condition off again so that the next one is met
// alone.
TEST_F(RoomChangeTest, NewRoomRequests) {
  write_room(1, testkit::minimal_room(22));
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);

  script::ExecutingScript& run = start_script_run();
  world::NewRoom(2);
  // During a script run the request is just written down in the run; the displayed room stays.
  EXPECT_EQ(run.new_room, 2);
  EXPECT_EQ(world::displayed_room, 1);
  // The run still holds the request for room 2, so a second one ends the game.
  EXPECT_EQ(fatal_of([] { world::NewRoom(2); }), "!NewRoom: requested 2 room changes within one script");

  script::in_rep_exec_always = 1;
  EXPECT_EQ(fatal_of([] { world::NewRoom(3); }), "!This command cannot be used within repeatedly_execute_always");
  script::in_rep_exec_always = 0;

  // The run still holds room 2, yet this call does not end the game: the case of a room still
  // being entered is decided before the request in the run is looked at.
  host.enters_screen = true;
  world::NewRoom(3);
  EXPECT_TRUE(host.has("queue 5 3 -1000 0"));
  host.enters_screen = false;

  // Here too the run's earlier request does not matter; the room number goes to the inventory
  // window.
  host.inventory_open = true;
  world::NewRoom(4);
  EXPECT_TRUE(host.has("inventory room 4"));
  host.inventory_open = false;

  script::play_state.dialog_request_state = 1;
  world::NewRoom(5);
  // The request is kept as 100 plus the room number, so room 5 gives 105. The state is then no
  // longer 1, and a second request ends the game.
  EXPECT_EQ(script::play_state.dialog_request_state, 105);
  EXPECT_EQ(fatal_of([] { world::NewRoom(5); }), "!NewRoom: two NewRoom/RunDialog/StopDialog requests within dialog");
  script::play_state.dialog_request_state = 0;

  end_script_run();
  // With no run, dialog or window in the way, the room has changed by the time the call returns.
  world::NewRoom(2);
  EXPECT_EQ(world::displayed_room, 2);
}

TEST_F(RoomChangeTest, NewRoomExPlacesThePlayer) {
  write_room(1, testkit::minimal_room(22));
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  // A waiting edge code that would put the player at the bottom edge. The given point wins, and -1
  // as entered edge says that no edge was used.
  world::new_room_edge_code = 3050;
  world::NewRoomEx(2, 33, 144);
  EXPECT_EQ(script::player_character->x, 33);
  EXPECT_EQ(script::player_character->y, 144);
  EXPECT_EQ(script::play_state.entry_x, 33);
  EXPECT_EQ(script::play_state.entered_edge, -1);
}

// The thousands of a code name the edge, 1 left, 2 right, 3 bottom and 4 top; the rest is the
// position along it. The expected edge numbers are those less one.
struct EdgeCase {
  int code;
  int x, y, loop, edge;
};

// The player is put one unit inside the edge. Code 3100 gives x 100 and y 199 - 1 = 198; code 2060
// gives x 317 - 1 = 316 and y 60. A position of 0 means the middle, 160 or 100. Positions too near
// a corner are moved 3 inside it: 4999 gives x 317 - 3 = 314 and 2010 gives y 40 + 3 = 43.
TEST_F(RoomChangeTest, EdgeCodesPlaceThePlayer) {
  RoomSpec s = testkit::minimal_room(22);  // edges: left 0, right 317, top 40, bottom 199
  write_room(1, s);
  write_room(2, s);
  world::load_and_enter_room(1, script::player_character);
  const EdgeCase cases[] = {
      {3000, 160, 198, 3, 2},  // bottom edge, along it half the width
      {3100, 100, 198, 3, 2},
      {4000, 160, 41, 0, 3},   // top
      {4999, 314, 41, 0, 3},   // kept 3 inside the right edge
      {1050, 1, 50, 2, 0},     // left
      {2060, 316, 60, 1, 1},   // right
      {1000, 1, 100, 2, 0},    // along the edge half the height
      {2010, 316, 43, 1, 1},   // kept 3 inside the top edge
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.code);
    script::player_character->x = 160;
    script::player_character->y = 100;
    world::new_room_edge_code = c.code;
    // Goes back and forth between two equal rooms, so each case is a real change of room.
    world::change_room(world::displayed_room == 1 ? 2 : 1, script::player_character);
    EXPECT_EQ(script::player_character->x, c.x);
    EXPECT_EQ(script::player_character->y, c.y);
    EXPECT_EQ(script::player_character->loop, c.loop);
    EXPECT_EQ(script::play_state.entered_edge, c.edge);
    // The code is used up by the entry; if it stayed, the next ordinary room change would place
    // the player by it again.
    EXPECT_EQ(world::new_room_edge_code, 0);
  }
}

TEST_F(RoomChangeTest, EdgeSearchFindsTheNearestWalkablePoint) {
  RoomSpec s = testkit::minimal_room(22);
  // Nothing can be walked on except the points set below, so the player's place shows which of
  // them the search found.
  s.walkable_mask.pixels.assign(320 * 200, 0);
  // The search starts in the middle of the bottom edge, at 160, and both points are 8 away from
  // it.
  s.walkable_mask.pixels[198 * 320 + 152] = 1;  // as near as 168: the lower one wins
  s.walkable_mask.pixels[198 * 320 + 168] = 1;
  s.walkable_mask.pixels[41 * 320 + 200] = 1;  // the top edge: only further right
  write_room(1, s);
  world::new_room_edge_code = 3000;
  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(script::player_character->x, 152);
  EXPECT_EQ(script::player_character->y, 198);
  world::new_room_edge_code = 4000;
  // Entering the room that is already displayed is a full change: it is left, loaded again and the
  // code is applied.
  world::change_room(1, script::player_character);
  // The only walkable point of that row is 40 to the right of the middle, so the search must go on
  // past the near ones.
  EXPECT_EQ(script::player_character->x, 200);
  // Codes 1 to 999 place nothing.
  script::player_character->x = 7;
  world::new_room_edge_code = 500;
  world::change_room(1, script::player_character);
  EXPECT_EQ(script::player_character->x, 7);
}

TEST_F(RoomChangeTest, ResetRoomAndVisitQueries) {
  write_room(1, room_with_things());
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  world::change_room(2, script::player_character);
  // Makes sure there is stored script data to throw away; otherwise the zeros below would prove
  // nothing.
  ASSERT_EQ(world::room_states[1].script_data_size, 8);
  world::ResetRoom(1);
  EXPECT_EQ(world::room_states[1].visited, 0);
  EXPECT_EQ(world::room_states[1].script_data_size, 0);
  EXPECT_EQ(world::room_states[1].has_script_data, 0u);
  EXPECT_EQ(world::HasPlayerBeenInRoom(1), 0);
  EXPECT_EQ(world::HasBeenToRoom(2), 1);
  // This query answers 0 for numbers outside the table, while HasBeenToRoom ends the game for
  // them.
  EXPECT_EQ(world::HasPlayerBeenInRoom(-1), 0);
  EXPECT_EQ(world::HasPlayerBeenInRoom(300), 0);
  EXPECT_EQ(fatal_of([] { world::ResetRoom(2); }), "!ResetRoom: cannot reset current room");
  EXPECT_EQ(fatal_of([] { world::ResetRoom(300); }), "!ResetRoom: invalid room number");
  EXPECT_EQ(fatal_of([] { world::ResetRoom(-1); }), "!ResetRoom: invalid room number");
  EXPECT_EQ(fatal_of([] { world::HasBeenToRoom(300); }), "!HasBeenToRoom: invalid room number specified");
}

// Room 400 has no kept state, yet the message is about the current room: that check comes before
// the one on the range. Room 300 in the test above was not displayed and got the range message.
TEST_F(RoomChangeTest, ResetRoomRefusesTheDisplayedHighRoom) {
  write_room(400, testkit::minimal_room(22));
  world::load_and_enter_room(400, script::player_character);
  EXPECT_EQ(fatal_of([] { world::ResetRoom(400); }), "!ResetRoom: cannot reset current room");
}

TEST_F(RoomChangeTest, ChangedScriptDataSizeIsFatal) {
  write_room(1, room_with_things(8));
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  world::change_room(2, script::player_character);
  // Room 1 is written again while its state still holds 8 bytes of script data. The new script has
  // 12, so the stored bytes no longer fit and the entry ends the game instead of copying them.
  write_room(1, room_with_things(12));
  EXPECT_EQ(fatal_of([] { world::change_room(1, script::player_character); }), "room script data segment size has changed");
}

TEST_F(RoomChangeTest, RunningRoomScriptOutlivesTheRoomChange) {
  write_room(1, room_with_things());
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  // Kept because the global no longer points to this instance after the change: room 2 has no
  // script, so the global becomes null.
  script::ScriptInstance* old = script::room_script_instance;
  old->busy = true;  // a run of it waits below a blocking command
  world::change_room(2, script::player_character);
  EXPECT_EQ(script::room_script_instance, nullptr);
  EXPECT_EQ(world::retired_room_script_count(), 1u);
  EXPECT_EQ(old->global_data_size, 8);  // still readable
  // A release passes over an instance that is busy, so it may be called at any time; the instance
  // goes with the first release after its run has ended.
  world::release_retired_room_scripts();
  EXPECT_EQ(world::retired_room_script_count(), 1u);
  old->busy = false;
  world::release_retired_room_scripts();
  EXPECT_EQ(world::retired_room_script_count(), 0u);
}

TEST_F(RoomChangeTest, CallRoomScriptQueuesOnCall) {
  EXPECT_EQ(fatal_of([] { world::CallRoomScript(4); }), "!CallRoomScript: not inside a script???");
  script::ExecutingScript& run = start_script_run();
  // Set beforehand so that the call can be seen to put it back to 0.
  script::play_state.room_script_call_done = 1;
  world::CallRoomScript(4);
  ASSERT_EQ(run.queued_call_count, 1);
  // The call is not made here but queued in the run, with the given number as first argument and 0
  // as second.
  EXPECT_STREQ(run.queued_call_names[0], "$on_call");
  EXPECT_EQ(run.queued_call_first[0], 4);
  EXPECT_EQ(run.queued_call_second[0], 0);
  EXPECT_EQ(script::play_state.room_script_call_done, 0);
}

TEST_F(RoomChangeTest, SetRestartPointSavesSlot999) {
  EXPECT_EQ(world::SetRestartPoint(), 0);
  EXPECT_TRUE(host.has("save 999 restart game position"));
  // Without a host the command has nobody to save the game and ends it with a message of its own.
  world::set_room_host(nullptr);
  EXPECT_EQ(fatal_of([] { world::SetRestartPoint(); }), "room change: no room host installed");
  // Puts the host back, so that TearDown leaves the room with one installed, as after the other
  // tests.
  set_room_host(&host);
}

TEST_F(RoomChangeTest, RoomOptionsOnEntry) {
  RoomSpec s = testkit::minimal_room(22);
  s.options[data::kRoomOptionStartMusic] = 4;
  s.options[data::kRoomOptionPlayerHidden] = 1;
  s.options[data::kRoomOptionPlayerView] = 6;
  write_room(1, s);
  // Shown beforehand, so the 0 below comes from the room's option.
  script::player_character->on = 1;
  world::load_and_enter_room(1, script::player_character);
  EXPECT_TRUE(host.has("music 4"));
  EXPECT_TRUE(host.has("cursor 0 off"));
  EXPECT_EQ(script::player_character->on, 0);
  // The option counts views from 1 and the character from 0, so 6 becomes 5.
  EXPECT_EQ(script::player_character->view, 5);
  // A locked view stays.
  script::player_character->flags |= data::kCharacterViewLocked;
  script::player_character->view = 9;
  world::change_room(1, script::player_character);
  EXPECT_EQ(script::player_character->view, 9);
}

TEST_F(RoomChangeTest, FollowersWaitingToReappearJoinTheirLeader) {
  write_room(1, testkit::minimal_room(22));
  write_room(2, testkit::minimal_room(22));
  world::load_and_enter_room(1, script::player_character);
  // Following 0 makes the player the leader, and room -1 marks a follower that waits to reappear.
  chars[1].following = 0;
  chars[1].room = -1;
  world::change_room(1, script::player_character);  // the player's previous room is this one
  EXPECT_EQ(chars[1].room, 1);
  chars[1].room = -1;
  // The player goes on to room 2, but the follower comes back in room 1, where the leader was
  // until this change.
  world::change_room(2, script::player_character);  // the leader was elsewhere: its room
  EXPECT_EQ(chars[1].room, 1);
}

// A player who goes from room 1 to 2 and back to 1 came from 1 before this
// entry: a follower still waiting to reappear comes back in room 1 with it.
TEST_F(RoomChangeTest, AWaitingFollowerIsPlacedByThePlayersPreviousRoom) {
  write_room(1, testkit::minimal_room(22));
  write_room(2, testkit::minimal_room(22));
  chars[1].following = 0;
  world::load_and_enter_room(1, script::player_character);
  world::change_room(2, script::player_character);
  chars[1].room = -1;  // left behind, waiting to reappear
  // Before this entry the player is in room 2 and has 1 as previous room. The follower must be
  // placed by that old value, before the entry sets the previous room to 2, which the last check
  // then finds.
  world::change_room(1, script::player_character);
  EXPECT_EQ(chars[1].room, 1);
  EXPECT_EQ(chars[0].prev_room, 2);
}

TEST_F(RoomChangeTest, CommandsAreCallableByName) {
  // Both tables are global, so they are emptied before and after: no other test's names are found
  // here, and these are not left behind.
  script::clear_symbol_table();
  script::clear_native_functions();
  script::register_engine_symbols({world::room_script_commands()});
  world::room_states[7].visited = 1;
  for (const char* name : {"NewRoom", "NewRoomEx", "ResetRoom", "SetRestartPoint", "CallRoomScript"})
    EXPECT_NE(symbol_table_get_address(script::script_symbols, name), 0u) << name;
  // The symbol's address is the handle for the call, so name, table and function are tested
  // together. Room 7 was marked as visited by hand and gives 1, room 8 gives 0.
  uint32_t handle = symbol_table_get_address(script::script_symbols, "HasPlayerBeenInRoom");
  int32_t args[1] = {7};
  EXPECT_EQ(script::call_native_function(handle, 1, args, 0), 1);
  args[0] = 8;
  EXPECT_EQ(script::call_native_function(handle, 1, args, 0), 0);
  script::clear_native_functions();
  script::clear_symbol_table();
}

// 256 entries of red, green, blue and filler from a colour function.
std::vector<uint8_t> palette_bytes(const std::function<RGB(int)>& colour) {
  std::vector<uint8_t> out;
  for (int i = 0; i < PAL_SIZE; i++) {
    RGB c = colour(i);
    out.insert(out.end(), {c.r, c.g, c.b, 0});
  }
  return out;
}

// Leaves the fourth member out, as it is filler and not part of the colour.
bool same_colour(const RGB& a, const RGB& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The game keeps colours 0 to 15 and the locked colour 200 for itself; every
// other colour comes from the room. The room's first frame and its second
// frame each have a palette of their own.
TEST_F(RoomChangeTest, TheRoomSuppliesOnlyTheColoursTheGameLeavesToIt) {
  // The functions keep every part within 0 to 63, the range of Allegro's palettes, and differ from
  // each other and from the game's colour. Entry 100 is 36, 27, 7 in the room's palette and 25, 1,
  // 2 in the second frame's.
  auto room_colour = [](int i) { return RGB{static_cast<unsigned char>(i % 64), static_cast<unsigned char>(63 - i % 64), 7, 0}; };
  auto frame1_colour = [](int i) { return RGB{static_cast<unsigned char>(i / 4), 1, 2, 0}; };
  const RGB game_colour{10, 20, 30, 0};
  for (int i = 0; i < PAL_SIZE; i++)
    data::game_definition.palette_uses[i] = i < 16 ? 0 : i == 200 ? 1 : world::kPaletteFromRoom;
  // The pointer is fetched once and used after both entries, so the test also relies on the
  // palette being changed in place.
  RGB* game = gfx::game_palette();
  for (int i = 0; i < PAL_SIZE; i++) game[i] = game_colour;

  RoomSpec s = testkit::minimal_room(22);
  s.palette = palette_bytes(room_colour);
  // The background is frame 0, so the first extra frame becomes frame 1 and the room has two.
  s.extra_frames.resize(1);
  s.extra_frames[0].pixels.assign(320 * 200, 3);
  s.extra_frame_palettes = {palette_bytes(frame1_colour)};
  write_room(1, s);
  world::load_and_enter_room(1, script::player_character);
  ASSERT_EQ(data::current_room.frame_count, 2);

  // Takes entries on both sides of each border, 15 and 16 as well as 199, 200 and 201, where a
  // range that is off by one would show.
  for (int i : {0, 5, 15, 16, 17, 100, 199, 200, 201, 255}) {
    const bool from_room = data::game_definition.palette_uses[i] == world::kPaletteFromRoom;
    // The game palette takes the room's colour only where the room supplies it.
    EXPECT_TRUE(same_colour(game[i], from_room ? room_colour(i) : game_colour)) << i;
    // Each frame keeps its own colour there and takes the game's elsewhere.
    EXPECT_TRUE(same_colour(data::current_room.frame_palettes[0][i], from_room ? room_colour(i) : game_colour)) << i;
    EXPECT_TRUE(same_colour(data::current_room.frame_palettes[1][i], from_room ? frame1_colour(i) : game_colour)) << i;
  }

  // Another room's colours replace the first room's; the game's own stay.
  RoomSpec other = testkit::minimal_room(22);
  other.palette = palette_bytes([](int) { return RGB{40, 41, 42, 0}; });
  write_room(2, other);
  world::change_room(2, script::player_character);
  EXPECT_TRUE(same_colour(game[100], RGB{40, 41, 42, 0}));
  EXPECT_TRUE(same_colour(game[5], game_colour));
  EXPECT_TRUE(same_colour(game[200], game_colour));
}

// Each room entry builds the 8-bit light table again from the palette it
// brings: a room without dark regions has none, a later dark room gets one
// made from its own colours, not the first dark room's.
TEST_F(RoomChangeTest, EachRoomEntryRebuildsTheLightTable) {
  // The room supplies every colour, so each light table depends on the room's palette alone.
  for (int i = 0; i < PAL_SIZE; i++) data::game_definition.palette_uses[i] = world::kPaletteFromRoom;
  auto dark_room = [](const std::function<RGB(int)>& colour) {
    RoomSpec s = testkit::minimal_room(22);
    s.palette = palette_bytes(colour);
    s.regions.resize(2);
    // A region with light below zero is what makes a room need the table.
    s.regions[1].light = -50;
    return s;
  };
  write_room(1, dark_room([](int i) { return RGB{static_cast<unsigned char>(i / 4), static_cast<unsigned char>(i / 4),
                                                 static_cast<unsigned char>(i / 4), 0}; }));
  RoomSpec bright = testkit::minimal_room(22);
  bright.palette = palette_bytes([](int i) { return RGB{static_cast<unsigned char>(i / 4), 0, 0, 0}; });
  write_room(2, bright);
  write_room(3, dark_room([](int i) { return RGB{0, static_cast<unsigned char>(63 - i / 4), 0, 0}; }));
  // Allegro keeps the table in use in this global. It starts as null, so a table found later was
  // set by the entry.
  color_map = nullptr;

  world::load_and_enter_room(1, script::player_character);
  ASSERT_NE(color_map, nullptr);
  world::change_room(2, script::player_character);
  // The table of room 1 must not stay in use here: it belongs to other colours.
  EXPECT_EQ(color_map, nullptr);
  world::change_room(3, script::player_character);
  ASSERT_NE(color_map, nullptr);
  COLOR_MAP want;
  // Builds the expected table straight from the palette now in force, shading towards black. If
  // the entry made its table before the new palette was in place, the bytes would differ.
  create_light_table(&want, gfx::game_palette(), 0, 0, 0, nullptr);
  EXPECT_EQ(std::memcmp(color_map->data, want.data, sizeof want.data), 0);
  // A restore of the dark room builds it again as well.
  world::leave_current_room();
  // A null character is how a room is entered for a restored game.
  world::load_and_enter_room(1, nullptr);
  ASSERT_NE(color_map, nullptr);
  create_light_table(&want, gfx::game_palette(), 0, 0, 0, nullptr);
  EXPECT_EQ(std::memcmp(color_map->data, want.data, sizeof want.data), 0);
  // Later tests should not find a table of this room in Allegro's global.
  color_map = nullptr;
}

// The entry applies the game palette itself only for hi-colour games; an
// 8-bit game shows it with the transition in.
TEST_F(RoomChangeTest, OnlyHiColourGamesApplyThePaletteOnEntry) {
  write_room(1, testkit::minimal_room(22));
  // The first pass enters from the state before any room, the others from the room itself. All
  // three must read the pending input away, but just the last two apply the palette.
  for (int depth : {1, 2, 4}) {
    data::game_definition.color_depth = depth;
    host.calls.clear();
    world::change_room(1, script::player_character);
    EXPECT_EQ(host.has("restore palette"), depth > 1) << depth;
    // The pending input is read away before.
    int flush = host.index_of("flush input");
    ASSERT_GE(flush, 0) << depth;
    if (depth > 1) {
      // A missing palette entry would give -1 and fail here, so this also proves that it is there.
      EXPECT_LT(flush, host.index_of("restore palette"));
    }
  }
}

TEST_F(RoomChangeTest, EnteringNormallyPutsTheViewportAtTheTopLeft) {
  write_room(1, testkit::minimal_room(22));
  gfx::viewport_x = 40;
  gfx::viewport_y = 30;
  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(gfx::viewport_x, 0);
  EXPECT_EQ(gfx::viewport_y, 0);
  // A restored game keeps the viewport it saved.
  gfx::viewport_x = 40;
  gfx::viewport_y = 30;
  // Without a character the entry leaves the viewport as it is.
  world::load_and_enter_room(1, nullptr);
  EXPECT_EQ(gfx::viewport_x, 40);
  EXPECT_EQ(gfx::viewport_y, 30);
  // The viewport is global and SetUp does not touch it, so the test puts it back itself.
  gfx::viewport_x = gfx::viewport_y = 0;
}

// A 320 x 200 game in the letterboxed 320 x 240 mode: the display, the band
// of 200 rows at row 20 that start-up made the library's display, and the
// back buffer.
class LetterboxTest : public RoomChangeTest {
 protected:
  void SetUp() override {
    RoomChangeTest::SetUp();
    display = create_bitmap_ex(8, 320, 240);
    // The band is a part of the display and shares its pixels: 20 rows above it, 200 in it and 20
    // below make 240.
    band = create_sub_bitmap(display, 0, 20, 320, 200);
    gfx::real_screen = display;
    gfx::letterbox_screen = band;
    screen = band;
    gfx::back_buffer = create_bitmap_ex(8, 320, 200);
    // Drawing starts on the back buffer, so when a room change replaces the buffer the target has
    // to move with it.
    gfx::draw_target = gfx::back_buffer;
    gfx::set_screen_globals(320, 200, 320, 200);
    host.letterbox = true;
  }
  void TearDown() override {
    // The room is left while the bitmaps still exist. After that the globals are cleared, and then
    // the bitmaps go.
    RoomChangeTest::TearDown();
    gfx::draw_target = nullptr;
    screen = nullptr;
    gfx::real_screen = gfx::letterbox_screen = nullptr;
    // A room change may have made a new back buffer, so the one the global holds now is destroyed,
    // not the one from SetUp.
    destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = nullptr;
    // The band has to go before the display whose memory it uses.
    destroy_bitmap(band);
    destroy_bitmap(display);
    gfx::set_screen_globals(0, 0, 320, 200);
  }
  // A room `height` units high.
  void write_room_of_height(int number, int height) {
    RoomSpec s = testkit::minimal_room(22);
    s.height = static_cast<int16_t>(height);
    // All five images must agree with the room's height, as the masks are read by room position.
    for (testkit::RoomImageSpec* image : {&s.background, &s.walkable_mask, &s.walkbehind_mask, &s.hotspot_mask, &s.region_mask})
      image->height = height;
    s.background.pixels.assign(static_cast<size_t>(320 * height), 1);
    s.walkable_mask.pixels.assign(static_cast<size_t>(320 * height), 1);
    write_room(number, s);
  }
  BITMAP* display = nullptr;
  BITMAP* band = nullptr;
};

TEST_F(LetterboxTest, ATallRoomGetsTheWholeDisplayALowOneTheBand) {
  write_room_of_height(1, 240);
  write_room_of_height(2, 200);
  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(screen, display);
  EXPECT_EQ(gfx::screen_height, 240);
  EXPECT_EQ(gfx::gfx_screen_height, 240);
  ASSERT_NE(gfx::back_buffer, nullptr);
  EXPECT_EQ(gfx::back_buffer->w, 320);
  EXPECT_EQ(gfx::back_buffer->h, 240);
  EXPECT_EQ(gfx::draw_target, gfx::back_buffer);  // it was on the back buffer
  // The game is told the new height of 240, and this comes after the screen has changed and before
  // the mouse bounds are set again.
  EXPECT_TRUE(host.has("game height 240"));
  EXPECT_LT(host.index_of("screen changed"), host.index_of("game height 240"));
  EXPECT_LT(host.index_of("game height 240"), host.index_of("mouse bounds"));

  // Paints the bars and the band alike, since the band shares these pixels; whatever is 0 after
  // the change was blackened by it.
  clear_to_color(display, 5);
  host.calls.clear();
  world::change_room(2, script::player_character);
  EXPECT_EQ(screen, band);
  EXPECT_EQ(gfx::screen_height, 200);
  EXPECT_EQ(gfx::gfx_screen_height, 200);
  EXPECT_EQ(gfx::back_buffer->h, 200);
  EXPECT_TRUE(host.has("screen changed"));
  EXPECT_TRUE(host.has("game height 200"));
  // The bars above and below the band are black; the band is left alone.
  for (int y : {0, 19, 220, 239}) EXPECT_EQ(getpixel(display, 0, y), 0) << y;
  for (int y : {20, 120, 219}) EXPECT_EQ(getpixel(display, 319, y), 5) << y;

  // A draw target on the display follows it to the new one.
  BITMAP* same_buffer = gfx::back_buffer;
  // The other place drawing can be aimed at is the screen itself, which is the band at this
  // moment.
  gfx::draw_target = screen;
  world::change_room(1, script::player_character);
  EXPECT_EQ(gfx::draw_target, display);
  EXPECT_NE(gfx::back_buffer, same_buffer);
  // Back to the state the other tests end in, with the target on the new back buffer.
  gfx::draw_target = gfx::back_buffer;
}

// The same tall room as above, but the screen, its height and even the back buffer's pointer stay,
// and the game is told 200.
TEST_F(LetterboxTest, WithoutTheSettingNothingMoves) {
  host.letterbox = false;
  write_room_of_height(1, 240);
  BITMAP* buffer = gfx::back_buffer;
  world::load_and_enter_room(1, script::player_character);
  EXPECT_EQ(screen, band);
  EXPECT_EQ(gfx::screen_height, 200);
  EXPECT_EQ(gfx::back_buffer, buffer);
  EXPECT_FALSE(host.has("screen changed"));
  EXPECT_TRUE(host.has("game height 200"));
}

TEST(RoomStateLayout, CountersOnlyCopies) {
  data::NewInteraction rec;
  rec.event_count = 2;
  rec.event_types[1] = 7;
  rec.times_run[1] = 3;
  // The copy keeps a yes or no in place of this pointer, so the state never owns or shares a
  // command list.
  rec.responses[1] = new data::NewInteractionCommandList();
  world::InteractionCounts copy{};
  copy_interaction_counts(copy, rec);
  EXPECT_EQ(copy.event_count, 2);
  EXPECT_EQ(copy.event_types[1], 7);
  EXPECT_EQ(copy.times_run[1], 3);
  EXPECT_EQ(copy.has_commands[1], 1u);
  EXPECT_EQ(copy.has_commands[0], 0u);
  data::NewInteraction other;
  // Entry 4 lies beyond the two events of the record, and its count is still restored: the whole
  // table is copied, not just the events in use.
  copy.times_run[4] = 9;
  restore_times_run(other, copy);
  EXPECT_EQ(other.times_run[1], 3);
  EXPECT_EQ(other.times_run[4], 9);
  // Restoring brings back counts alone; command lists come from the room file.
  EXPECT_EQ(other.responses[1], nullptr);
}

}  // namespace
