// The saved game state: every record written item by item and read back
// into the same bytes, the records applied to the running game equal to the
// ones saved, and damaged files refused before anything of the running game
// changes.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "audio/ambient.h"
#include "base/fatal.h"
#include "core/save_state.h"
#include "core/setup_file.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "data/save_file.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/raw_drawing.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/fatal_capture.h"
#include "testkit/room_writer.h"
#include "testkit/small_running_game.h"
#include "testkit/tempdir.h"
#include "ui/frame_input.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/room_state.h"

namespace {

class SaveState : public ::testing::Test {
 protected:
  void SetUp() override { game.set_up(1); }
  void TearDown() override { game.tear_down(); }

  // A game that has been played a while: something in every record.
  void play_a_while() {
    data::GameDefinition& g = data::game_definition;
    chars[0].x = 120;
    chars[1].room = 4;
    chars[1].inventory[2] = 1;
    std::snprintf(g.inventory_items[1].name, sizeof g.inventory_items[1].name, "key");
    g.cursors[2].picture = 33;
    g.options[data::kOptionTextWindowGui] = 1;
    g.options[data::kOptionTextLipSync] = 1;
    data::dialog_topics[1].option_flags[3] = data::kDialogOptionShown;
    data::views[0].frames[0][1].sound = 17;
    data::interaction_variables[1].value = 42;
    world::RoomState& r = world::room_states[4];
    r.visited = 1;
    r.object_count = 2;
    r.objects[1].x = 77;
    world::set_room_script_data(r, std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}, 4);
    world::room_states[9].visited = 1;
    script::play_state.score = 12;
    script::play_state.global_ints[3] = 99;
    // Two points make one stage, so the slot's stage must be 0 for the list to be accepted.
    world::move_lists[3].numstage = 2;
    world::move_lists[3].pos[1] = 0x00100020;
    gfx::game_palette()[7].r = 50;
    gui_storage[0].x = 10;
    gui_storage[0].width = 50;
    gui_storage[0].height = 20;
    gui_storage[0].on = 1;
    ui::gui_under_mouse = -1;
    BITMAP* text = create_bitmap_ex(8, 5, 3);
    clear_to_color(text, 9);
    const int o = gfx::create_screen_overlay(3, 4, gfx::kOverlayText, text);
    gfx::screen_overlay_list[o].timeout = 40;
    BITMAP* raw = create_bitmap_ex(8, 4, 4);
    clear_to_color(raw, 2);
    gfx::set_raw_saved_screen(raw);
    data::current_room.region_light[2] = -30;
    data::current_room.area_zoom[1] = 80;
  }

  // Captures and writes the running game as it is at the call. No save header is written, so item
  // 1 starts at byte 0, which the tests that patch bytes count on. `ends`, when given, takes the
  // end offset of each item in write order.
  std::vector<uint8_t> save_bytes(std::vector<size_t>* ends = nullptr) {
    core::GameStateImage image;
    core::capture_game_state(image, std::nullopt);
    data::DataWriter out;
    core::write_game_state_image(out, image, ends);
    return out.data();
  }

  // Fills `image` and checks it against the counts of the game running now; the running game
  // itself stays as it is until the records are applied. A code of 0 means accepted.
  core::StateCheck read(const std::vector<uint8_t>& bytes, core::GameStateImage& image) {
    data::DataReader in(bytes.data(), bytes.size(), "qavsave.001");
    return core::read_game_state_image(in, core::running_game_limits(), image);
  }

  // Must stand before the two members below: members are initialised in the order of declaration,
  // and both refer into it.
  testkit::SmallRunningGame game;
  std::vector<data::Character>& chars = game.characters;
  data::GUIMain* const gui_storage = game.guis;
};

