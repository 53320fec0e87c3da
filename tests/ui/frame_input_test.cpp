/*
 * Drives ui::handle_frame_input one frame at a time and checks what the input step asks of the
 * game. A test scripts the mouse and key devices, calls frame(), and reads what the recording host
 * gathered: queued script events, on_event calls run at once, and a text log of other requests.
 * GUIs and controls are plain records in that host, which the step reads as copies and changes
 * through setter calls. The step also works on globals such as script::play_state, the mouse state
 * and the current room, so the fixture sets them before each test and clears or restores the
 * devices, player and room after it.
 */
#include "ui/frame_input.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_runs.h"
#include "testkit/engine_stand_ins.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "world/room.h"

namespace {

using Event = std::tuple<int, int, int, int>;

struct FakeGui {
  ui::FrameGui info;
  std::vector<ui::FrameControl> controls;
  bool mouse_over = false;
};

// The game frame's side, recorded.
struct FakeHost : ui::FrameInputHost {
  // Queued events as (type, a, b, c), oldest first. In these tests type 1 is input (a is 3 for a
  // mouse click, 2 for a key), 2 is a room edge and 4 a control that was used.
  std::vector<Event> events;
  // The on_event calls the step runs at once rather than queues: 5 for a press on a GUI and 6 for
  // its release, paired with the GUI's number.
  std::vector<std::pair<int, int>> on_events;
  std::vector<std::string> log;
  std::vector<FakeGui> guis;
  bool paused = false, room_pending = false;
  int text_overlays = 0, complete_overlays = 0, popup = -1, mode = 0;
  int slot = -1;

