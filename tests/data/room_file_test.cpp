/*
 * Checks the room loader from the outside: a test builds a room as bytes, saves them to a
 * temporary file, loads that file into a RoomDefinition and compares the fields or the fatal
 * message. Bytes mostly come from a RoomSpec, which the test kit turns into one main block and
 * optional blocks behind it, and in one test from values written by hand. The fixture turns a
 * fatal engine exit into an exception, so a refused room gives a string to compare instead of
 * ending the test program. Room versions 17 to 22 are accepted, and later versions add fields to
 * the main block, so several expectations depend on the version.
 */
#include "data/room_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/strings.h"
#include "qav_keys.h"
#include "data/compiled_script.h"
#include "testkit/allegro_env.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/image_encoders.h"
#include "testkit/room_writer.h"
#include "testkit/scom_writer.h"
#include "testkit/tempdir.h"

using testkit::RoomBlock;
using testkit::RoomSpec;

namespace {

using Bytes = std::vector<uint8_t>;

class RoomFileTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so the temporary directory and the poll
  // counter are not shared between tests. The exit handler is global state: it has to throw before
  // the first load, because fatal_or_load can only catch an EngineExit, and TearDown takes it out
  // again.
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    data::open_archive(nullptr);
  }
  void TearDown() override { base::set_exit_handler(nullptr); }

  // Each call writes the same name, room1.zol, so a second load in one test replaces the first
  // file. BadRoomsEndTheGame builds its expected messages from that name, and the two must change
  // together. A failed ASSERT_TRUE leaves only this helper, not the calling test, which then goes
  // on with the room as it was.
  void load_bytes(const Bytes& bytes, data::RoomDefinition& room) {
    std::string path = dir.file("room1.zol");
    data::DataWriter w;
    w.bytes(bytes);
    ASSERT_TRUE(w.save(path));
    load_room(path.c_str(), room);
  }
  // The message the load ends with, or "" when it returns.
  std::string fatal_or_load(const Bytes& bytes, data::RoomDefinition& room) {
    try {
      load_bytes(bytes, room);
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "";
  }
  // Loads into a fresh room that is thrown away, for tests that want only the message. Tests that
  // look at the room after a load, or load twice into one room, call fatal_or_load or load_bytes
  // with their own.
  std::string fatal(const Bytes& bytes) {
    data::RoomDefinition room;
    return fatal_or_load(bytes, room);
  }

  testkit::TempDir dir;
  testkit::CountedRoomLoadPoll sound_poll;
};