// The second save is written from the image that was read, not from the running game, so a field
// that the reader drops or changes shows up as a different byte.
TEST_F(SaveState, SaveReadAndSaveAgainGiveTheSameBytes) {
  play_a_while();
  const std::vector<uint8_t> first = save_bytes();
  core::GameStateImage image;
  const core::StateCheck check = read(first, image);
  ASSERT_EQ(check.code, 0) << check.message;
  data::DataWriter again;
  core::write_game_state_image(again, image);
  EXPECT_EQ(again.data(), first);
  // Item 1 is the format version, then no screenshot and the engine version.
  data::DataReader in(first.data(), first.size());
  EXPECT_EQ(in.i32(), 8);
  EXPECT_EQ(in.i32(), 0);
  char version[9] = {};
  in.read(version, 8);
  EXPECT_STREQ(version, "2.61.747");
  EXPECT_EQ(in.cstring(), "mw2game.dta");
  // The last two ints are the end markers.
  uint32_t tail[2];
  std::memcpy(tail, first.data() + first.size() - 8, 8);
  EXPECT_EQ(tail[0], 0xBEEFCAFFu);
  EXPECT_EQ(tail[1], 0xBEEFCAFEu);
}

// The order matters here: save, read into the image, spoil the running game, apply. The comparison
// at the end is between two saves of the running game, so it covers whatever the capture puts in a
// file.
TEST_F(SaveState, AppliedRecordsEqualTheSavedOnes) {
  play_a_while();
  const std::vector<uint8_t> saved = save_bytes();
  core::GameStateImage image;
  ASSERT_EQ(read(saved, image).code, 0);

  // The game goes on and changes every record; the restore brings it back.
  chars[0].x = 5;
  chars[1].inventory[2] = 0;
  data::game_definition.cursors[2].picture = 1;
  data::dialog_topics[1].option_flags[3] = 0;
  data::views[0].frames[0][1].sound = 0;
  data::interaction_variables[1].value = 0;
  world::room_states[4].objects[1].x = 0;
  world::clear_room_script_data(world::room_states[4]);
  // Not visited when the game was saved: the restore must also reset the rooms that the file has
  // no record for, not just overwrite those it has.
  world::room_states[20].visited = 1;
  script::play_state.score = 0;
  world::move_lists[3].numstage = 0;
  gfx::game_palette()[7].r = 0;
  gui_storage[0].x = 0;
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::set_raw_saved_screen(nullptr);
  // If the changes above did not reach the saved bytes, the comparison after the restore would
  // prove nothing.
  ASSERT_NE(save_bytes(), saved);

  core::apply_game_state_records(image);
  const std::vector<uint8_t> after = save_bytes();
  ASSERT_EQ(after.size(), saved.size());
  size_t first_difference = 0;
  while (first_difference < after.size() && after[first_difference] == saved[first_difference]) first_difference++;
  EXPECT_EQ(first_difference, saved.size()) << "the records differ from byte " << first_difference;
  EXPECT_EQ(chars[0].x, 120);
  EXPECT_EQ(world::room_states[20].visited, 0);
  ASSERT_EQ(world::room_script_data(world::room_states[4]).size(), 12u);
  EXPECT_EQ(world::room_script_data(world::room_states[4])[3], 4);
  EXPECT_EQ(script::player_character, &chars[1]);
  ASSERT_EQ(gfx::screen_overlay_count, 1);
  EXPECT_EQ(gfx::screen_overlay_list[0].timeout, 40);
  EXPECT_EQ(getpixel(gfx::screen_overlay_bitmaps[0], 4, 2), 9);
}