  // Nothing here drains the queue, so the count keeps growing from frame to frame unless a test
  // clears it.
  int event_count() override { return static_cast<int>(events.size()); }
  void queue_event(int t, int a, int b, int c) override { events.emplace_back(t, a, b, c); }
  void run_on_event(int e, int d) override { on_events.emplace_back(e, d); }
  bool game_paused() override { return paused; }
  int cursor_mode() override { return mode; }
  bool room_change_pending() override { return room_pending; }
  int text_overlay_count() override { return text_overlays; }
  int complete_overlay_count() override { return complete_overlays; }
  void remove_text_overlays() override {
    log.push_back("remove overlays");
    text_overlays = 0;
  }
  int gui_count() override { return static_cast<int>(guis.size()); }
  // Returns a copy, so the step can change a GUI only through the setters below. at() throws for a
  // number outside the list, which fails a test whose input step asks for a GUI that is not there.
  ui::FrameGui gui(int g) override { return guis.at(g).info; }
  bool gui_mouse_over(int g) override { return guis.at(g).mouse_over; }
  void set_gui_on(int g, int on) override { guis.at(g).info.on = on; }
  ui::FrameControl control(int g, int c) override { return guis.at(g).controls.at(c); }
  void set_control_activated(int g, int c, int a) override { guis.at(g).controls.at(c).activated = a; }
  void gui_mouse_down(int g) override { log.push_back("down " + std::to_string(g)); }
  void gui_mouse_up(int g) override { log.push_back("up " + std::to_string(g)); }
  void text_box_key(int g, int c, int k) override {
    log.push_back("textbox " + std::to_string(k));
    // Only Enter activates the text box, so among typed keys it is the one that leads to a control
    // event.
    if (k == 13) guis.at(g).controls.at(c).activated = 1;
  }
  int all_guis_disabled() override { return 0; }
  int popup_gui() override { return popup; }
  void set_popup_gui(int g) override { popup = g; }
  void close_popup_gui(int g) override {
    log.push_back("close popup " + std::to_string(g));
    popup = -1;
  }
  void set_mouse_cursor(int c) override { log.push_back("cursor " + std::to_string(c)); }
  void pause_game() override { log.push_back("pause"); }
  void set_inventory_click(int x, int y) override { log.push_back("inv click " + std::to_string(x) + "," + std::to_string(y)); }
  int inventory_slot_under_mouse(int, int) override { return slot; }
  void set_interaction_target(int) override {}
  void run_inventory_event(int item, int e) override { log.push_back("look " + std::to_string(item) + " " + std::to_string(e)); }
  void set_active_inventory(int item) override { log.push_back("active " + std::to_string(item)); }
  void run_inventory_interaction(int item, int m) override {
    log.push_back("interact " + std::to_string(item) + " " + std::to_string(m));
  }
  void toggle_debug_console() override { log.push_back("console"); }
  void show_room_information() override { log.push_back("room info"); }
  void show_engine_information() override { log.push_back("engine info"); }
};

// The game state fields the input step uses, at their values of a game's
// start.
void put_input_start_values() {
  script::PlayState& p = script::play_state;
  p.disabled_user_interface = p.debug_mode = p.cutscene_skip_mode = p.skipping_cutscene = 0;
  // The code that keys.type(18, 0) arrives as in ReplayHotKeyAndCutsceneSkip.
  p.replay_hotkey = 318;
  p.skip_speech_flags = p.skip_speech_specific_key = p.inv_activated = p.ground_level_areas_disabled = 0;
  p.wait_counter = 0;
  p.wait_skip_type = 0;
  p.entered_edge = -1;
  // Slot 0 names GUI 0, the one GUI that add_gui makes for a host, so the tests need no sorting by
  // z-order.
  for (int i = 0; i < script::kGuiDrawOrderSlots; i++) p.gui_draw_order[i] = 0;
}

class FrameInput : public ::testing::Test {
 protected:
  testkit::NoGameEnvironment no_game;
  void SetUp() override {
    // Fatal errors arrive as base::EngineExit exceptions instead of ending the process, and tests
    // can catch them and read the message.
    base::set_throwing_exit_handler();
    ui::reset_input_layer();
    ui::set_input_environment(&no_game);
    ui::reset_frame_input();
    ui::mouse_reset_state();
    // The devices, the environment and the player are members of the fixture. The globals hold
    // pointers to them, so TearDown clears the device and player pointers before the members die.
    platform::set_mouse_device(&mouse);
    platform::set_key_source(&keys);
    ui::mouse_set_limits(0, 0, 319, 199);
    put_input_start_values();
    data::game_definition.reset();
    script::in_script_count = 0;
    base::clear_debug_console();
    // The player at (100, 100) in a room with edges 10, 300, 20 and 180.
    player = data::Character{};
    player.x = player.y = 100;
    script::player_character = &player;
    // A room has to be on show for edges to count; with -1 the edge test gets no event.
    world::displayed_room = 1;
    saved_edges = {data::current_room.left, data::current_room.right, data::current_room.top, data::current_room.bottom};
    data::current_room.left = 10;
    data::current_room.right = 300;
    data::current_room.top = 20;
    data::current_room.bottom = 180;
  }
  void TearDown() override {
    ui::reset_input_layer();
    ui::reset_frame_input();
    ui::mouse_reset_state();
    platform::set_mouse_device(nullptr);
    platform::set_key_source(nullptr);
    script::player_character = nullptr;
    world::displayed_room = -1;
    data::current_room.left = saved_edges[0];
    data::current_room.right = saved_edges[1];
    data::current_room.top = saved_edges[2];
    data::current_room.bottom = saved_edges[3];
    script::in_script_count = 0;
  }
  // The debug console's newest line.
  static std::string last_debug_line() {
    // The head is the slot after the newest line. Adding the slot count less one steps back by one
    // without going negative: with head 0 the index is the last slot.
    return base::debug_console_lines[(base::debug_console_head + base::kDebugConsoleSlots - 1) % base::kDebugConsoleSlots]
        .text;
  }
  void frame() { ui::handle_frame_input(host); }
  void at(int x, int y) {
    // The scripted device counts x in half pixels, so game x 50 is sent as 100 while y goes
    // through unchanged. The poll brings the mouse position up to date before the next frame.
    mouse.move_to(2 * x, y);
    ui::mouse_poll();
  }
  // A GUI at (0, 0) size 100x50 under the mouse, with one control.
  void add_gui(int type) {
    FakeGui g;
    g.info.on = 1;
    g.info.width = 100;
    g.info.height = 50;
    g.info.control_count = 1;
    g.controls.push_back({type, 0, 5, 5});
    // The host answers with this flag whatever position the mouse device reports, so a test that
    // needs the mouse off the GUI must clear it.
    g.mouse_over = true;
    host.guis.push_back(g);
  }
  // A press of `button` held down on GUI 0, whose control then activates.
  void press_on_gui(int button) {
    mouse.press(button);
    // press() queues a click by button number, while hold() takes a mask of the buttons now down:
    // button 1 is held as 1 << 1 = 2.
    mouse.hold(1 << button);
    frame();
    // FakeHost::gui_mouse_down only logs, so the control has to be marked as used by hand.
    host.guis[0].controls[0].activated = 1;
  }
  FakeHost host;
  platform::ScriptedMouseDevice mouse;
  platform::ScriptedKeySource keys;
  data::Character player{};
  std::array<int16_t, 4> saved_edges{};
};

TEST_F(FrameInput, ClickOutsideGuisAndKeysBecomeScriptEvents) {
  mouse.press(0);
  mouse.press(1);
  keys.type(1, 'a');
  frame();
  // Both presses fall in one frame and come out as a single click of value 3, where a left press
  // alone gives 1. The click is queued before the key, and the letter is upper-cased.
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 3, 3, 0}, {1, 2, 'A', 0}}));
  EXPECT_EQ(script::play_state.replay_timestamp, 1);
  EXPECT_EQ(base::program_pointer, 1008);
}