// A room that uses what every version can hold: objects with names, hotspots,
// messages, local variables, regions, scaling areas, three background frames,
// a script with its source, properties.
RoomSpec rich_room(int16_t version) {
  // The values differ from slot to slot so that a reader that is off by one field or one index
  // shows up. EveryVersionReadsWhatItHolds repeats these numbers, so a change here needs the
  // matching change there. The version only picks the file layout: fields that an older layout
  // lacks are still set here, and the test expects their defaults after loading.
  RoomSpec s = testkit::minimal_room(version);
  s.walkbehind_baselines = {0, 120, 150};
  s.hotspots.resize(3);
  s.hotspots[1].name = "Door";
  s.hotspots[1].walk_x = 50;
  s.hotspots[1].walk_y = 160;
  s.hotspots[2].interaction.event_types = {1, 2};
  s.hotspots[2].interaction.responses = {testkit::command_list({1, 2}), nullptr};
  s.hotspots[2].properties.values = {{"Colour", "red"}};
  // Gives object 0 sprite 10, x 0, off, baseline -1, and object 1 sprite 11, x 20, on, baseline
  // 140. The Weight property is the index as text, so object 1 must read back "1".
  for (int i = 0; i < 2; i++) {
    testkit::RoomObjectSpec o;
    o.sprite = static_cast<int16_t>(10 + i);
    o.x = static_cast<int16_t>(20 * i);
    o.y = 100;
    o.on = static_cast<int16_t>(i);
    o.baseline = i == 0 ? -1 : 140;
    o.name = i == 0 ? "Key" : "Lamp";
    o.properties.values = {{"Weight", std::to_string(i)}};
    s.objects.push_back(o);
  }
  s.room_interaction.event_types = {1, 2, 3, 4, 5, 6, 7, 8};
  s.room_interaction.responses.resize(8);
  s.room_interaction.responses[7] = testkit::command_list({3});
  data::InteractionVariable v{};
  std::strcpy(v.name, "counter");
  v.value = 7;
  s.local_variables = {v};
  s.regions.resize(2);
  s.regions[1].light = -40;
  s.regions[1].tint = 0x112233;
  // In the order the test reads them back: zoom 100, light 5, bottom zoom 50, top 40. The last two
  // are expected only from version 18 on.
  s.walkable_areas[1] = {100, 5, 50, 40, 190};
  // The fields are text, speaker and flags. The byte 0xC8 at the end of a text is a continuation
  // mark: the loader strips it and sets kMessageContinues, which is added to the flags stored in
  // the file, here 2.
  s.messages = {{"Hello", 1, 0}, {"It goes on\xc8", 0, 2}};
  s.password = "secret";
  s.options[data::kRoomOptionStartMusic] = 3;
  s.player_views[1] = 4;
  // A palette entry takes four bytes, so byte 4 is the red value of colour 1, which the test reads
  // as palette[1].r.
  s.palette[4] = 63;
  s.walkable_mask.pixels.assign(320 * 200, 1);
  // One pixel of the walkable mask differs from the region mask, which is 1 all over. Pixel (0, 0)
  // therefore tells which mask the loaded regions came from: 0 means the walkable areas, 1 the
  // stored region mask.
  s.walkable_mask.pixels[0] = 0;
  s.walkbehind_mask.pixels.assign(320 * 200, 0);
  // Pixels lie row by row, so index 320 * 199 is column 0 of the last row, y 199. Reading it back
  // proves that the mask was unpacked to its very end.
  s.walkbehind_mask.pixels[320 * 199] = 2;
  s.hotspot_mask.pixels.assign(320 * 200, 1);
  s.region_mask.pixels.assign(320 * 200, 1);
  s.extra_frames.resize(2);
  s.extra_frames[0].pixels.assign(320 * 200, 2);
  s.extra_frames[1].pixels.assign(320 * 200, 3);
  s.extra_frame_palettes = {Bytes(1024, 1)};
  s.frame_speed = 9;
  s.frame_palette_shared = {0, 1, 0};
  testkit::ScomImage scom;
  // The size of the global data identifies the script: 8 bytes here, against 24 in the script that
  // replaces it in BlocksInAnyOrderAndRepeated.
  scom.global_data = Bytes(8, 0);
  s.compiled_script = testkit::write_compiled_script(scom);
  s.script_source = "function room_a() {}";
  s.has_properties = true;
  s.room_properties.values = {{"Dark", "1"}};
  return s;
}