// Walks as the walk code leaves them: one that ended (no points, its stage
// on the last point), one halfway along its second stage, one stopped.
TEST_F(SaveState, WalksThatEndedOrGoOnAreSavedAndRestored) {
  play_a_while();
  BITMAP* mask = create_bitmap_ex(8, 200, 200);
  clear_to_color(mask, 1);
  // The wall spans x 50 to 60 and y 0 to 150, between the start at (20, 20) and the goal at (120,
  // 30), so the route has to pass below it.
  rectfill(mask, 50, 0, 60, 150, 0);  // a wall to walk round: more than one stage
  world::route_speed_x = world::route_speed_y = 4;
  int ended = world::find_route(20, 20, 120, 30, mask, 21, 0);
  ASSERT_EQ(ended, 21);
  ASSERT_GT(world::move_lists[21].numstage, 2);
  int x = 20, y = 20, moves = 0;
  while (ended && moves++ < 10000) world::movelist_move(ended, x, y);
  // movelist_move clears the slot number passed to it when the walk is over, which ends the loop.
  // The count of moves is there so that a walk that does not end fails the test instead of hanging
  // it.
  ASSERT_EQ(ended, 0);
  // This is the state under test: no points, yet a stage above 0. A reader that held the stage
  // against the number of points would refuse it.
  EXPECT_EQ(world::move_lists[21].numstage, 0);
  EXPECT_GT(world::move_lists[21].onstage, 0);
  int going = world::find_route(20, 20, 120, 30, mask, 22, 0);
  ASSERT_EQ(going, 22);
  x = 20, y = 20;
  moves = 0;
  while (world::move_lists[22].onstage < 1 && moves++ < 10000) world::movelist_move(going, x, y);
  ASSERT_EQ(world::move_lists[22].onstage, 1);
  for (int i = 0; i < 3; i++) world::movelist_move(going, x, y);
  chars[1].walking = static_cast<int16_t>(going);
  chars[1].x = x;
  chars[1].y = y;
  destroy_bitmap(mask);

  const std::vector<uint8_t> saved = save_bytes();
  core::GameStateImage image;
  const core::StateCheck check = read(saved, image);
  ASSERT_EQ(check.code, 0) << check.message;
  // Emptied so that the walk after the restore can only come from the image.
  world::move_lists[22] = world::MoveList{};
  core::apply_game_state_records(image);
  const std::vector<uint8_t> again = save_bytes();
  ASSERT_EQ(again.size(), saved.size());
  size_t first_difference = 0;
  while (first_difference < again.size() && again[first_difference] == saved[first_difference]) first_difference++;
  EXPECT_EQ(first_difference, saved.size()) << "the records differ from byte " << first_difference;
  // The restored walk goes on to its end (the last move may pass it by a
  // pixel; the walker's update puts it there).
  int walker = chars[1].walking;
  x = chars[1].x, y = chars[1].y, moves = 0;
  while (walker && moves++ < 10000) world::movelist_move(walker, x, y);
  EXPECT_EQ(walker, 0);
  EXPECT_NEAR(x, 120, 3);
  EXPECT_NEAR(y, 30, 3);
}

// The damage is done to the image and written out: the writer passes these values on as they are
// and the reader has to refuse them. Stages lie between points, so four points make stages 0 to 2
// and stage 3 is one too many. A free slot has no points, but its stage is bounded all the same.
TEST_F(SaveState, MoveListsNoWalkLeavesAreRefused) {
  struct Case {
    const char* what;
    int32_t numstage, onstage, onpart, fromx;
  } cases[] = {
      {"41 points", 41, 0, 0, 0},
      {"one point", 1, 0, 0, 0},
      {"a stage on the last point", 4, 3, 0, 0},
      {"a stage before the first", 4, -1, 0, 0},
      {"moves below 0", 4, 1, -5, 0},
      {"a stage start beyond the room coordinates", 4, 1, 0, 0x7ffffff0},
      {"a free slot on stage 40", 0, 40, 0, 0},
  };
  for (const Case& c : cases) {
    core::GameStateImage image;
    ASSERT_EQ(read(save_bytes(), image).code, 0);
    world::MoveList& m = image.move_lists[7];
    m.numstage = c.numstage;
    m.onstage = c.onstage;
    m.onpart = c.onpart;
    m.fromx = c.fromx;
    data::DataWriter out;
    core::write_game_state_image(out, image);
    core::GameStateImage back;
    const core::StateCheck check = read(out.data(), back);
    EXPECT_EQ(check.code, core::kSaveDamaged) << c.what;
    EXPECT_NE(check.message.find("move list 7"), std::string::npos) << c.what << ": " << check.message;
  }
}

