// The character commands: each command's checks and the messages they end
// the game with, their effects on the character record, and the turns,
// walks and follows they start, seen over the frames that show them.
#include "world/character_commands.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/game_writer.h"
#include "world/characters_update.h"
#include "world/inventory.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

// Characters 0 to 2 exist, so 3 is the first bad number in the checks below.
constexpr int kChars = 3;

// A blocking wait runs update frames until the watched int16 is done (kind
// 2: at most 0, kind 7: 0), at most 500 of them.
class FramesHost : public world::RoomHost {
 public:
  // The kind of every blocking wait, in order. Tests read it to tell whether a command blocked,
  // and how often.
  std::vector<int> waits;
  bool entering = false;
  // Run once for each pass of a wait. While it is empty a wait returns at once.
  std::function<void()> frame;
  void begin_room_load() override {}
  void end_skip_until_character_stops() override {}
  // The watched value is read again on every pass, since the frames are what change it. The limit
  // of 500 keeps a value that never finishes from hanging the test.
  void run_cycles_until(int kind, const void* watched) override {
    waits.push_back(kind);
    const int16_t* v = static_cast<const int16_t*>(watched);
    for (int i = 0; i < 500 && frame; i++) {
      // The test comes before the frame, so a wait whose value is already done runs no frames.
      // Kind 2 also accepts negative values as done, while kind 7 needs exactly 0.
      if (kind == 2 && *v <= 0) break;
      if (kind == 7 && *v == 0) break;
      frame();
    }
  }
  int loop_counter() override { return 1; }
  bool in_enters_screen() override { return entering; }
  void queue_event(int, int, int, int) override {}
  void clear_event_queue() override {}
  bool no_script_option() override { return false; }
  void save_game_slot(int, const char*) override {}
  void restore_game_palette() override {}
  bool letterbox_wanted() override { return false; }
  bool inventory_window_open() override { return false; }
  void inventory_window_new_room(int) override {}
  void reset_mouse_bounds() override {}
  void screen_size_changed() override {}
  void set_cursor_mode_enabled(int, bool) override {}
  void flush_input() override {}
};

// Stands in for the game's cursor mode: the hooks installed in SetUp read and write it.
int g_cursor_mode = 0;