TEST_F(RoomFileTest, EveryVersionReadsWhatItHolds) {
  // Runs over the whole accepted range, so raising kMaxRoomVersion brings the new version under
  // test by itself. SCOPED_TRACE puts the version into a failure message, which would otherwise
  // not say which pass failed.
  for (int16_t version = data::kMinRoomVersion; version <= data::kMaxRoomVersion; version++) {
    SCOPED_TRACE(version);
    data::RoomDefinition room;
    load_bytes(testkit::write_room_file(rich_room(version)), room);
    EXPECT_EQ(room.walkbehind_count, 3);
    EXPECT_EQ(room.walkbehind_baselines[2], 150);
    EXPECT_EQ(room.hotspot_count, 3);
    EXPECT_STREQ(room.hotspot_names[0], "No hotspot");
    EXPECT_STREQ(room.hotspot_names[1], "Door");
    // The spec describes three hotspots, 0 to 2, so slot 19 has no name of its own and must show
    // the default made from its index.
    EXPECT_STREQ(room.hotspot_names[19], "Hotspot 19");
    EXPECT_EQ(room.hotspot_walk_to[1].x, 50);
    EXPECT_EQ(room.hotspot_interactions[2]->event_count, 2);
    // An ASSERT, because the next line follows the pointer and a null would crash the whole test
    // program instead of failing one test.
    ASSERT_NE(room.hotspot_interactions[2]->responses[0], nullptr);
    EXPECT_EQ(room.hotspot_interactions[2]->responses[0]->command_count, 2);
    EXPECT_STREQ(room.hotspot_properties[2].get_value("Colour"), "red");
    EXPECT_EQ(room.object_count, 2);
    EXPECT_EQ(room.objects[1].sprite, 11);
    EXPECT_EQ(room.objects[1].x, 20);
    EXPECT_EQ(room.objects[1].on, 1);
    EXPECT_EQ(room.object_baselines[0], -1);
    EXPECT_EQ(room.object_baselines[1], 140);
    EXPECT_STREQ(room.object_names[0], "Key");
    EXPECT_STREQ(room.object_properties[1].get_value("Weight"), "1");
    ASSERT_NE(room.room_interaction->responses[7], nullptr);
    EXPECT_STREQ(room.messages[0].get(), "Hello");
    EXPECT_EQ(room.message_infos[0].speaker, 1);
    EXPECT_STREQ(room.messages[1].get(), "It goes on");
    // Both sources of the flags must survive: the stored value gives kMessageShown and the
    // stripped 0xC8 gives kMessageContinues. Overwriting one with the other would fail here.
    EXPECT_EQ(room.message_infos[1].flags, data::kMessageContinues | data::kMessageShown);
    EXPECT_STREQ(room.password, "secret");
    EXPECT_EQ(room.options[data::kRoomOptionStartMusic], 3);
    EXPECT_EQ(room.walkable_views[1], 4);
    EXPECT_EQ(room.palette[1].r, 63);
    // The main background is frame 0 and must have the room's own palette as its frame palette.
    // Frame 1 takes the first extra palette, which is filled with ones.
    EXPECT_EQ(room.frame_palettes[0][1].r, 63);
    EXPECT_EQ(room.frame_palettes[1][0].r, 1);
    EXPECT_EQ(room.frame_count, 3);
    EXPECT_EQ(room.frame_speed, 9);
    ASSERT_NE(room.frames[2], nullptr);
    EXPECT_EQ(getpixel(room.frames[0], 5, 5), 1);
    EXPECT_EQ(getpixel(room.frames[2], 5, 5), 3);
    EXPECT_EQ(getpixel(room.walkable_mask, 0, 0), 0);
    EXPECT_EQ(getpixel(room.walkbehind_mask, 0, 199), 2);
    ASSERT_NE(room.script, nullptr);
    EXPECT_EQ(room.script->global_data.size(), 8u);
    EXPECT_STREQ(room.script_source.get(), "function room_a() {}");
    EXPECT_STREQ(room.room_properties.get_value("Dark"), "1");
    EXPECT_EQ(room.area_zoom[1], 100);
    EXPECT_EQ(room.area_light[1], 5);

    // Continuous scaling came with version 18.
    EXPECT_EQ(room.area_bottom_zoom[1], version >= 18 ? 50 : data::kNoContinuousScaling);
    EXPECT_EQ(room.area_top[1], version >= 18 ? 40 : -1);
    // Local variables with 19.
    ASSERT_EQ(room.local_variables.size(), version >= 19 ? 1u : 0u);
    if (version >= 19) {
      EXPECT_STREQ(room.local_variables[0].name, "counter");
      EXPECT_EQ(room.local_variables[0].value, 7);
    }
    // Palette-shared flags with 20.
    EXPECT_EQ(room.frame_palette_shared[1], version >= 20 ? 1 : 0);
    // Regions with 21; before, the regions are the walkable areas.
    if (version >= 21) {
      EXPECT_EQ(room.region_count, 2);
      EXPECT_EQ(room.region_light[1], -40);
      EXPECT_EQ(room.region_tint[1], 0x112233);
      EXPECT_EQ(getpixel(room.region_mask, 0, 0), 1);
    } else {
      EXPECT_EQ(room.region_count, 0);
      // Light 5 is that of walkable area 1, not the -40 the spec gives region 1. The tint stays 0
      // because a walkable area has none to pass on.
      EXPECT_EQ(room.region_light[1], 5);
      EXPECT_EQ(room.region_tint[1], 0);
      EXPECT_EQ(getpixel(room.region_mask, 0, 0), 0);
      EXPECT_EQ(getpixel(room.region_mask, 1, 0), 1);
    }
  }
}