TEST_F(SaveState, ABackgroundFrameFlaggedThatTheRoomLacksIsSavedUnflagged) {
  // With one frame in the room, frame 0, the flag set below at index 3 points at a frame that does
  // not exist and has no bitmap to save.
  ASSERT_EQ(data::current_room.frame_count, 1);
  script::play_state.bg_frame_modified[3] = 1;  // as a script may write it through "game"
  core::GameStateImage image;
  const core::StateCheck check = read(save_bytes(), image);
  ASSERT_EQ(check.code, 0) << check.message;
  const script::PlayState* ps = reinterpret_cast<const script::PlayState*>(image.play_state.data());
  // The saved flag and the presence of a bitmap must agree, since a reader takes a bitmap from the
  // file for each flag that is set.
  EXPECT_EQ(ps->bg_frame_modified[3], 0);
  EXPECT_FALSE(image.background_frames[3]);
}

// The limit is applied at capture: a value near the top of int32 and the lowest one come out as
// plus and minus kMaxSavedCoordinate. Without it the game would write a file that its own reader
// refuses, as CountsOutOfRangeInsideRecordsAreRefused shows for 0x7ffffff0.
TEST_F(SaveState, CoordinatesFarBeyondAnyRoomAreSavedAtTheLimit) {
  play_a_while();
  chars[0].x = 0x7ffffff0;  // as a script may set it
  gfx::screen_overlay_list[0].y = INT32_MIN;
  core::GameStateImage image;
  const core::StateCheck check = read(save_bytes(), image);
  ASSERT_EQ(check.code, 0) << check.message;
  EXPECT_EQ(image.characters[0].x, core::kMaxSavedCoordinate);
  EXPECT_EQ(image.overlays[0].y, -core::kMaxSavedCoordinate);
  EXPECT_EQ(chars[0].x, 0x7ffffff0) << "the running game keeps its value";
}

TEST_F(SaveState, TheAmbientSoundIsSavedWhole) {
  const audio::AmbientSound playing{1, 30, 40, 200, 5, 100};
  audio::ambient_sound = playing;
  core::GameStateImage image;
  ASSERT_EQ(read(save_bytes(), image).code, 0);
  audio::ambient_sound = audio::AmbientSound{};
  audio::AmbientSound back;
  std::memcpy(&back, image.ambient.data(), sizeof back);
  EXPECT_EQ(std::memcmp(&back, &playing, sizeof back), 0);
}

// The fields of the run are set after the file was read, so the values in the image are older than
// those that must survive apply_game_state_records().
TEST_F(SaveState, TheRunKeepsItsReplayAndMusicArchiveFields) {
  script::play_state.voice_mode = 1;
  const std::vector<uint8_t> saved = save_bytes();
  core::GameStateImage image;
  ASSERT_EQ(read(saved, image).code, 0);
  script::play_state.playback = 1;
  script::play_state.replay_timestamp = 300;
  script::play_state.music_vox_available = 1;
  script::play_state.voice_mode = -1;  // this run has no speech
  core::apply_game_state_records(image);
  EXPECT_EQ(script::play_state.playback, 1);
  EXPECT_EQ(script::play_state.replay_timestamp, 300);
  EXPECT_EQ(script::play_state.music_vox_available, 1);
  // Neither side wins outright: the saved 1 comes back as -2, not as 1 and not as the run's -1.
  EXPECT_EQ(script::play_state.voice_mode, -2);  // the saved mode, marked unavailable
}

// A game saved from a conversation's "dialog_request" holds one
// conversation running and the request's state; the restoring run keeps its
// own (none, when restored from the main loop; one and a request running,
// when restored from inside a conversation, which then ends as before).
TEST_F(SaveState, TheRunKeepsItsConversationsAndDialogRequest) {
  // In the first case the file says 1 and 1 and the run 0 and 0, so 0 and 0 must remain; the
  // second is the reverse; in the third the file and the run differ in both numbers without being
  // opposites.
  const struct {
    int32_t saved_conversations, saved_request, running_conversations, running_request;
  } cases[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {2, 12003, 1, 0}};
  for (const auto& c : cases) {
    script::play_state.in_conversation = c.saved_conversations;
    script::play_state.dialog_request_state = c.saved_request;
    const std::vector<uint8_t> saved = save_bytes();
    core::GameStateImage image;
    ASSERT_EQ(read(saved, image).code, 0);
    script::play_state.in_conversation = c.running_conversations;
    script::play_state.dialog_request_state = c.running_request;
    core::apply_game_state_records(image);
    EXPECT_EQ(script::play_state.in_conversation, c.running_conversations) << c.saved_conversations;
    EXPECT_EQ(script::play_state.dialog_request_state, c.running_request) << c.saved_request;
  }
}

