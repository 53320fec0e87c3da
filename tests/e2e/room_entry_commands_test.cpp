// The engine on a test game whose room runs interaction command lists when
// the player enters it: before the fade-in the list gives the player item 2;
// after the fade-in it walks the player across the room (blocking), gives
// item 1, shows the room's message 0 in a box that goes after its time (the
// global script's "game_start" lets boxes time out), and runs the room
// script's handler "room_a", which
// writes the player's position, the counts of both items and the length of
// the inventory list to a file, then quits.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_blocks.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

// A field of an imported record: its byte offset, and whether it is an int16.
struct Field {
  const char* import;
  int offset;
  bool int16;
};

// A room script whose handler room_a opens `file`, writes each of `fields`
// by FileWriteInt, closes the file and quits.
std::string recording_script(const std::string& imports, const char* file, const std::vector<Field>& fields) {
  std::string s = imports +
                  ".data\n"
                  "handle: .int 0\n"
                  ".strings\n"
                  "name: .asciz \"" +
                  file +
                  "\"\n"
                  "mode: .asciz \"wb\"\n"
                  ".code\n"
                  ".func room_a$0\n"
                  "sourceline 1\n"
                  "$mov bx, @str name\n$mov cx, @str mode\nfarcall FileOpen, bx, cx\n"
                  "$mov mar, @data handle\n$memwrite ax\n";
  for (const Field& f : fields)
    s += "$mov mar, @data handle\n$memread cx\n"
         "$mov mar, @import " + std::string(f.import) + "\n$add mar, " + std::to_string(f.offset) + "\n" +
         (f.int16 ? "$memread.w bx\n" : "$memread bx\n") + "farcall FileWriteInt, cx, bx\n";
  return s +
         "$mov mar, @data handle\n$memread cx\n"
         "farcall FileClose, cx\n"
         "$mov bx, 0\nfarcall QuitGame, bx\n"
         "ret\n";
}

// The room script's handler: "state.dat" gets x, y, the counts of items 1
// and 2 (int16 at 112 + 2 n of the character record) and
// game.inventory_list_count (at 0xEC), each by FileWriteInt.
const std::string kRoomScript =
    recording_script(".import player\n.import game\n", "state.dat",
                     {{"player", 20, false}, {"player", 24, false}, {"player", 114, true}, {"player", 116, true},
                      {"game", 236, false}});

// game.skip_display (at 0x11C) = 2: boxes go after their time.
const char* const kGlobalScript =
    ".import game\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    "$mov mar, @import game\n$add mar, 284\n$mov bx, 2\n$memwrite bx\n"
    "ret\n";

testkit::CommandSpec command(int type, std::vector<int32_t> args) {
  testkit::CommandSpec c;
  c.type = type;
  for (size_t i = 0; i < args.size(); i++) c.args[i].value = args[i];
  return c;
}

std::vector<int32_t> read_ints(const std::string& bytes) {
  std::vector<int32_t> out;
  if (bytes.size() % 5 != 0) return out;
  for (size_t i = 0; i < bytes.size(); i += 5) {
    if (bytes[i] != 'I') return {};
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1 + k])) << (8 * k);
    out.push_back(static_cast<int32_t>(v));
  }
  return out;
}

// The game with the three sprites of these tests, `rooms` and a patterned
// font.
void write_package(const testkit::TempDir& d, const testkit::GameSpec& game,
                   const std::vector<std::pair<int, testkit::RoomSpec>>& rooms) {
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)},
                   testkit::SpriteImage{1, 8, 20, std::vector<uint8_t>(160, 9)},
                   testkit::SpriteImage{1, 6, 6, std::vector<uint8_t>(36, 5)}};
  const testkit::WfnSpec font = testkit::patterned_wfn(6, 8);
  e2e::write_game_with_rooms(d, game, sprites, rooms, &font);
}