// A version-17 main block written from the format tables, byte by byte.
TEST_F(RoomFileTest, HandMadeVersion17Room) {
  // Writes the fields in exactly the order the loader reads them, so a line moved or given another
  // width shifts everything behind it. This test does not rely on the room writer for the main
  // block's layout, so a mistake shared by that writer and the loader can still be noticed.
  data::DataWriter main;
  main.i32(0);  // colour depth below 1 counts as 1
  main.i16(1);
  main.i16(77);  // walk-behind baseline
  main.i32(0);   // hotspot count 0 means 20
  // The walk-to points are (i, 2 * i), so hotspot 19 must end up with y 38. All 20 have to be
  // written, since the stored count 0 stands for 20.
  for (int i = 0; i < 20; i++) {
    main.i16(static_cast<int16_t>(i));
    main.i16(static_cast<int16_t>(2 * i));
  }
  for (int i = 0; i < 20; i++) main.fixed_string(i == 3 ? "Window" : "", 30);
  main.i32(1);  // one polygon, kept
  // With the byte behind them, the 243 zeros make up a polygon record of 244 bytes. The 9 lands at
  // index 243, which shows that the record is kept whole.
  main.zeros(243);
  main.u8(9);
  main.i16(30);  // top, bottom, left, right
  main.i16(190);
  main.i16(5);
  main.i16(315);
  main.i16(1);  // one object: sprite, x, y, unused, on
  // The fourth value, 99, is a filler the loader must step over. If it were taken for the on flag,
  // objects[0].on would be 99 instead of 1.
  for (int16_t v : {4, 10, 20, 99, 1}) main.i16(v);
  for (int i = 0; i < 22; i++) main.i32(0);  // 20 hotspots, 1 object, the room: absent
  main.i32(-1);                               // object baseline
  main.i16(640);
  main.i16(400);
  main.i16(2);
  main.i32(2);  // walkable areas: zooms, then lights
  // The zooms of both areas come first, then both lights: area 1 gets zoom 80 and light 12. Read
  // as pairs, it would get 0 and 12.
  for (int16_t v : {0, 80, 0, 12}) main.i16(v);
  main.zeros(11 + 10);
  main.i16(1);  // one message, flags, plain text
  main.u8(0);
  main.u8(0);
  write_string("Plain", main);
  main.i16(1);  // one animation, skipped
  main.zeros(244);
  for (int i = 0; i < 16; i++) main.i16(0);
  testkit::BackgroundBlock bg;
  Bytes pixels(8 * 4, 6);
  bg.image = testkit::background_image_bytes(8, 4, pixels.data());
  testkit::write_lzw_background(main, bg);
  Bytes mask(8 * 4, 1);
  // The four masks are all ones, so region_mask is 1 at (7, 3), the last pixel of an 8 by 4
  // picture, whichever mask the loader takes it from.
  for (int i = 0; i < 4; i++) testkit::write_rle_mask(main, 8, 4, mask.data());

  data::DataWriter file;
  // The file frame is the version in two bytes, then for each block a type byte, a four-byte
  // length and the data, and at the end the byte 0xFF. The first block's data thus begins at
  // offset 2 + 1 + 4 = 7.
  file.i16(17);
  file.u8(1);
  file.i32(static_cast<int32_t>(main.size()));
  file.bytes(main.data());
  file.u8(0xFF);
  data::RoomDefinition room;
  load_bytes(file.data(), room);
  EXPECT_EQ(room.color_depth, 1);
  EXPECT_EQ(room.walkbehind_baselines[0], 77);
  EXPECT_EQ(room.hotspot_count, 20);
  EXPECT_EQ(room.hotspot_walk_to[19].y, 38);
  EXPECT_STREQ(room.hotspot_names[3], "Window");
  EXPECT_EQ(room.polygon_count, 1);
  EXPECT_EQ(room.polygons[0][243], 9);
  EXPECT_EQ(room.top, 30);
  EXPECT_EQ(room.right, 315);
  EXPECT_EQ(room.objects[0].on, 1);
  EXPECT_EQ(room.width, 640);
  EXPECT_EQ(room.resolution, 2);
  EXPECT_EQ(room.area_zoom[1], 80);
  EXPECT_EQ(room.area_light[1], 12);
  EXPECT_EQ(room.region_light[1], 12);
  EXPECT_STREQ(room.messages[0].get(), "Plain");
  EXPECT_EQ(room.frames[0]->w, 8);
  EXPECT_EQ(getpixel(room.region_mask, 7, 3), 1);
  EXPECT_EQ(room.frame_count, 1);
}

TEST_F(RoomFileTest, BlocksInAnyOrderAndRepeated) {
  RoomSpec s = rich_room(22);
  std::vector<RoomBlock> blocks = testkit::room_blocks(s);
  // Script and source before the main block, the other blocks reversed
  // behind it; a second script block replaces the first.
  std::vector<RoomBlock> odd;
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    if (it->type == 7 || it->type == 2) odd.push_back(*it);
  // Relies on room_blocks putting the main block first. Only types 7 and 2 may go before it here:
  // blocks 5, 6 and 8 ahead of the main block are fatal, as BadRoomsEndTheGame shows.
  odd.push_back(blocks[0]);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
    if (it->type != 7 && it->type != 2 && it->type != 1) odd.push_back(*it);
  testkit::ScomImage scom;
  scom.global_data = Bytes(24, 0);
  odd.push_back({7, testkit::write_compiled_script(scom)});
  data::RoomDefinition room;
  load_bytes(testkit::write_room_file(22, odd), room);
  EXPECT_STREQ(room.object_names[1], "Lamp");
  EXPECT_EQ(room.frame_count, 3);
  EXPECT_EQ(room.script->global_data.size(), 24u);
  EXPECT_STREQ(room.room_properties.get_value("Dark"), "1");
}