// The saved room is read before anything of the running game changes, with
// its fatal errors taken as a damaged save; a close of the window or a quit
// that comes while it is read (the sound poll of the room loader) still ends
// the game.
TEST_F(SaveState, AQuitWhileTheSavedRoomIsCheckedStillQuits) {
  testkit::TempDir dir;
  testkit::ScopedChdir in(dir.path());
  core::GameStateImage image;
  core::capture_game_state(image, std::nullopt);
  testkit::write_file(dir.file(world::room_file_name(image.displayed_room)),
                      testkit::write_room_file(testkit::minimal_room()));
  // The hook is a global pointer that later tests share, so it is put back at the end.
  void (*const installed)() = data::room_load_poll_sound;
  data::room_load_poll_sound = [] {};
  EXPECT_EQ(core::check_image_against_files(image).code, 0) << "the room is there";
  // The poll runs inside the room load, where fatal errors are turned into a result code. This one
  // must come out as a fatal message instead; fatal_message_of() catches it.
  data::room_load_poll_sound = [] { base::shutdown_with_message("||exit!"); };
  EXPECT_EQ(testkit::fatal_message_of([&] { core::check_image_against_files(image); }), "||exit!");
  data::room_load_poll_sound = installed;
}

TEST_F(SaveState, AFileTruncatedAtAnyItemBoundaryIsRefusedAndChangesNothing) {
  play_a_while();
  std::vector<size_t> ends;
  const std::vector<uint8_t> saved = save_bytes(&ends);
  ASSERT_GT(ends.size(), 50u);
  // Makes the running game differ from the file, so that the last comparison would show records
  // applied from a refused one.
  chars[0].x = 1;
  const std::vector<uint8_t> running = save_bytes();
  for (size_t end : ends) {
    if (end == saved.size()) continue;
    // Cut right behind an item, the file lacks what should come next; cut one byte earlier, it
    // breaks off inside an item. Both must fail.
    for (size_t cut : {end, end - 1}) {
      std::vector<uint8_t> bytes(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(cut));
      core::GameStateImage image;
      const core::StateCheck check = read(bytes, image);
      EXPECT_NE(check.code, 0) << "cut at " << cut;
    }
  }
  EXPECT_EQ(save_bytes(), running);
}