class CharacterCommands : public ::testing::Test {
 protected:
  // The table tests call this again for every case, so it sets each value they depend on and does
  // not count on a fresh fixture object.
  void SetUp() override {
    testkit::start_allegro_headless();
    // A fatal error then throws instead of ending the process, which lets the checks catch its
    // message and carry on.
    base::set_throwing_exit_handler();
    world::set_room_host(&host);
    // Waits inside a command go through the same update as the loops in the tests, so a blocking
    // command can finish.
    host.frame = [this] { frame(); };
    std::memset(chars, 0, sizeof chars);
    for (int i = 0; i < kChars; i++) {
      data::Character& c = chars[i];
      // Zero would be a real number here: following 0 means character 0 and idle view 0 means the
      // first view. The value -1 stands for none.
      c.following = -1;
      c.idle_view = -1;
      c.room = 1;
      // Character 1 starts at (100, 150) and character 0 at (60, 150), places the facing, walking
      // and following tests count on.
      c.x = 60 + 40 * i;
      c.y = 150;
      c.walk_speed = 4;
      c.on = 1;
      c.flags = data::kCharacterNotSolid;
      std::snprintf(c.name, sizeof c.name, "Person %d", i);
      std::snprintf(c.script_name, sizeof c.script_name, "c%d", i);
      // Zero is a valid coordinate, so an empty pending position needs its own marker.
      script::play_state.pending_x[i] = world::kNoPendingPosition;
      script::play_state.char_zoom[i] = 100;
    }
    // The commands reach the records through these global pointers, which point into this fixture.
    // TearDown clears them before the array goes away.
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = kChars;
    data::game_definition.player_character = 0;
    data::game_definition.inventory_count = 3;
    // View 1: eight loops of three frames of sprites 1..; view 2: two loops
    // of two frames; view 3 one loop.
    data::views.clear();
    // Sprites are numbered on through the frames from the last argument. View 2 starts at 30 with
    // two frames a loop, so loop 1, frame 0 shows sprite 32, whose width the alignment cases set.
    data::views.push_back(testkit::make_view(8, 3, 1));
    data::views.push_back(testkit::make_view(2, 2, 30));
    data::views.push_back(testkit::make_view(1, 2, 40));
    for (data::View& v : data::views)
      for (auto& loop : v.frames)
        for (data::ViewFrame& f : loop) f.delay = 0, f.sound = 0;
    data::game_definition.view_count = 3;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    // This matches the room given to each character. Cases that need somebody elsewhere change the
    // character's room to 2.
    world::displayed_room = 1;
    script::play_state.debug_mode = 0;
    script::play_state.skip_until_char_stops = -1;
    std::memset(world::move_lists, 0, sizeof world::move_lists);
    data::current_room.width = 320, data::current_room.height = 200;
    data::current_room.options[data::kRoomOptionPlayerHidden] = 0;
    data::current_room.walkable_mask = create_bitmap_ex(8, 320, 200);
    clear_bitmap(data::current_room.walkable_mask);
    // Walkable ground covers x 10 to 309 and y 100 to 190. The straight walk below depends on y
    // 100 being its top row.
    rectfill(data::current_room.walkable_mask, 10, 100, 309, 190, 1);
    // Route searches work on a mask of their own, made the same size as the walkable one.
    world::route_scratch_mask = create_bitmap_ex(8, 320, 200);
    std::memset(script::play_state.walkable_area_enabled, 1, sizeof script::play_state.walkable_area_enabled);
    // At multiplier 1 script coordinates and room pixels are the same; the view offset case that
    // needs 2 sets it itself.
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    world::InventoryCursorHooks hooks;
    hooks.cursor_mode = [] { return g_cursor_mode; };
    hooks.set_cursor_mode = [](int m) { g_cursor_mode = m; };
    hooks.refresh_inventory_cursor = [](int) {};
    hooks.current_cursor = [] { return g_cursor_mode; };
    hooks.show_cursor = [](int) {};
    hooks.next_cursor_mode = [] { g_cursor_mode = 0; };
    world::set_inventory_cursor_hooks(hooks);
    g_cursor_mode = 0;
  }
  // Undoes what SetUp made. The loops in the table tests also run it between cases, so it must
  // leave things ready for another SetUp.
  void TearDown() override {
    destroy_bitmap(data::current_room.walkable_mask);
    destroy_bitmap(world::route_scratch_mask);
    // The pointers are globals and would otherwise still point at freed bitmaps.
    data::current_room.walkable_mask = nullptr;
    world::route_scratch_mask = nullptr;
    world::displayed_room = world::kNoRoomYet;
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.view_count = 0;
    data::views.clear();
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    // The host is a member of this fixture, so the global pointer to it may not outlive the test.
    world::set_room_host(nullptr);
    world::set_inventory_cursor_hooks({});
    // The alignment cases set these two widths and SetUp does not touch them, so they are cleared
    // here to keep them from later cases.
    gfx::sprite_width[1] = gfx::sprite_width[32] = 0;
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    base::set_exit_handler(nullptr);
  }

  void frame() { world::update_objects_and_characters(); }

  FramesHost host;
  // Changed in place by SetUp, so references to its elements stay good when a table test runs
  // SetUp again.
  data::Character chars[kChars];
};