TEST_F(RoomFileTest, BlockLongerThanItsReaderResumesAtItsEnd) {
  RoomSpec s = rich_room(22);
  std::vector<RoomBlock> blocks = testkit::room_blocks(s);
  // The stored length grows with the data, so the loader has to jump to the end the length gives.
  // If it went on from where the block's reader stopped, it would take 0xEE for the next block
  // type.
  for (RoomBlock& b : blocks) b.data.insert(b.data.end(), 13, 0xEE);
  data::RoomDefinition room;
  load_bytes(testkit::write_room_file(22, blocks), room);
  EXPECT_STREQ(room.object_names[0], "Key");
  EXPECT_EQ(room.frame_count, 3);
}

TEST_F(RoomFileTest, BackgroundFrameCountOneSetsOnlyTheSpeed) {
  RoomSpec s = testkit::minimal_room(22);
  std::vector<RoomBlock> blocks = testkit::room_blocks(s);
  // The bytes are the frame count, the speed and one palette flag per frame. The count includes
  // the main background, so 1 means that no picture follows in the block.
  blocks.push_back({6, {1, 12, 0}});
  data::RoomDefinition room;
  load_bytes(testkit::write_room_file(22, blocks), room);
  EXPECT_EQ(room.frame_count, 1);
  EXPECT_EQ(room.frame_speed, 12);
}

TEST_F(RoomFileTest, ReloadClearsWhatTheNextRoomLeavesOut) {
  // The same room object is used for both loads on purpose: a fresh one would be empty anyway and
  // prove nothing about the clearing.
  data::RoomDefinition room;
  load_bytes(testkit::write_room_file(rich_room(22)), room);
  load_bytes(testkit::write_room_file(testkit::minimal_room(22)), room);
  EXPECT_EQ(room.frame_count, 1);
  EXPECT_EQ(room.frames[1], nullptr);
  EXPECT_EQ(room.script, nullptr);
  EXPECT_EQ(room.script_source, nullptr);
  EXPECT_EQ(room.messages[0], nullptr);
  EXPECT_EQ(room.object_count, 0);
  EXPECT_EQ(room.object_names[0][0], 0);
  EXPECT_EQ(room.room_properties.get_value("Dark"), nullptr);
  // The interaction objects themselves must still exist after the reload, with their contents
  // reset, because the test follows the pointers without checking them.
  EXPECT_EQ(room.room_interaction->responses[7], nullptr);
  EXPECT_EQ(room.object_interactions[0]->event_count, 0);
  EXPECT_EQ(room.local_variables.size(), 0u);
}