TEST_F(SaveState, DamagedAndForeignStatesAreRefusedWithTheirCodes) {
  play_a_while();
  std::vector<size_t> ends;
  const std::vector<uint8_t> saved = save_bytes(&ends);
  // Offsets: ends[k] is the end of item k + 1 in write order.
  auto at = [&](size_t item) { return ends[item - 1]; };
  // Patches four bytes in place, so nothing behind them moves and the offsets in `ends` hold for
  // the damaged copy too.
  auto put = [](std::vector<uint8_t>& b, size_t off, int32_t v) { std::memcpy(b.data() + off, &v, 4); };
  // Item numbers of this file: 1 version, 2 screenshot flag, 3 (no) shot,
  // 4 engine version, 5 game file, 6..13 the eight ints, 14 global data,
  // then one mark per visited room and one after the rooms.
  size_t play_state_end = 0, header_end = 0;
  // The rooms add one end for each visited one, so the numbers of the items behind them depend on
  // the game played. The two records are therefore found by size, taking the first item that
  // matches.
  for (size_t i = 0; i + 1 < ends.size(); i++) {
    if (ends[i + 1] - ends[i] == sizeof(script::PlayState) && play_state_end == 0) play_state_end = ends[i + 1];
    if (ends[i + 1] - ends[i] == sizeof(data::GameHeader) && header_end == 0) header_end = ends[i + 1];
  }
  ASSERT_NE(play_state_end, 0u);
  ASSERT_NE(header_end, 0u);
  const size_t header_start = header_end - sizeof(data::GameHeader);
  // at(n) is the start of item n + 1: at(5) is the height, item 6, and at(10) the viewport x, item
  // 11. The fixed offsets at the front come from 4 bytes of version, 4 of flag and no screenshot,
  // giving 8 for the engine version and 16 for the game file.
  struct Case {
    const char* what;
    // The move lists follow the play state: slot 3 lies 3 * 512 bytes behind its end, with the
    // number of points at 160. The tail is counted back from the end of the file: markers 8 bytes,
    // 3 frames 12, the view count 4, so that count lies 24 bytes before the end, and the variable
    // count another 2 * 28 + 4 before it, at 84.
    std::function<void(std::vector<uint8_t>&)> damage;
    int code;
    // A part of the expected message, not the whole: many cases share the code kSaveDamaged, and
    // the text tells which check refused the file.
    const char* message;
  } cases[] = {
      {"format version 7", [&](auto& b) { put(b, 0, 7); }, data::kSaveBadVersion, ""},
      {"engine 2.61.748", [&](auto& b) { std::memcpy(b.data() + 8, "2.61.748", 8); }, data::kSaveOtherEngine, ""},
      {"engine 2.61.729", [&](auto& b) { std::memcpy(b.data() + 8, "2.61.729", 8); }, data::kSaveOtherEngine, ""},
      {"another game", [&](auto& b) { std::memcpy(b.data() + 16, "other", 5); }, data::kSaveOtherGame, ""},
      {"another height", [&](auto& b) { put(b, at(5), 480); }, data::kSaveResolutionMismatch, "different resolution"},
      {"another depth", [&](auto& b) { put(b, at(6), 32); }, data::kSaveDepthMismatch, "different colour depth"},
      {"global data size", [&](auto& b) { put(b, at(13), 4); }, core::kSaveDamaged, "Global script changed"},
      {"viewport far off", [&](auto& b) { put(b, at(10), INT32_MIN); }, core::kSaveDamaged, "viewport x"},
      {"dialog count", [&](auto& b) { put(b, header_start + offsetof(data::GameHeader, dialog_count), 3); },
       core::kSaveDamaged, "(dlg)"},
      {"character count", [&](auto& b) { put(b, header_start + offsetof(data::GameHeader, character_count), 150); },
       core::kSaveDamaged, "(inv)"},
      {"player out of range", [&](auto& b) { put(b, header_start + offsetof(data::GameHeader, player_character), 2); },
       core::kSaveDamaged, "player character"},
      {"cursor count 21", [&](auto& b) { put(b, header_start + offsetof(data::GameHeader, cursor_count), 21); },
       core::kSaveDamaged, "cursor count"},
      {"bad move list", [&](auto& b) { put(b, play_state_end + 3 * 512 + 160, 41); }, core::kSaveDamaged, "move list"},
      {"end marker", [&](auto& b) { put(b, b.size() - 8, 0); }, core::kSaveDamaged, "(GV03)"},
      {"plugin marker", [&](auto& b) { put(b, b.size() - 4, 0); }, core::kSaveDamaged, "plugins"},
      {"view count", [&](auto& b) { put(b, b.size() - 8 - 3 * 4 - 4, 2); }, core::kSaveDamaged, "(GV02)"},
      {"variable count", [&](auto& b) { put(b, b.size() - 8 - 3 * 4 - 4 - 2 * 28 - 4, 3); }, core::kSaveDamaged, "(GM01)"},
  };
  chars[0].x = 1;
  const std::vector<uint8_t> running = save_bytes();
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = saved;
    c.damage(bytes);
    core::GameStateImage image;
    const core::StateCheck check = read(bytes, image);
    EXPECT_EQ(check.code, c.code) << c.what << ": " << check.message;
    EXPECT_NE(check.message.find(c.message), std::string::npos) << c.what << ": " << check.message;
  }
  EXPECT_EQ(save_bytes(), running);
}