// Each case makes one forbidden call and compares the whole message, so a reworded text fails as
// surely as a missing check.
TEST_F(CharacterCommands, ChecksEndTheGameWithTheCommandsMessages) {
  using namespace world;
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // Commands count views from 1 and the record from 0, so with three views 4 is the first bad
  // number, and a stored view of -1 is reported as 0. Rows that capture this first put a record
  // into a refused state, such as a walking character or one in another room, and then make the
  // call.
  const std::vector<Case> cases = {
      {[] { SetCharacterView(3, 1); }, "!SetCharacterView: invalid character specified"},
      {[] { SetCharacterView(0, 4); }, "!SetCharacterView: invalid view number (You said 4, max is 3)"},
      {[] { SetCharacterView(0, 0); }, "!SetCharacterView: invalid view number (You said 0, max is 3)"},
      {[] { SetCharacterFrame(0, 2, 2, 0); }, "!SetCharacterFrame: invalid loop specified"},
      {[] { SetCharacterFrame(0, 2, 1, 2); }, "!SetCharacterFrame: invalid frame specified"},
      {[] { SetCharacterFrame(0, 2, 0, -1); }, "!SetCharacterFrame: invalid frame specified"},
      {[] { SetCharacterViewEx(-1, 1, 0, 1); }, "!SetCharacterView: invalid character specified"},
      {[this] { chars[1].view = -1, SetCharacterViewEx(1, 1, 0, 1); }, "!SetCharacterLoop: character has invalid old view number"},
      {[] { SetCharacterViewEx(0, 2, 2, 1); }, "!SetCharacterViewEx: invalid loop specified"},
      {[] { SetCharacterViewEx(0, 2, 0, 4); }, "!SetCharacterViewEx: invalid alignment type specified"},
      {[] { SetCharacterViewOffset(3, 1, 0, 0); }, "!SetCharacterView: invalid character specified"},
      {[] { ReleaseCharacterView(3); }, "!ReleaseCahracterView: invalid character supplied"},
      {[] { ChangeCharacterView(3, 1); }, "!ChangeCharacterView: invalid character specified"},
      {[] { ChangeCharacterView(0, 4); }, "!ChangeCharacterView: invalid view number specified"},
      {[] { SetCharacterSpeechView(3, 1); }, "!SetCharacterSpeechView: invalid character specified"},
      {[] { SetCharacterSpeechView(0, 0); }, "!SetCharacterSpeechView: invalid view number"},
      {[] { SetCharacterBlinkView(3, 2, 1); }, "!SetCharacterBlinkView: invalid character specified"},
      {[] { SetCharacterBlinkView(0, 1, 1); }, "!SetCharacterBlinkView: invalid view number"},
      {[] { SetCharacterBlinkView(0, 2, -1); }, "!SetCharacterBlinkView: invalid blink interval"},
      {[] { SetCharacterIdle(3, 2, 1); }, "!SetCharacterIdle: Invalid character specified"},
      {[] { SetCharacterIdle(0, 1, 1); }, "!SetCharacterIdle: view 1 cannot be used as an idle view, sorry."},
      {[] { AnimateCharacter(3, 0, 0, 0); }, "!AnimateCharacter: invalid character specified"},
      {[this] { chars[1].view = -1, AnimateCharacter(1, 1, 0, 0); },
       "!AnimateCharacter: you need to set the view number first\n(trying to animate 'Person 1' using loop 1. View is "
       "currently 0)."},
      {[] { AnimateCharacter(0, 8, 0, 0); }, "!AnimateCharacter: invalid loop number specified"},
      {[] { AnimateCharacterEx(3, 0, 0, 0, 0, 0); }, "!AnimateCharacterEx: invalid character specified"},
      {[] { AnimateCharacterEx(0, 0, 0, 0, 2, 0); }, "!AnimateCharacterEx: invalid direction"},
      {[] { SetFrameSound(4, 0, 0, 1); }, "!SetFrameSound: invalid view number"},
      {[] { SetFrameSound(2, 2, 0, 1); }, "!SetFrameSound: invalid loop number"},
      {[] { SetFrameSound(2, -1, 0, 1); }, "!SetFrameSound: invalid loop number"},
      {[] { SetFrameSound(2, 0, 2, 1); }, "!SetFrameSound: invlaid frame number"},
      {[] { SetFrameSound(2, 0, -1, 1); }, "!SetFrameSound: invlaid frame number"},
      {[] { MoveCharacter(3, 1, 1); }, "!MoveCharacter: invalid character specified"},
      {[] { MoveCharacterDirect(-1, 1, 1); }, "!MoveCharacterDirect: invalid character specified"},
      {[] { MoveCharacterBlocking(3, 1, 1, 0); }, "!MoveCharacterBlocking: invalid character"},
      {[] { MoveCharacterStraight(3, 1, 1); }, "!MoveCharacterStraight: invalid character specified"},
      {[this] { chars[1].room = 2, MoveCharacterStraight(1, 1, 1); },
       "!MoveCharacterStraight: specified character not in current room"},
      {[] { MoveCharacterPath(3, 1, 1); }, "!MoveCharacterPath: invalid character specified"},
      {[this] { chars[1].room = 2, MoveCharacterPath(1, 1, 1); }, "!MoveCharacterPath: specified character not in current room"},
      {[] { MoveCharacterToObject(3, 0); }, "!MoveCharacterToObject: invalid character specified"},
      {[] { MoveCharacterToHotspot(3, 1); }, "!MoveCharacterToHotspot: invalid character specified"},
      {[] { MoveCharacterToHotspot(0, 20); }, "!MovecharacterToHotspot: invalid hotspot"},
      {[] { StopMoving(3); }, "!StopMoving: invalid character specified"},
      {[] { FaceLocation(3, 1, 1); }, "!FaceLocation: Invalid character specified"},
      {[] { FaceCharacter(0, 3); }, "!FaceCharacter: Invalid character specified"},
      {[this] { chars[1].room = 2, FaceCharacter(0, 1); }, "!FaceCharacter: characters are in different rooms"},
      {[] { FollowCharacterEx(3, 0, 10, 97); }, "!FollowCharacter: Invalid character specified"},
      {[] { FollowCharacterEx(1, 3, 10, 97); }, "!FollowCharacter: Invalid character specified"},
      {[] { FollowCharacterEx(1, 0, 10, 251); }, "!FollowCharacterEx: invalid eagerness: must be 0-250"},
      {[this] { chars[1].room = 2, FollowCharacterEx(0, 1, 10, 97); },
       "!FollowCharacterEx: you cannot tell the player character to follow a character in another room"},
      {[] { SetPlayerCharacter(3); }, "!SetPlayerCharacter: Invalid character specified"},
      {[] { SetCharacterSpeed(3, 5); }, "!SetCharacterSpeed: invalid character"},
      {[] { SetCharacterSpeed(0, 0); }, "!SetCharacterSpeed: invalid speed value"},
      {[] { SetCharacterSpeed(0, 51); }, "!SetCharacterSpeed: invalid speed value"},
      {[this] { chars[0].walking = 21, SetCharacterSpeed(0, 5); }, "!SetCharacterSpeed: cannot change speed while walking"},
      {[] { SetCharacterSpeedEx(3, 5, 5); }, "!SetCharacterSpeedEx: invalid character"},
      {[] { SetCharacterSpeedEx(0, 5, 51); }, "!SetCharacterSpeedEx: invalid speed value"},
      {[this] { chars[0].walking = 21, SetCharacterSpeedEx(0, 5, 5); },
       "!SetCharacterSpeedEx: cannot change speed while walking"},
      {[] { SetTalkingColor(3, 5); }, "!SetTalkingColor: invalid character"},
      {[] { SetCharacterBaseline(3, 5); }, "!SetCharacterBaseline: invalid object number specified"},
      {[] { SetCharacterTransparency(3, 5); }, "!SetCharTransparent: invalid object number specified"},
      {[] { SetCharacterTransparency(0, 101); }, "!SetCharTransparent: transparency value must be between 0 and 100"},
      {[] { SetCharacterClickable(3, 1); }, "!SetCharacterClickable: Invalid character specified"},
      {[] { SetCharacterIgnoreWalkbehinds(3, 1); }, "!SetCharacterIgnoreWalkbehinds: Invalid character specified"},
      {[] { SetCharacterIgnoreLight(3, 1); }, "!SetCharacterIgnoreLight: Invalid character specified"},
      {[] { SetCharacterProperty(3, 4, 1); }, "!SetCharacterProperty: Invalid character specified"},
      {[] { SetCharacterProperty(0, 4, 2); }, "!SetCharacterProperty: parameter 3 must be 0 or 1"},
  };
  for (size_t i = 0; i < cases.size(); i++) {
    SCOPED_TRACE(cases[i].message);
    // The framework has already run SetUp, so TearDown goes first to free its bitmaps before new
    // ones are made. A fresh start matters because some cases leave a view of -1 or a room of 2
    // behind. The framework's own TearDown closes the last case.
    TearDown();
    SetUp();
    EXPECT_EQ(testkit::fatal_message_of(cases[i].call), cases[i].message);
  }
}