TEST_F(FrameInput, ExtendedKeysAndCodesAbove300) {
  keys.type(58, 0);  // F12
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 2, 434, 0}}));
  // A 0 code (a replay can hold one) reads a second key, plus 300.
  host.events.clear();
  // With playback on, the keys come from the replay buffer, so no device key is typed here. 'B' is
  // 66, which makes the event's code 366.
  script::play_state.playback = 1;
  ui::replay_buffer.words = {1, 4, 2, 5, 0, 3, 5, 'B', 9, 111};
  ui::replay_buffer.present = true;
  script::play_state.replay_timestamp = 0;
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 2, 'B' + 300, 0}}));
}

// The press runs on_event 5 at once and the release runs on_event 6. The button's own event is
// queued only on release, after which its activation is cleared so that it cannot fire twice.
TEST_F(FrameInput, GuiPressAndRelease) {
  add_gui(ui::kControlButton);
  mouse.press(0);
  mouse.hold(1);
  frame();
  EXPECT_EQ(host.on_events, (std::vector<std::pair<int, int>>{{5, 0}}));
  // Holds the button's number plus one, so that 0 can mean that no press on a GUI is under way.
  EXPECT_EQ(ui::gui_mouse_down_button, 1);
  EXPECT_TRUE(host.events.empty());
  host.guis[0].controls[0].activated = 1;  // the button went down
  frame();                                // still held: a button waits for the release
  EXPECT_TRUE(host.events.empty());
  mouse.hold(0);
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{4, 0, 0, 0}}));
  EXPECT_EQ(host.on_events.back(), (std::pair<int, int>{6, 0}));
  EXPECT_EQ(host.guis[0].controls[0].activated, 0);
  EXPECT_EQ(ui::gui_mouse_down_button, 0);
}

// The mouse is not let go here. Unlike a button, the slider gives its event on a frame where it is
// still held.
TEST_F(FrameInput, HeldSliderFiresEveryFrame) {
  add_gui(ui::kControlSlider);
  press_on_gui(0);
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{4, 0, 0, 0}}));
}

