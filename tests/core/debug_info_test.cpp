// The debugging keys' texts: the room information of Ctrl+D and the debug
// console's shown state.
#include "core/debug_info.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/diagnostics.h"
#include "core/events.h"
#include "data/game_file.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

// Points the engine's globals at zeroed records that the fixture owns, so the text builders in
// core read room 4 with three characters, no pause and an enabled interface. The tests fill in the
// records and compare the whole text. TearDown takes the pointers away again, because the records
// end with the fixture.
class RoomInformation : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    // The expected texts rely on this clearing: a field that a test leaves alone must read as 0,
    // as in "slot:0" or "wait:0".
    std::memset(&state, 0, sizeof state);
    std::memset(chars, 0, sizeof chars);
    saved_room = world::displayed_room;
    world::displayed_room = 4;
    world::current_room_state = &state;
    // Has to be the object array of the same state, since the tests write objects through `state`
    // and the engine also has this second pointer to them.
    world::current_room_objects = state.objects;
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = 3;
    core::pause_level = 0;
    script::play_state.disabled_user_interface = 0;
    for (int i = 0; i < 3; i++) script::play_state.char_zoom[i] = 0;
  }
  void TearDown() override {
    // The cache hands the bitmap back and the caller destroys it. The null check covers tests that
    // put no picture in slot 5.
    if (BITMAP* b = gfx::sprite_cache.release_image(5)) destroy_bitmap(b);
    gfx::sprite_width[5] = gfx::sprite_height[5] = 0;
    world::displayed_room = saved_room;
    world::current_room_state = nullptr;
    world::current_room_objects = nullptr;
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    core::pause_level = 0;
    script::play_state.disabled_user_interface = 0;
  }

  world::RoomState state;
  data::Character chars[3];
  int saved_room = 0;
};

TEST_F(RoomInformation, RoomPlayerAndTheFirstEightObjects) {
  data::Character& p = chars[0];
  p.x = 120;
  p.y = 150;
  // Views are stored from 0 and shown from 1, so 2 appears as "view 3"; loop and frame appear as
  // stored.
  p.view = 2;
  p.loop = 1;
  p.frame = 3;
  // Two more than the text lists: objects 8 and 9 must not appear.
  state.object_count = 10;
  // Object 0 shows sprite 5, which is loaded; object 1 a sprite not loaded.
  gfx::sprite_cache.set_image(5, create_bitmap_ex(8, 7, 9));
  gfx::sprite_width[5] = 7;
  gfx::sprite_height[5] = 9;
  world::RoomObject& a = state.objects[0];
  a.x = 10;
  a.y = 20;
  a.sprite = 5;
  a.on = 1;
  a.moving = 3;
  a.cycling = 12;
  a.transparency = 40;
  world::RoomObject& b = state.objects[1];
  b.x = -5;
  b.sprite = 14999;
  // Only a positive value counts as moving: 3 above gives "yes", -1 here gives "no".
  b.moving = -1;
  b.flags = 1;  // not clickable
  // The tail of an untouched object. Flags of 0 give clkble:1, while flag 1 on object 1 turns it
  // to 0.
  const std::string none = " on:0 moving:no animating:0 slot:0 trnsp:0 clkble:1";
  std::string objects =
      "[Object 0: (10,20) size (7 x 9) on:1 moving:yes animating:12 slot:5 trnsp:40 clkble:1"
      "[Object 1: (-5,0) size (0 x 0) on:0 moving:no animating:0 slot:14999 trnsp:0 clkble:0";
  for (int i = 2; i < 8; i++) objects += "[Object " + std::to_string(i) + ": (0,0) size (0 x 0)" + none;
  EXPECT_EQ(core::room_information_text(), "In room 4[Player at 120, 150 (view 3, loop 1, frame 3)" + objects);

  // With no objects left, the pause and wait lines follow the player's line directly, each opened
  // by "[".
  core::pause_level = 1;
  script::play_state.disabled_user_interface = 1;
  state.object_count = 0;
  EXPECT_EQ(core::room_information_text(),
            "In room 4[Player at 120, 150 (view 3, loop 1, frame 3)[Game paused.[Game in Wait state");
}