// Each case makes its call on fresh records and then inspects them. Unlike the checks above, none
// of these calls may end the game.
TEST_F(CharacterCommands, SettingsAndViewsChangeTheRecord) {
  using namespace world;
  // Taken once for all cases: it refers to storage in the fixture, which SetUp refills without
  // moving.
  data::Character& c = chars[1];
  // Views are passed counted from 1 and stored from 0, so idle view 3 is expected as 2 and speech
  // view 3 as 2.
  struct Case {
    const char* what;
    std::function<void()> call;
    std::function<void()> check;
  };
  // Transparency is stored as (100 - percent) x 25 / 10, truncated: 1 gives 247 and 99 gives 2,
  // while 100 is stored as 255. Follow info keeps the distance in the high byte and the eagerness
  // in the low one, so 400 is cut to 255; 32766 is kept whole as the mark of an exact follower.
  // For alignment, sprites are centred: widths 20 and 10 have left edges at -10 and -5, so an
  // offset of -5 keeps the left edge and 5 the right one.
  const std::vector<Case> cases = {
      {"idle view 0 disables it with a delay of 10", [] { SetCharacterIdle(1, 0, 5); },
       [&] { EXPECT_EQ(c.idle_view, -1); EXPECT_EQ(c.idle_time, 10); EXPECT_EQ(c.idle_left, 10); }},
      {"idle view INT_MIN disables it too", [] { SetCharacterIdle(1, INT_MIN, 5); },
       [&] { EXPECT_EQ(c.idle_view, -1); EXPECT_EQ(c.idle_time, 10); }},
      {"idle view 3", [] { SetCharacterIdle(1, 3, 7); }, [&] { EXPECT_EQ(c.idle_view, 2); EXPECT_EQ(c.idle_time, 7); }},
      {"transparency 1", [] { SetCharacterTransparency(1, 1); }, [&] { EXPECT_EQ(c.transparency, 247); }},
      {"transparency 99", [] { SetCharacterTransparency(1, 99); }, [&] { EXPECT_EQ(c.transparency, 2); }},
      {"transparency 0 and 100", [] { SetCharacterTransparency(1, 100); }, [&] { EXPECT_EQ(c.transparency, 255); }},
      {"an exact follower drawn behind", [] { FollowCharacterEx(1, 0, 32766, 1); },
       [&] { EXPECT_EQ(c.follow_info, 32766); EXPECT_TRUE(c.flags & data::kCharacterBehindLeader); }},
      {"an exact follower drawn in front", [] { FollowCharacterEx(1, 0, 32766, 0); },
       [&] { EXPECT_EQ(c.follow_info, 32766); EXPECT_FALSE(c.flags & data::kCharacterBehindLeader); }},
      {"follow at 10 with eagerness 97", [] { FollowCharacter(1, 2); },
       [&] { EXPECT_EQ(c.following, 2); EXPECT_EQ(c.follow_info, 97 | 10 << 8); }},
      {"a far distance keeps to the 8 bits it has", [] { FollowCharacterEx(1, 2, 400, 5); },
       [&] { EXPECT_EQ(static_cast<uint16_t>(c.follow_info), 5 | 255 << 8); }},
      {"stop following ends an exact follow with baseline -1", [&] { FollowCharacterEx(1, 0, 32766, 1), c.baseline = 40, FollowCharacter(1, -1); },
       [&] { EXPECT_EQ(c.following, -1); EXPECT_EQ(c.baseline, -1); }},
      {"speeds", [] { SetCharacterSpeedEx(1, 3, 7); }, [&] { EXPECT_EQ(c.walk_speed, 3); EXPECT_EQ(c.walk_speed_y, 7); }},
      {"one speed", [] { SetCharacterSpeedEx(1, 3, 7), SetCharacterSpeed(1, 9); },
       [&] { EXPECT_EQ(c.walk_speed, 9); EXPECT_EQ(c.walk_speed_y, 0); }},
      {"not clickable", [] { SetCharacterClickable(1, 0); }, [&] { EXPECT_TRUE(c.flags & data::kCharacterNotClickable); }},
      {"flags by property", [] { SetCharacterProperty(1, 0x20 | 0x80, 1), SetCharacterIgnoreLight(1, 0); },
       [&] { EXPECT_EQ(c.flags & (0x20 | 0x80), 0x80); }},
      {"view locked and released", [] { SetCharacterFrame(1, 2, 1, 1); },
       [&] {
         EXPECT_EQ(c.view, 1); EXPECT_EQ(c.loop, 1); EXPECT_EQ(c.frame, 1);
         EXPECT_TRUE(c.flags & data::kCharacterViewLocked);
         // Released within the same case because it needs the lock just checked. The view goes
         // back to the normal view, which SetUp left at 0.
         ReleaseCharacterView(1);
         EXPECT_EQ(c.view, 0); EXPECT_FALSE(c.flags & data::kCharacterViewLocked);
       }},
      {"change view", [&] { c.loop = 5, ChangeCharacterView(1, 2); },
       [&] { EXPECT_EQ(c.normal_view, 1); EXPECT_EQ(c.view, 1); EXPECT_EQ(c.loop, 0); }},
      {"speech and blink views", [] { SetCharacterSpeechView(1, 3), SetCharacterBlinkView(1, 2, 80); },
       [&] { EXPECT_EQ(c.speech_view, 2); EXPECT_EQ(c.blink_view, 1); EXPECT_EQ(c.blink_interval, 80); }},
      {"a frame sound", [] { SetFrameSound(2, 1, 1, 6); }, [] { EXPECT_EQ(data::views[1].frames[1][1].sound, 6); }},
      {"view offsets doubled at multiplier 2 in a low-resolution game",
       [] { gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2, data::game_definition.resolution = 1, SetCharacterViewOffset(1, 2, 10, 4); },
       [&] { EXPECT_EQ(c.pic_x_offset, 20); EXPECT_EQ(c.pic_y_offset, 8); }},
      {"view offsets halved at multiplier 1 in a high-resolution game",
       [] { data::game_definition.resolution = 3, SetCharacterViewOffset(1, 2, 10, 4); },
       [&] { EXPECT_EQ(c.pic_x_offset, 5); EXPECT_EQ(c.pic_y_offset, 2); }},
      {"view aligned left keeps the left edge",
       [&] { gfx::sprite_width[1] = 20, gfx::sprite_width[32] = 10, SetCharacterViewEx(1, 2, 1, 1); },
       [&] { EXPECT_EQ(c.loop, 1); EXPECT_EQ(c.pic_x_offset, -5); }},
      {"view aligned right keeps the right edge",
       [&] { gfx::sprite_width[1] = 20, gfx::sprite_width[32] = 10, SetCharacterViewEx(1, 2, 1, 3); },
       [&] { EXPECT_EQ(c.pic_x_offset, 5); }},
      {"an animation backwards, blocking until it ends", [] { AnimateCharacterEx(1, 2, 0, 0, 1, 1); },
       [&] { EXPECT_EQ(c.animating, 0); EXPECT_EQ(c.loop, 2); EXPECT_EQ(c.frame, 0); }},
      {"an animation at the largest speed keeps the low 8 bits and waits as long as it can",
       [] { AnimateCharacter(1, 2, INT_MAX, 1); },
       [&] {
         // The high byte holds the low 8 bits of the speed, FF for INT_MAX. Bit 1 is set in all
         // three speed cases, and bit 2 only here, where the last argument asks for a repeat. The
         // cast keeps the high byte from reading as a negative number.
         EXPECT_EQ(static_cast<uint16_t>(c.animating), 0xFF00 | 1 | 2);
         // Adding anything to the largest speed would wrap to a negative wait, so the sum has to
         // stop at the top of the range.
         EXPECT_EQ(c.wait, INT32_MAX);
       }},
      {"an animation at a negative speed", [] { AnimateCharacter(1, 2, -1, 0); },
       [&] { EXPECT_EQ(static_cast<uint16_t>(c.animating), 0xFF00 | 1); EXPECT_LT(c.wait, 100); }},
      {"an animation at the smallest speed", [] { AnimateCharacter(1, 2, INT_MIN, 0); },
       [&] { EXPECT_EQ(static_cast<uint16_t>(c.animating), 1); EXPECT_LT(c.wait, INT32_MIN + 100); }},
      {"a new player character", [&] { c.inventory[2] = 1, SetPlayerCharacter(1); },
       [&] {
         // The number and the pointer both name the player and must change together.
         EXPECT_EQ(GetPlayerCharacter(), 1); EXPECT_EQ(script::player_character, &c);
         // The list is built from the new player's own inventory. Only item 2 is held, so it has
         // one entry.
         EXPECT_EQ(script::play_state.inventory_list_count, 1); EXPECT_EQ(script::play_state.inventory_list[0], 2);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Cases change globals as well as records, such as the multipliers and sprite widths, so both
    // halves of the fixture run between them.
    TearDown();
    SetUp();
    k.call();
    k.check();
  }
}

// Loops 0 to 3 face down, left, right and up; 4 to 7 face down-right, up-right, down-left and
// up-left. y grows downwards. The smaller distance decides between straight and diagonal: 15
// against 40 stays straight, while 25 against 40 turns diagonal.
TEST_F(CharacterCommands, FaceLocationChoosesTheLoopOfTheDirection) {
  struct Case {
    int dx, dy, loop;
  };
  // From (100, 150) with view 1's eight loops.
  const Case cases[] = {
      {40, 0, 2}, {40, 15, 2}, {40, 25, 4}, {40, -25, 5}, {-40, 0, 1}, {-40, 25, 6}, {-40, -25, 7},
      {0, -40, 3}, {25, -40, 5}, {-25, -40, 7}, {0, 40, 0}, {25, 40, 4}, {-25, 40, 6}, {10, 40, 0},
  };
  data::Character& c = chars[1];
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.dx) + "," + std::to_string(k.dy));
    // Starting at frame 2 makes the turn visible even when the expected loop is 0, the one already
    // set.
    c.loop = 0, c.frame = 2;
    world::FaceLocation(1, c.x + k.dx, c.y + k.dy);
    EXPECT_EQ(c.loop, k.loop);
    EXPECT_EQ(c.frame, 0);
  }
  // Places as far as an int goes.
  const Case far[] = {{INT_MIN, 150, 1}, {INT_MAX, 150, 2}, {100, INT_MIN, 3},
                      {100, INT_MAX, 0}, {INT_MIN, INT_MIN, 7}, {INT_MAX, INT_MAX, 4}};
  for (const Case& k : far) {
    SCOPED_TRACE(std::to_string(k.dx) + "," + std::to_string(k.dy));
    // Here dx and dy are whole positions, not distances from the character. A difference such as
    // INT_MIN - 100 does not fit an int, so the direction must be worked out without wrapping.
    world::FaceLocation(1, k.dx, k.dy);
    EXPECT_EQ(c.loop, k.loop);
  }
  // Without diagonal loops only the four straight ones.
  c.flags |= data::kCharacterNoDiagonal;
  world::FaceLocation(1, c.x + 40, c.y + 25);
  // The same place gave the diagonal loop 4 above. With the flag set, the larger distance, 40 to
  // the right, decides.
  EXPECT_EQ(c.loop, 2);
  // Its own place turns nothing.
  c.frame = 1;
  world::FaceLocation(1, c.x, c.y);
  EXPECT_EQ(c.frame, 1);
  // SetUp clears all the game's options, so gradual turning is off and none of these calls may
  // have blocked.
  EXPECT_TRUE(host.waits.empty());
}