TEST_F(SaveState, CountsOutOfRangeInsideRecordsAreRefused) {
  play_a_while();
  const std::vector<uint8_t> saved = save_bytes();
  // Fields found by their values in the file: the overlay count (1) right
  // before the overlay record, whose timeout is 40.
  core::GameStateImage image;
  ASSERT_EQ(read(saved, image).code, 0);
  // Bitmaps are kept beside the overlays, one entry for each, so both lists grow and shrink
  // together. Eleven is one more than the ten the layout reader takes.
  image.overlays.resize(11, image.overlays[0]);
  image.overlay_bitmaps.resize(11, image.overlay_bitmaps[0]);
  image.animating_buttons.resize(0);
  struct Case {
    const char* what;
    // Each damage first cuts the overlays back to one, except in the first case, where the eleven
    // are the fault. Otherwise a file would hold two faults, and the message could be that of the
    // overlays.
    std::function<void(core::GameStateImage&)> damage;
    const char* message;
  } cases[] = {
      {"11 overlays", [](core::GameStateImage& im) { (void)im; }, "screen overlay"},
      {"16 animating buttons",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.animating_buttons.resize(16);
       },
       "animating button"},
      {"a room with 21 objects",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.rooms[4].state->object_count = 21;
       },
       "object count"},
      {"a character on view 400",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.characters[0].view = 400;
       },
       "character view"},
      {"a character walking with move list 999",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.characters[0].walking = 999;
       },
       "move list"},
      {"an animating button on frame -5",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         // The fifth value is the loop and the sixth the frame; this case and the next two vary
         // just these.
         im.animating_buttons.assign(1, ui::AnimatingGUIButton{0, 0, 0, 0, 0, -5, 0, 1, 0});
       },
       "animating button's frame"},
      {"an animating button on frame 32767",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.animating_buttons.assign(1, ui::AnimatingGUIButton{0, 0, 0, 0, 1, 32767, 0, 1, 0});
       },
       "animating button's frame"},
      {"an animating button on loop 2 of a view of 2",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         // Loops 0 and 1 exist, so 2 is the first number beyond them.
         im.animating_buttons.assign(1, ui::AnimatingGUIButton{0, 0, 0, 0, 2, 0, 0, 1, 0});
       },
       "animating button's loop"},
      {"a character at x 0x7ffffff0",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         // Set in the image, since a value set in the running game would be brought down to the
         // limit at capture and the reader would not see it.
         im.characters[1].x = 0x7ffffff0;
       },
       "character x"},
      {"an overlay at y -0x7ffffff0",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.overlays[0].y = -0x7ffffff0;
       },
       "overlay y"},
      {"a popup GUI beyond the GUIs",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         // The game has one GUI, number 0, so 1 is the first beyond.
         im.popup_gui = 1;
       },
       "popup GUI"},
      {"a bitmap of 0 x 3",
       [](core::GameStateImage& im) {
         im.overlays.resize(1);
         im.overlay_bitmaps.resize(1);
         im.raw_saved_screen->width = 0;
       },
       "saved bitmap width"},
  };
  for (const Case& c : cases) {
    core::GameStateImage damaged;
    ASSERT_EQ(read(saved, damaged).code, 0);
    damaged.overlays = image.overlays;
    damaged.overlay_bitmaps = image.overlay_bitmaps;
    c.damage(damaged);
    data::DataWriter out;
    // The writer puts the damaged values out without refusing them, so the refusal has to come
    // from the reader.
    core::write_game_state_image(out, damaged);
    core::GameStateImage back;
    const core::StateCheck check = read(out.data(), back);
    EXPECT_EQ(check.code, core::kSaveDamaged) << c.what;
    EXPECT_NE(check.message.find(c.message), std::string::npos) << c.what << ": " << check.message;
  }
}

}  // namespace