void write_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 1;
  game.global_script = testkit::assemble_scom(kGlobalScript);
  game.views.push_back(testkit::make_view(8, 3, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  game.characters[0].walk_speed = 4;
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", 2), testkit::make_item("Coin", 2)};
  game.header.inventory_count = 3;
  game.sprite_flags.assign(3, 0);

  testkit::RoomSpec room = testkit::minimal_room();
  room.compiled_script = testkit::assemble_scom(kRoomScript);
  room.messages = {{"You are here."}};
  auto before_fade_in = std::make_shared<testkit::CommandListSpec>();
  before_fade_in->commands = {command(13, {2})};  // give item 2
  auto after_fade_in = std::make_shared<testkit::CommandListSpec>();
  after_fade_in->commands = {
      command(19, {0, 200, 150, 1}),  // walk the player, waiting for the walk
      command(13, {1}),               // give item 1
      command(4, {0}),                // room message 0
      command(1, {0}),                // run room_a
  };
  room.room_interaction.event_types.assign(8, 0);
  room.room_interaction.responses.resize(8);
  room.room_interaction.responses[5] = before_fade_in;
  room.room_interaction.responses[7] = after_fade_in;

  write_package(d, game, {{2, room}});
}

TEST(RoomEntryCommandsE2E, EnteringTheRoomWalksGivesShowsAndRunsTheHandler) {
  testkit::TempDir d;
  write_game(d);
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  const std::vector<int32_t> state = read_ints(e2e::read_file(d.file("state.dat")));
  ASSERT_EQ(state.size(), 5u) << "room_a ran and wrote its record\n" << e2e::read_file(d.file("engine.out"));
  EXPECT_NEAR(state[0], 200, 4) << "the walk ended before the handler ran";
  EXPECT_NEAR(state[1], 150, 3);
  EXPECT_EQ(state[2], 1) << "item 1 given after the fade-in";
  EXPECT_EQ(state[3], 1) << "item 2 given before the fade-in";
  EXPECT_EQ(state[4], 2) << "both items listed";
}

// Room 3's handler: "arrived.dat" gets the player's room, x, y and count of
// item 1, each by FileWriteInt; then the game quits.
const std::string kArrivalScript = recording_script(
    ".import player\n", "arrived.dat",
    {{"player", 12, false}, {"player", 20, false}, {"player", 24, false}, {"player", 114, true}});

// Room 2's entry list walks the player (waiting for the walk) across a
// region whose "walks onto" event sends the player to room 3 at (60, 150);
// the entry list would then give item 1. Room 3's entry list runs room_a.
void write_region_game(const testkit::TempDir& d) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 1;
  game.views.push_back(testkit::make_view(8, 3, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 40, 150);
  game.characters[0].walk_speed = 4;
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", 2)};
  game.header.inventory_count = 2;
  game.sprite_flags.assign(3, 0);

  testkit::RoomSpec walk_room = testkit::minimal_room();
  auto walk = std::make_shared<testkit::CommandListSpec>();
  walk->commands = {
      command(19, {0, 280, 150, 1}),  // walk the player across, waiting for the walk
      command(13, {1}),               // give item 1: never reached
  };
  walk_room.room_interaction.event_types.assign(8, 0);
  walk_room.room_interaction.responses.resize(8);
  walk_room.room_interaction.responses[7] = walk;
  walk_room.region_mask.pixels.assign(320 * 200, 0);
  for (int y = 0; y < 200; y++)
    for (int x = 120; x < 140; x++) walk_room.region_mask.pixels[y * 320 + x] = 1;
  walk_room.regions.resize(2);
  auto leave = std::make_shared<testkit::CommandListSpec>();
  leave->commands = {command(25, {3, 60, 150})};  // to room 3 at (60, 150)
  walk_room.regions[1].interaction.event_types.assign(3, 0);
  walk_room.regions[1].interaction.responses.resize(3);
  walk_room.regions[1].interaction.responses[1] = leave;  // walks onto

  testkit::RoomSpec arrival = testkit::minimal_room();
  arrival.compiled_script = testkit::assemble_scom(kArrivalScript);
  auto arrive = std::make_shared<testkit::CommandListSpec>();
  arrive->commands = {command(1, {0})};  // run room_a
  arrival.room_interaction.event_types.assign(8, 0);
  arrival.room_interaction.responses.resize(8);
  arrival.room_interaction.responses[7] = arrive;

  write_package(d, game, {{2, walk_room}, {3, arrival}});
}

TEST(RoomEntryCommandsE2E, AWalkOntoARegionThatChangesTheRoomEndsTheEntryList) {
  testkit::TempDir d;
  write_region_game(d);
  EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_FRAMES=600"), 91)
      << e2e::read_file(d.file("engine.out"));
  const std::vector<int32_t> state = read_ints(e2e::read_file(d.file("arrived.dat")));
  ASSERT_EQ(state.size(), 4u) << "room 3's handler ran\n" << e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(state[0], 3) << "the player arrived in room 3";
  EXPECT_EQ(state[1], 60);
  EXPECT_EQ(state[2], 150);
  EXPECT_EQ(state[3], 0) << "the old entry list stopped at the room change";
}

}  // namespace