// The control is already activated when the interface goes off. The release still has to be
// reported to on_event, but the control's own event is dropped.
TEST_F(FrameInput, ReleaseWithTheInterfaceDisabledOnlyRunsOnEvent) {
  add_gui(ui::kControlButton);
  press_on_gui(0);
  script::play_state.disabled_user_interface = 1;
  mouse.hold(0);
  frame();
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(host.on_events.back(), (std::pair<int, int>{6, 0}));
}

TEST_F(FrameInput, InventoryRelease) {
  // With option20 at 0 the engine handles the click itself: a left click interacts in mode 1 or
  // makes the item active in mode 2, and a right click looks. With it at 1 the script gets click 5
  // for left or 6 for right. Slot -1 means no item under the mouse, and then nothing happens.
  struct Case {
    int button, option20, mode, slot;
    std::vector<std::string> expect_log;
    std::vector<Event> expect_events;
  } cases[] = {
      {0, 0, 1, 3, {"interact 3 1"}, {}},
      {0, 0, 2, 3, {"active 3"}, {}},
      {1, 0, 1, 3, {"look 3 0"}, {}},
      {1, 1, 1, 3, {}, {{1, 3, 6, 0}}},
      {0, 1, 1, 3, {}, {{1, 3, 5, 0}}},
      {0, 0, 1, -1, {}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    // A new host drops the last row's GUI and records; otherwise add_gui would append a second GUI
    // while press_on_gui still used the first.
    host = FakeHost();
    add_gui(ui::kControlInventory);
    data::game_definition.options[data::kOptionInventoryClicksToScript] = c.option20;
    host.mode = c.mode;
    host.slot = c.slot;
    at(20, 10);
    press_on_gui(c.button);
    mouse.hold(0);
    // Drops what the press logged, so the row is compared with the release frame alone.
    host.log.clear();
    frame();
    std::vector<std::string> got;
    // The click position and the GUI's mouse-up are logged around the item's action, so they are
    // left out of the comparison.
    for (const std::string& l : host.log)
      if (l.rfind("inv click", 0) != 0 && l.rfind("up", 0) != 0) got.push_back(l);
    EXPECT_EQ(got, c.expect_log) << c.mode << " " << c.slot;
    EXPECT_EQ(host.events, c.expect_events);
    // The item is recorded even in the rows where the click goes to the script.
    if (c.slot >= 0) {
      EXPECT_EQ(script::play_state.inv_activated, c.slot);
    }
  }
}

TEST_F(FrameInput, UnknownControlTypeIsFatal) {
  add_gui(ui::kControlLabel);
  press_on_gui(0);
  mouse.hold(0);
  try {
    frame();
    FAIL();
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "clicked on unknown control type");
  }
}

TEST_F(FrameInput, PopupOpensAboveItsLineAndClosesBelow) {
  add_gui(ui::kControlButton);
  host.guis[0].info.on = 0;
  host.guis[0].info.popup_style = 1;
  host.guis[0].info.popup_y = 10;
  host.guis[0].mouse_over = false;
  at(50, 5);
  // SetUp leaves this flag alone, so it is cleared here to show that opening the popup sets it.
  data::guis_changed = 0;
  frame();
  EXPECT_EQ(data::guis_changed, 1);
  EXPECT_EQ(host.popup, 0);
  EXPECT_EQ(host.guis[0].info.on, 1);
  EXPECT_EQ(host.log, (std::vector<std::string>{"cursor 6", "pause"}));
  // Row 50 is past both the popup line at 10 and the GUI's rows 0 to 49.
  at(50, 50);
  frame();
  EXPECT_EQ(host.popup, -1);
}