TEST_F(RoomInformation, OnlyTheCharactersInTheRoomAreListed) {
  for (int i = 0; i < 3; i++) {
    data::Character& c = chars[i];
    std::snprintf(c.name, sizeof c.name, "Char%d", i);
    // Characters 0 and 2 share the displayed room 4; character 1 is put in room 7 and must be left
    // out.
    c.room = i == 1 ? 7 : 4;
    c.view = 0;
    c.x = 10 * i;
    c.y = 100;
    c.z = 2;
    c.idle_view = -1;
    c.idle_time = 20;
    c.idle_left = 5;
    c.following = -1;
    // Printed in hexadecimal without a prefix, hence "flags:4A".
    c.flags = 0x4A;
    script::play_state.char_zoom[i] = 100;
  }
  chars[2].walking = 3;
  chars[2].animating = 1;
  chars[2].wait = 6;
  // Builds the expected entry from what differs between the two listed characters. The view is 0
  // in the record and 1 in the text, whereas the idle view of -1 is shown unchanged.
  const auto line = [](int n, int x, const char* walk_anim_follow, int wait) {
    return "Char" + std::to_string(n) + " (view/loop/frm:1,0,0  x/y/z:" + std::to_string(x) +
           ",100,2  idleview:-1,time:20,left:5 " + walk_anim_follow + " flags:4A wait:" + std::to_string(wait) +
           " zoom:100)[";
  };
  // Character 1 is in another room.
  EXPECT_EQ(core::room_characters_text(), "CHARACTERS IN THIS ROOM:[" + line(0, 0, "walk:0 anim:0 follow:-1", 0) +
                                              line(2, 20, "walk:3 anim:1 follow:-1", 6));
}

// Each entry is added while the text so far is at most 430 characters long:
// with names of 28 characters the fourth entry starts at exactly 430, with 29
// at 433.
TEST_F(RoomInformation, TheCharacterListStopsBeyond430Characters) {
  // Replaces the fixture's three characters, because four entries are needed to reach the limit.
  // TearDown drops the pointer to this local array.
  data::Character many[6];
  std::memset(many, 0, sizeof many);
  script::characters = many;
  data::game_definition.character_count = 6;
  for (int i = 0; i < 6; i++) script::play_state.char_zoom[i] = 0;
  // 107 characters long. With the heading's 25, three entries with 28-letter names end at 25 + 3 *
  // 135 = 430, and with 29 letters at 25 + 3 * 136 = 433.
  const std::string rest =
      " (view/loop/frm:1,0,0  x/y/z:0,0,0  idleview:0,time:0,left:0 walk:0 anim:0 follow:0 flags:0 wait:0 zoom:0)[";
  for (auto [name_length, entries] : {std::pair<size_t, int>{28, 4}, {29, 3}}) {
    SCOPED_TRACE(name_length);
    for (data::Character& c : many) {
      // Wiping the whole name first leaves a zero byte behind the letters, which ends the string.
      std::memset(c.name, 0, sizeof c.name);
      std::memset(c.name, 'n', name_length);
      c.room = 4;
    }
    std::string expected = "CHARACTERS IN THIS ROOM:[";
    for (int i = 0; i < entries; i++) expected += std::string(name_length, 'n') + rest;
    EXPECT_EQ(core::room_characters_text(), expected);
  }
}

TEST(DebugConsole, BackquoteTogglesItsShownState) {
  // Starts from a known state, as the flag is global and another test may have changed it.
  base::set_debug_console_shown(false);
  core::toggle_debug_console();
  EXPECT_TRUE(base::debug_console_shown());
  core::toggle_debug_console();
  EXPECT_FALSE(base::debug_console_shown());
}

}  // namespace