// Both options are needed to reach this path: one makes facing a place gradual and the other turns
// on gradual turning itself.
TEST_F(CharacterCommands, GradualFaceLocationBlocksWhileTheTurnIsShown) {
  data::game_definition.options[data::kOptionGradualFaceLocation] = 1;
  data::game_definition.options[data::kOptionGradualTurning] = 1;
  data::Character& c = chars[1];
  c.loop = 0;  // down, to face up: three ring loops on the way
  // The loop shown after every frame of the wait, so the steps between the first and the last
  // direction can be seen.
  std::vector<int> loops;
  host.frame = [&] {
    frame();
    loops.push_back(c.loop);
  };
  world::FaceLocation(1, c.x, c.y - 40);
  // One wait only, of the kind that ends when the watched value is 0 or less.
  EXPECT_EQ(host.waits, std::vector<int>{2});
  EXPECT_EQ(c.loop, 3);
  // The turn must leave the character standing. A leftover value would look like a walk and make
  // commands such as SetCharacterSpeed refuse.
  EXPECT_EQ(c.walking, 0);
  // This stops the test before front and back are read from an empty vector.
  ASSERT_GE(loops.size(), 3u);
  EXPECT_NE(loops.front(), 0);  // the turn is shown through the loops between
  EXPECT_EQ(loops.back(), 3);
  // In the room's enters-screen event it turns at once.
  host.entering = true;
  loops.clear();
  world::FaceLocation(1, c.x, c.y + 40);
  // The loop is right as soon as the command returns, though not one frame has run.
  EXPECT_EQ(c.loop, 0);
  EXPECT_TRUE(loops.empty());
  // Still the single wait from the first turn, so this call did not block.
  EXPECT_EQ(host.waits.size(), 1u);
}