// An unreadable compiled script does not end the load: the room keeps a null
// script, marked as one the file holds, and the reader's reason stays in the
// script error text. Reloading a room without a script clears the mark.
TEST_F(RoomFileTest, UnreadableScriptIsKeptAsNull) {
  struct Case {
    const char* name;
    Bytes script;
    const char* error;
  };
  Bytes truncated = testkit::write_compiled_script(testkit::ScomImage{});
  truncated.resize(truncated.size() - 4);  // no end marker
  // A null error means that the exact wording is left open: the check then only asks that the text
  // starts with "Runtime error: ".
  std::vector<Case> cases = {
      {"bad signature", {'S', 'C', 'O', 'X'},
       "Runtime error: file was not written by fwrite_script or seek position is incorrect"},
      {"cut short", truncated, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<RoomBlock> blocks = testkit::room_blocks(testkit::minimal_room(22));
    blocks.push_back({7, c.script});
    data::RoomDefinition room;
    // The text is global and keeps its last content, so without this reset the second case could
    // pass on the message left by the first.
    data::script_error_text[0] = 0;
    ASSERT_EQ(fatal_or_load(testkit::write_room_file(22, blocks), room), "");
    EXPECT_TRUE(room.holds_script);
    EXPECT_EQ(room.script, nullptr);
    if (c.error) {
      EXPECT_STREQ(data::script_error_text, c.error);
    } else {
      EXPECT_EQ(std::string(data::script_error_text).rfind("Runtime error: ", 0), 0u) << data::script_error_text;
    }
    load_bytes(testkit::write_room_file(testkit::minimal_room(22)), room);
    EXPECT_FALSE(room.holds_script);
  }
  // A readable script is held too.
  data::RoomDefinition room;
  load_bytes(testkit::write_room_file(rich_room(22)), room);
  EXPECT_TRUE(room.holds_script);
  EXPECT_NE(room.script, nullptr);
}

TEST_F(RoomFileTest, MessageContinueFlag) {
  for (int16_t version : {21, 22}) {
    SCOPED_TRACE(version);
    RoomSpec s = testkit::minimal_room(version);
    // Covers the mark behind a text, no mark, an empty text and the mark alone. The empty text has
    // no last byte to look at, and the mark alone must become an empty text that still continues.
    s.messages = {{"Go on\xc8", 0, 0}, {"Go on", 0, 0}, {"", 0, 0}, {"\xc8", 0, 0}};
    data::RoomDefinition room;
    load_bytes(testkit::write_room_file(s), room);
    EXPECT_STREQ(room.messages[0].get(), "Go on");
    EXPECT_EQ(room.message_infos[0].flags, data::kMessageContinues);
    EXPECT_STREQ(room.messages[1].get(), "Go on");
    EXPECT_EQ(room.message_infos[1].flags, 0);
    EXPECT_STREQ(room.messages[2].get(), "");
    EXPECT_EQ(room.message_infos[2].flags, 0);
    EXPECT_STREQ(room.messages[3].get(), "");
    EXPECT_EQ(room.message_infos[3].flags, data::kMessageContinues);
  }
}

TEST_F(RoomFileTest, LongMessagesAreCutToTheBuffer) {
  for (int16_t version : {21, 22}) {
    RoomSpec s = testkit::minimal_room(version);
    // The second message is the real probe: the loader must consume all 5000 characters while it
    // keeps only what fits, or "next" would be read from the middle of the first text.
    s.messages = {{std::string(5000, 'a'), 0, 0}, {"next", 0, 0}};
    data::RoomDefinition room;
    load_bytes(testkit::write_room_file(s), room);
    EXPECT_LT(std::strlen(room.messages[0].get()), static_cast<size_t>(data::kRoomMessageBufferSize));
    EXPECT_STREQ(room.messages[1].get(), "next");
  }
}

TEST_F(RoomFileTest, MaskValueBeyondItsTableIsIgnored) {
  // An 8-bit bitmap of 4 by 4 pixels, so the coordinates -1 and 4 used below lie just outside it.
  BITMAP* m = create_bitmap_ex(8, 4, 4);
  clear_to_color(m, 3);
  putpixel(m, 1, 1, 40);
  EXPECT_EQ(data::room_mask_value(m, 0, 0, 16), 3);
  // The last argument is the size of the table the value will index, so it must be below that
  // size: 40 gives 0 with 16 entries and 40 with 41. Pixels outside the bitmap and a null bitmap
  // give 0 too, so a caller gets an index it can use.
  EXPECT_EQ(data::room_mask_value(m, 1, 1, 16), 0);
  EXPECT_EQ(data::room_mask_value(m, 1, 1, 41), 40);
  EXPECT_EQ(data::room_mask_value(m, -1, 0, 16), 0);
  EXPECT_EQ(data::room_mask_value(m, 0, 4, 16), 0);
  EXPECT_EQ(data::room_mask_value(nullptr, 0, 0, 16), 0);
  destroy_bitmap(m);
}

// One damaged room and the fatal text it must produce. The bytes come from a function, so a room
// is built only when its case runs. The text is split in two because the number between message
// and detail depends on the layout and is not compared.
struct BadRoom {
  const char* name;
  std::function<Bytes()> bytes;
  std::string message;  // how the message begins
  std::string detail = "";  // what it says after the offset, when it names one
};

// Puts the extra blocks behind the main block, or before it when main_first is false, which is how
// the cases for blocks that come too early are made.
Bytes with_main(const RoomSpec& s, std::vector<RoomBlock> extra, bool main_first = true) {
  std::vector<RoomBlock> blocks;
  if (main_first) blocks.push_back({1, testkit::room_main_block(s)});
  blocks.insert(blocks.end(), extra.begin(), extra.end());
  if (!main_first) blocks.push_back({1, testkit::room_main_block(s)});
  return testkit::write_room_file(s.version, blocks);
}

// Returns a minimal version-22 room with one change applied, so that each case shows only what is
// wrong with it.
RoomSpec with(std::function<void(RoomSpec&)> change) {
  RoomSpec s = testkit::minimal_room(22);
  change(s);
  return s;
}

TEST_F(RoomFileTest, BadRoomsEndTheGame) {
  const std::string path = dir.file("room1.zol");
  const std::string newer = "load_room: room file created with newer version (too many hotspots/objects)";
  // A corrupt room: the loader's text, then the reader's, which names the
  // file and the offset.
  const std::string corrupt = "LoadRoom: error in room file '" + path + "': " + path + " at offset ";
  // For hotspots, objects and regions, a count above the limit is reported as a newer room and a
  // negative one as corrupt. Messages, polygons, local variables and frames are corrupt whenever
  // they are out of range. The negative object count is -1 - 0x10000, or 0xFFFEFFFF: its low 16
  // bits are 0xFFFF, which reads as the -1 in the expected message.
  std::vector<BadRoom> cases = {
      {"version 16", [] { return testkit::write_room_file(16, {}); },
       "Load_Room: Bad packed file. Either the file requires a newer or older version of\nthis program or the file "
       "is corrupt.\n"},
      {"version 23", [] { return testkit::write_room_file(23, {}); },
       "Load_Room: Bad packed file. Either the file requires a newer or older version of\nthis program or the file "
       "is corrupt.\n"},
      {"no end marker", [] { return testkit::write_room_file(22, testkit::room_blocks(testkit::minimal_room()), false); },
       "LoadRoom: unexpected end of file while loading room"},
      {"block 9", [] { return with_main(testkit::minimal_room(), {{9, {}}}); },
       "LoadRoom: unknown block type 9 encountered in '" + path + "'"},
      {"block 3", [] { return with_main(testkit::minimal_room(), {{3, {}}}); },
       "Load_room: old room format. Please upgrade the room."},
      {"block 4", [] { return with_main(testkit::minimal_room(), {{4, {}}}); },
       "Load_room: old room format. Please upgrade the room."},
      {"object names", [] { return with_main(testkit::minimal_room(), {{5, {1}}}); },
       "Load_room: inconsistent blocks for object names"},
      {"properties version 2", [] { return with_main(testkit::minimal_room(), {{8, {2, 0, 0, 0}}}); },
       "LoadRoom: unknown Custom Properties block encounreted"},
      {"room properties", [] { return with_main(testkit::minimal_room(), {{8, {1, 0, 0, 0, 5, 0, 0, 0}}}); },
       "LoadRoom: error reading custom properties block"},
      {"hotspot properties",
       [] {
         RoomSpec s = with([](RoomSpec& r) { r.hotspots.resize(1); });
         data::DataWriter w;
         // Block version 1 and an empty set for the room itself are valid, so reading gets as far
         // as the set of the single hotspot, which fails. That has another message than a bad set
         // for the room.
         w.i32(1);
         testkit::write_property_values({}, w);
         testkit::write_property_values({3, {}}, w);
         return with_main(s, {{8, w.data()}});
       },
       "LoadRoom: errors encountered reading custom props"},
      {"no main block", [] { return testkit::write_room_file(22, {}); },
       "Load_room: the room file '" + path + "' has no main block"},
      {"names before main",
       [] {
         RoomSpec s = with([](RoomSpec& r) { r.objects.resize(1); });
         return with_main(s, {{5, testkit::room_object_names_block(s)}}, false);
       },
       "Load_room: block 5 comes before the main block in '" + path + "'"},
      {"properties before main",
       [] {
         RoomSpec s = testkit::minimal_room();
         return with_main(s, {{8, testkit::room_properties_block(s)}}, false);
       },
       "Load_room: block 8 comes before the main block in '" + path + "'"},
      {"frames before main", [] { return with_main(testkit::minimal_room(), {{6, {1, 5, 0}}}, false); },
       "Load_room: block 6 comes before the main block in '" + path + "'"},
      {"17 walk-behinds",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.walkbehind_baselines.resize(17); })); },
       "!room newer than this version - too many walk-behinds"},
      {"21 hotspots", [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_hotspot_count = 21; })); },
       newer},
      {"negative hotspots",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_hotspot_count = -2; })); },
       corrupt, " in block 1: hotspot count -2 is beyond 0..20"},
      {"21 objects", [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_object_count = 21; })); },
       newer},
      {"negative objects",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_object_count = -1 - 0x10000; })); },
       corrupt, " in block 1: object count -1 is beyond 0..20"},
      {"17 regions", [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_region_count = 17; })); },
       "load_room: needs newer version of QAV - too many regions"},
      {"negative regions",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_region_count = -5; })); },
       corrupt, " in block 1: region count -5 is beyond 0..16"},
      {"17 walkable areas",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.walkable_areas.resize(17); })); },
       "load_room: Too many walkable areas, need newer version"},
      {"101 messages", [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_message_count = 101; })); },
       corrupt, " in block 1: message count 101 is beyond 0..100"},
      {"negative messages",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.stored_message_count = -3; })); },
       corrupt, " in block 1: message count -3 is beyond 0..100"},
      {"16 polygons", [] { return testkit::write_room_file(with([](RoomSpec& r) { r.polygons.resize(16); })); },
       corrupt, " in block 1: polygon count 16 is beyond 0..15"},
      {"101 local variables",
       [] { return testkit::write_room_file(with([](RoomSpec& r) { r.local_variables.resize(101); })); },
       corrupt, " in block 1: local variable count 101 is beyond 0..100"},
      {"6 frames", [] { return with_main(testkit::minimal_room(), {{6, {6, 5, 0, 0, 0, 0, 0, 0}}}); },
       corrupt, " in block 6: background frame count 6 is beyond 1..5"},
      {"0 frames", [] { return with_main(testkit::minimal_room(), {{6, {0, 5}}}); },
       corrupt, " in block 6: background frame count 0 is beyond 1..5"},
      {"block beyond the file",
       [] {
         std::vector<RoomBlock> b = testkit::room_blocks(testkit::minimal_room());
         // The block claims 100 bytes more than the file holds. The loader must notice this from
         // the length alone, before it reads the block, so the offset is 7, where the data starts.
         b[0].stored_length = b[0].data.size() + 100;
         return testkit::write_room_file(22, b, false);
       },
       // Behind the version and the block's type and length.
       corrupt + "7: needed ", " bytes for block 1, found "},
      {"truncated main block",
       [] {
         Bytes main = testkit::room_main_block(testkit::minimal_room());
         // Here the stored length matches the shortened data, so the block passes the length check
         // and the error comes from a read inside it.
         main.resize(main.size() / 2);
         return testkit::write_room_file(22, {{1, main}});
       },
       corrupt, " in block 1: needed "},
  };
  for (const BadRoom& c : cases) {
    SCOPED_TRACE(c.name);
    std::string got = fatal(c.bytes());
    EXPECT_EQ(got.substr(0, c.message.size()), c.message);
    EXPECT_FALSE(got.empty());
    if (!c.detail.empty()) {
      // The offset, then the detail.
      size_t digits = got.find_first_not_of("0123456789", c.message.size());
      EXPECT_GT(digits, c.message.size()) << got;
      EXPECT_EQ(got.compare(digits, c.detail.size(), c.detail), 0) << got;
    }
  }
}