TEST_F(FrameInput, WaitSkips) {
  struct Case {
    int skip_type;
    bool by_click, by_key;
  } cases[] = {{0, false, false}, {1, false, true}, {3, true, true}};
  // A skipped wait leaves the counter at -1. Type 0 lets nothing skip, 1 lets keys and 3 lets keys
  // and clicks. Input that skips is used up: row 0 queues both its click and its key, row 1 only
  // its click and row 2 neither, which gives the three events checked after the loop.
  for (const Case& c : cases) {
    script::play_state.wait_skip_type = static_cast<uint8_t>(c.skip_type);
    script::play_state.wait_counter = 10;
    mouse.press(0);
    frame();
    EXPECT_EQ(script::play_state.wait_counter == -1, c.by_click) << c.skip_type;
    script::play_state.wait_counter = 10;
    keys.type(1, 'a');
    frame();
    EXPECT_EQ(script::play_state.wait_counter == -1, c.by_key) << c.skip_type;
  }
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 3, 1, 0}, {1, 2, 'A', 0}, {1, 3, 1, 0}}));
  // With the interface disabled keys still reach on_key_press; clicks do not.
  host.events.clear();
  script::play_state.disabled_user_interface = 1;
  script::play_state.wait_counter = 0;
  mouse.press(0);
  keys.type(1, 'q');
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 2, 'Q', 0}}));
}

TEST_F(FrameInput, SpeechSkips) {
  // Flag 2 lets keys skip speech. Plain 'a' then removes the text and is used up, but F12 (434)
  // goes on to the script. When a specific key is set, another key does neither: it is swallowed
  // and the text stays.
  struct Case {
    int flags, specific, key;
    bool removed, reaches_script;
  } cases[] = {
      {2, 0, 'a', true, false},   {2, 0, 434, false, true},  {0, 0, 'a', false, true},
      {2, 'b', 'a', false, false}, {2, 'B', 'B', true, false},
  };
  for (const Case& c : cases) {
    host.events.clear();
    host.log.clear();
    host.text_overlays = 1;
    script::play_state.skip_speech_flags = c.flags;
    script::play_state.skip_speech_specific_key = c.specific;
    keys.type(c.key == 434 ? 58 : 1, c.key == 434 ? 0 : c.key);
    frame();
    EXPECT_EQ(host.text_overlays == 0, c.removed) << c.key;
    EXPECT_EQ(!host.events.empty(), c.reaches_script) << c.key;
  }
  // A click while text is shown and mouse skipping is off does nothing.
  host.events.clear();
  host.text_overlays = 1;
  script::play_state.skip_speech_flags = 2;
  mouse.press(0);
  frame();
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(host.text_overlays, 1);
  script::play_state.skip_speech_flags = 4;
  mouse.press(0);
  frame();
  EXPECT_EQ(host.text_overlays, 0);
  EXPECT_TRUE(host.events.empty());
}

TEST_F(FrameInput, TextBoxesTakePrintableKeys) {
  add_gui(ui::kControlTextBox);
  // Text boxes take keys without the mouse over their GUI. The letter, Enter and Backspace go to
  // the box, while '[' and the Up arrow (372) reach the script; the control event comes from
  // Enter.
  host.guis[0].mouse_over = false;
  for (int code : {int{'a'}, 13, 8, int{'['}, 372}) {
    if (code == 372)
      keys.type(84, 0);
    else
      keys.type(code == 13 ? 67 : 1, code);
    frame();
  }
  EXPECT_EQ(host.events, (std::vector<Event>{{4, 0, 0, 0}, {1, 2, '[', 0}, {1, 2, 372, 0}}));
  script::in_script_count = 1;
  keys.type(1, 'z');
  frame();
  // The message carries the code as typed, 122 for 'z', before any upper-casing. The key adds no
  // event while a script runs.
  EXPECT_EQ(last_debug_line(), "Keypress 122 ignored (game blocked)");
  EXPECT_EQ(host.events.size(), 3u);
}