// Two kinds of follower are compared: character 1 walks after the leader by itself, while
// character 2 is an exact follower that shares the leader's position.
TEST_F(CharacterCommands, FollowersCatchUpOverFrames) {
  data::Character& leader = chars[0];
  data::Character& follower = chars[1];
  data::Character& sheep = chars[2];
  world::FollowCharacterEx(1, 0, 10, 0);
  world::FollowCharacterEx(2, 0, 32766, 1);
  world::MoveCharacter(0, 280, 150);
  // A walking value above 0 means that a route was found. Without one the loop below would run no
  // frames and its checks would say little.
  ASSERT_GT(leader.walking, 0);
  int frames = 0;
  bool follower_walked = false;
  // The loop goes on after the leader arrives, until the follower has stopped too. The leader has
  // 220 pixels to go at 4 a frame, about 55 frames, so 400 is only a guard.
  for (; frames < 400 && (leader.walking || follower.walking); frames++) {
    frame();
    // Gathered over all frames, because the follower may be standing at the moment the loop ends.
    follower_walked |= follower.walking > 0;
    // The exact follower stands where the leader stands, drawn behind it.
    EXPECT_EQ(sheep.x, leader.x);
    // Checked after every frame, not just at the end, so an exact follower that lagged by one
    // update would fail.
    EXPECT_EQ(sheep.y, leader.y);
  }
  EXPECT_TRUE(follower_walked);
  EXPECT_EQ(leader.x, 280);
  // Within the distance and the 30 it may lag, plus the 25 of its aim.
  EXPECT_LE(std::abs(follower.x - leader.x), 10 + 30 + 25);
  EXPECT_LE(std::abs(follower.y - leader.y), 30 + 25);
}