// Music goes on playing while a room loads: the sound is polled before the
// file is read, between the steps of the main block and after each
// background frame behind the main one.
TEST_F(RoomFileTest, TheSoundIsPolledWhileTheRoomLoads) {
  data::RoomDefinition room;
  load_bytes(testkit::write_room_file(testkit::minimal_room(22)), room);
  // The counter is never reset, so later checks work with differences. At least two polls are
  // needed: one before the file is read and one within the main block.
  const int one_frame = sound_poll.count();
  EXPECT_GE(one_frame, 2);

  RoomSpec s = testkit::minimal_room(22);
  s.extra_frames.resize(2);
  s.extra_frames[0].pixels.assign(320 * 200, 2);
  s.extra_frames[1].pixels.assign(320 * 200, 3);
  s.extra_frame_palettes = {Bytes(1024, 1)};
  s.frame_palette_shared = {0, 1, 0};
  load_bytes(testkit::write_room_file(s), room);
  ASSERT_EQ(room.frame_count, 3);
  // The second load must poll as often as the first plus once for each of the two extra frames. If
  // a one-frame room took 5 polls, this one takes 7 and the counter stands at 12.
  EXPECT_EQ(sound_poll.count() - one_frame, one_frame + 2);

  // An empty file gets the defaults put back, and the sound polled, before
  // it is refused.
  const int before = sound_poll.count();
  EXPECT_NE(fatal_or_load({}, room), "");
  EXPECT_EQ(sound_poll.count() - before, 1);
}

TEST_F(RoomFileTest, ARoomLoadedBeforeTheEngineInstalledItsSoundPollIsFatal) {
  // Removes the hook that lets the fixture count polls, so the loader finds none. The whole
  // message is compared here, not just its beginning.
  data::room_load_poll_sound = nullptr;
  EXPECT_EQ(fatal(testkit::write_room_file(testkit::minimal_room(22))),
            "A room was loaded before the engine installed its sound poll");
}

TEST_F(RoomFileTest, MissingFile) {
  data::RoomDefinition room;
  std::string path = dir.file("room77.zol");
  try {
    // Calls the loader directly because load_bytes would create the file first. FAIL covers a load
    // that returns without an exception, and rfind with position 0 compares only the start of the
    // message.
    load_room(path.c_str(), room);
    FAIL();
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message.rfind("Load_room: Unable to load the room file '" + path + "'\nMake sure", 0), 0u);
  }
}

}  // namespace