// The edge the player came in by stays quiet until they have stepped off it, which turns
// entered_edge from 0 to -10. After that an edge event is queued on each frame they stand past an
// edge, but only if nothing else was queued in that frame.
TEST_F(FrameInput, OneEdgeEventPerFrameAfterLeavingTheEntryEdge) {
  script::play_state.entered_edge = 0;
  player.x = 5;  // on the left edge it came in by
  frame();
  EXPECT_TRUE(host.events.empty());
  player.x = 100;
  frame();
  EXPECT_EQ(script::play_state.entered_edge, -10);
  player.x = 5;
  player.y = 190;  // left and bottom: y wins
  frame();
  // The second frame queues its edge event although the first one's is still in the queue, so only
  // events from the same frame hold it back.
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{2, 2, 0, 2}, {2, 2, 0, 2}}));
  host.events.clear();
  keys.type(1, 'x');  // another event this frame: no edge event
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 2, 'X', 0}}));
  host.events.clear();
  script::play_state.ground_level_areas_disabled = 1;
  frame();
  host.room_pending = true;
  script::play_state.ground_level_areas_disabled = 0;
  frame();
  EXPECT_TRUE(host.events.empty());
  // Before the first room no edge can be crossed.
  host.room_pending = false;
  world::displayed_room = -1;
  frame();
  EXPECT_TRUE(host.events.empty());
}

TEST_F(FrameInput, ReplayHotKeyAndCutsceneSkip) {
  keys.type(18, 0);  // Alt+R
  frame();
  EXPECT_EQ(ui::start_recording_requested, 1);
  script::play_state.cutscene_skip_mode = 1;
  keys.type(1, 'a');
  frame();
  EXPECT_EQ(script::play_state.skipping_cutscene, 0);
  keys.type(59, 27);
  frame();
  EXPECT_EQ(script::play_state.skipping_cutscene, 1);
  script::play_state.skipping_cutscene = 0;
  script::play_state.cutscene_skip_mode = 5;
  mouse.press(1);
  frame();
  EXPECT_EQ(script::play_state.skipping_cutscene, 1);
  // The replay key still reaches the script besides asking for a recording. Esc and the right
  // click that skipped the cutscene are used up and leave no event.
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 2, 318, 0}, {1, 2, 'A', 0}}));
}

TEST_F(FrameInput, ScriptOrderEntriesOutsideTheGuisAreSkipped) {
  add_gui(ui::kControlButton);
  // With no valid entry for GUI 0 the click counts as outside the GUIs, even though the host says
  // the mouse is over it.
  script::play_state.gui_draw_order[0] = 12345;
  mouse.press(0);
  frame();
  EXPECT_EQ(host.events, (std::vector<Event>{{1, 3, 1, 0}}));
}

TEST_F(FrameInput, IsKeyPressedAndIsButtonDown) {
  keys.set_state(1, 1);
  EXPECT_EQ(ui::script_IsKeyPressed(65), 1);
  // Letters are asked for by their upper-case code, so 97 matches no key. Codes outside the known
  // range answer 0 instead of ending the game.
  EXPECT_EQ(ui::script_IsKeyPressed(97), 0);
  keys.set_state(45, 1);  // keypad 8 is Up's twin
  EXPECT_EQ(ui::script_IsKeyPressed(372), 1);
  EXPECT_EQ(ui::script_IsKeyPressed(5000), 0);
  EXPECT_EQ(ui::script_IsKeyPressed(-77), 0);
  EXPECT_GT(keys.polls, 0);
  // Mask bit 2 is the right button, which scripts also number 2; left is 1 in both.
  mouse.hold(2);
  EXPECT_EQ(ui::script_IsButtonDown(2), 1);
  EXPECT_EQ(ui::script_IsButtonDown(1), 0);
  try {
    ui::script_IsButtonDown(3);
    FAIL();
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "!IsButtonDown: requires LEFT or RIGHT as input");
  }
}

}  // namespace