// A straight walk is cut short at the edge of the walkable ground, and a path grows by appending
// stages to the walk under way. The moves are read straight from the move lists before any frame
// runs.
TEST_F(CharacterCommands, StraightAndPathWalks) {
  data::Character& c = chars[1];
  // The straight line from (100, 150) to (100, 60) leaves the walkable area
  // at y 100: the walk ends at its last walkable pixel.
  world::MoveCharacterStraight(1, 100, 60);
  ASSERT_GT(c.walking, 0);
  // The walking field is also the index of the character's move list, so it has to be checked
  // above 0 first.
  const world::MoveList& straight = world::move_lists[c.walking];
  EXPECT_EQ(straight.direct, 1);
  // Each stage point packs x and y into one value. The last one sits at numstage - 1.
  EXPECT_EQ(world::move_point_y(straight.pos[straight.numstage - 1]), 100);
  // The character must be standing again, or the next path would be appended to this walk instead
  // of starting a new one.
  world::StopMoving(1);
  // A path on a standing character starts a direct walk to its point; more
  // points are appended to the walk.
  world::MoveCharacterPath(1, 200, 150);
  ASSERT_GT(c.walking, 0);
  world::MoveList& path = world::move_lists[c.walking];
  // Kept before appending, because the number of stages changes and the new point must land at
  // exactly this index.
  const int points = path.numstage;
  // The new stage goes at this character's speed, not at that of the last
  // search made.
  world::route_speed_x = world::route_speed_y = 9;
  world::MoveCharacterPath(1, 200, 180);
  EXPECT_EQ(path.numstage, points + 1);
  EXPECT_EQ(path.pos[points], world::move_point(200, 180));
  // Speeds are stored with the stage's starting point, so the stage ending at index points uses
  // points - 1. It goes straight down from (200, 150) to (200, 180), so x does not move.
  EXPECT_EQ(path.xpermove[points - 1], 0);
  // Speeds are fixed-point numbers with 16 fraction bits: 4 << 16 is 4 pixels a frame, the walk
  // speed from SetUp.
  EXPECT_EQ(path.ypermove[points - 1], 4 << 16);
  world::MoveCharacterPath(1, 200, 180);  // the same point again adds nothing
  EXPECT_EQ(path.numstage, points + 1);
  // Only the count is raised to the limit, which is enough to make the next append fail without
  // building a real walk that long.
  path.numstage = world::kMaxMovePoints;
  EXPECT_EQ(testkit::fatal_message_of([] { world::MoveCharacterPath(1, 10, 10); }),
            "!MoveCharacterPath: move is too complex, cannot add any further paths");
  // The true count has to return before any frame runs, or the walk would go on into stages that
  // were never filled in.
  path.numstage = points + 1;
  for (int i = 0; i < 400 && c.walking; i++) frame();
  // The walk ends at the first step that reaches the last point.
  EXPECT_EQ(c.x, 200);
  // Steps are 4 pixels, so the walk may end up to one step away from the exact row.
  EXPECT_NEAR(c.y, 180, 4);
}

}  // namespace
