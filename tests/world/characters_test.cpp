#include "world/characters_update.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/game_writer.h"
#include "world/character_commands.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/route_finder.h"
#include "world/walking.h"

namespace {

// Must stay above 31: the follower limit test uses characters 1 to 31 besides the leader. It also
// serves as the first invalid character number.
constexpr int kCount = 40;

// Stands in for the rest of the engine. The queries answer with a fixed false, apart from the loop
// counter, which returns frames, so a test can choose which point of the 40-frame idle cycle it
// starts at.
class CountingHost : public world::RoomHost {
 public:
  int frames = 0;
  std::vector<std::string> waits;
  void begin_room_load() override {}
  void end_skip_until_character_stops() override {}
  // Records the request and returns at once without running a frame, so a blocking command comes
  // back to the test with its wait noted, for example "2 watched" for kind 2 with a non-null
  // pointer.
  void run_cycles_until(int kind, const void* watched) override {
    waits.push_back(std::to_string(kind) + (watched ? " watched" : ""));
  }
  int loop_counter() override { return frames; }
  bool in_enters_screen() override { return false; }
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

// The message `f` ends the game with, or "" when it returns.
std::string fatal_of(const std::function<void()>& f) {
  // Works because SetUp installs the throwing exit handler: a fatal error unwinds out of f as
  // EngineExit. State that f changed before the throw stays changed.
  try {
    f();
  } catch (const base::EngineExit& e) {
    return e.message;
  }
  return "";
}

// Gives each test a room 1 with character 0 as the player and the other characters switched off.
// Much of the state lives in globals that outlast the fixture, so what a test changes there must
// be reset here or by the test itself.
class CharactersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    world::set_room_host(&host);
    // Zeroes view, loop, frame, walking, wait and animating, so the loop below needs to set just
    // the fields whose neutral value is not 0.
    std::memset(chars, 0, sizeof chars);
    for (int i = 0; i < kCount; i++) {
      data::Character& c = chars[i];
      c.following = -1;
      c.idle_view = -1;
      c.room = 1;
      c.x = 20 + 5 * i;
      c.y = 150;
      c.walk_speed = 2;
      c.flags = data::kCharacterNotSolid;  // tests that bump make their characters solid
      std::snprintf(c.script_name, sizeof c.script_name, "c%d", i);
      // These three arrays belong to play_state, not to the character, so clearing chars does not
      // reset them. The sentinel says that no full step is waiting to be applied.
      script::play_state.pending_x[i] = world::kNoPendingPosition;
      script::play_state.char_zoom[i] = 100;
      script::play_state.char_drawn_width[i] = 0;
    }
    // Other characters take part once a test sets their on field.
    chars[0].on = 1;
    script::characters = chars;
    script::player_character = &chars[0];
    data::game_definition.character_count = kCount;
    // View 1: eight loops of three frames (frame delays 0); view 2: a run-on
    // chain (loop 0 ends with the marker); view 3: an idle view of one loop.
    data::views.clear();
    // Views are numbered from 1 in the comments but stored from 0: a character's view of 0 means
    // view 1 here, and 2 means view 3.
    data::views.push_back(testkit::make_view(8, 3, 1));
    data::View chain = testkit::make_view(2, 3, 1);
    // A sprite of -1 in the last frame of a loop is the marker that sends the animation on into
    // the next loop. Loop 1 is cut to two frames without a marker, so the chain ends there.
    chain.frames[0][2].sprite = -1;
    chain.frame_counts[1] = 2;
    data::views.push_back(chain);
    data::views.push_back(testkit::make_view(1, 2, 1));
    // With no delay per frame, the timing in the tests depends on the animation speed alone, and
    // the expected frame counts stay easy to work out.
    for (data::View& v : data::views)
      for (auto& loop : v.frames)
        for (data::ViewFrame& f : loop) f.delay = 0;
    data::game_definition.view_count = static_cast<int>(data::views.size());
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    world::displayed_room = 1;
    data::current_room.options[data::kRoomOptionPlayerHidden] = 0;
    data::current_room.options[data::kRoomOptionPlayerView] = 0;
    script::play_state.entry_x = script::play_state.entry_y = 0;
    script::play_state.follower_reappear_delay = 150;
    script::play_state.skip_until_char_stops = -1;
    script::play_state.debug_mode = 0;
    script::play_state.no_multiloop_rewind = 0;
    world::any_character_stopped = 0;
    std::memset(world::move_lists, 0, sizeof world::move_lists);
  }
  void TearDown() override {
    // Tests that need masks create them and leave them in these globals; freeing them here also
    // covers a test that stops early at a failed ASSERT. The pointers are then nulled so that the
    // next TearDown does not free them twice.
    if (data::current_room.walkable_mask) destroy_bitmap(data::current_room.walkable_mask);
    if (world::route_scratch_mask) destroy_bitmap(world::route_scratch_mask);
    data::current_room.walkable_mask = nullptr;
    world::route_scratch_mask = nullptr;
    world::displayed_room = world::kNoRoomYet;
    // The array is a member of the fixture and dies with it, so no global may keep pointing into
    // it.
    script::characters = nullptr;
    script::player_character = nullptr;
    data::game_definition.character_count = 0;
    data::game_definition.view_count = 0;
    data::views.clear();
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    world::set_room_host(nullptr);
    base::set_exit_handler(nullptr);
  }

  // The counter goes up after the update, so the first frame of a test runs with loop_counter() at
  // 0 unless the test set it.
  void frame() {
    world::update_objects_and_characters();
    host.frames++;
  }

  // A one-stage walk of character n along x on its own move-list slot.
  void start_walk(int n, int x1, int x2, int speed) {
    // A character's walking field holds the number of its move list, here its index plus a base.
    // Thousands on top of that number count turning steps still to be shown.
    world::MoveList& m = world::move_lists[n + world::kCharacterMoveListBase];
    std::memset(&m, 0, sizeof m);
    m.pos[0] = world::move_point(x1, chars[n].y);
    m.pos[1] = world::move_point(x2, chars[n].y);
    m.numstage = 2;
    // Steps per frame are 16.16 fixed point: a speed of 2 is stored as 131072, and negated when x2
    // lies left of x1.
    m.xpermove[0] = (x2 > x1 ? speed : -speed) * 65536;
    m.fromx = x1;
    m.fromy = chars[n].y;
    m.lastx = m.lasty = -1;
    chars[n].x = x1;
    chars[n].walking = static_cast<int16_t>(n + world::kCharacterMoveListBase);
    // Has to come after walking is set, because with gradual turning choose_direction_loop adds
    // the turning steps to that field.
    chars[n].loop = static_cast<int16_t>(world::choose_direction_loop(m, chars[n]));
  }

  CountingHost host;
  data::Character chars[kCount];
};

TEST_F(CharactersTest, TimersCountDownAndStopAtOne) {
  script::play_state.frame_countdown = 2;
  // Gives timers the values 0, 1 and 2 in turn. After three frames 0 is still 0, 1 is still 1 and
  // 2 has gone down to 1, whereas frame_countdown runs right down to 0.
  for (int i = 0; i < script::kScriptTimerCount; i++) script::play_state.script_timers[i] = i % 3;
  frame();
  frame();
  frame();
  EXPECT_EQ(script::play_state.frame_countdown, 0);
  for (int i = 0; i < script::kScriptTimerCount; i++) EXPECT_EQ(script::play_state.script_timers[i], i % 3 == 2 ? 1 : i % 3) << i;
  // Counts 3, 2, 1 in two frames; the third frame shows that it rests at 1.
  script::play_state.script_timers[4] = 3;
  frame();
  frame();
  frame();
  EXPECT_EQ(script::play_state.script_timers[4], 1);
}

TEST_F(CharactersTest, GradualTurnShowsEachRingLoopClockwiseAndBack) {
  data::Character& c = chars[0];
  c.loop = 0;  // down
  c.anim_speed = 1;
  data::game_definition.options[data::kOptionGradualTurning] = 1;
  world::turn_character_gradually(c, 1, world::diagonal_loop_mode(c));  // to left: down-left first
  EXPECT_EQ(c.walking, 2000);
  std::vector<int> loops;
  while (c.walking != 0 && loops.size() < 20) {
    frame();
    loops.push_back(c.loop);
  }
  EXPECT_EQ(loops, (std::vector<int>{6, 6, 1}));  // one animation step (wait 1) on down-left
  world::turn_character_gradually(c, 0, world::diagonal_loop_mode(c));  // back to down: anticlockwise
  EXPECT_EQ(c.walking, 12000);
  loops.clear();
  while (c.walking != 0 && loops.size() < 20) {
    frame();
    loops.push_back(c.loop);
  }
  EXPECT_EQ(loops, (std::vector<int>{6, 6, 0}));
  // Up to down-right goes clockwise through up-right and right; up to
  // down-left anticlockwise through up-left and left.
  c.loop = 3;
  world::turn_character_gradually(c, 4, 0);
  EXPECT_EQ(c.walking, 3000);
  world::turn_character_gradually(c, 6, 0);
  EXPECT_EQ(c.walking, 13000);
}

// Without diagonals, left is next to down on the ring: one step, 1000. With anim_speed 0 a single
// frame shows the new loop and clears walking.
TEST_F(CharactersTest, TurnWithoutDiagonalLoopsSkipsThem) {
  data::Character& c = chars[0];
  c.flags |= data::kCharacterNoDiagonal;
  c.loop = 0;
  world::turn_character_gradually(c, 1, world::diagonal_loop_mode(c));
  EXPECT_EQ(c.walking, 1000);
  frame();
  EXPECT_EQ(c.loop, 1);
  EXPECT_EQ(c.walking, 0);
}

// A view of six loops (down, left, right, up and two diagonals it does not
// use): a character facing down that starts walking right turns to the
// right loop and walks in it, gradually and at once; so does FaceLocation
// with the gradual option.
TEST_F(CharactersTest, SixLoopViewTurnsToTheRightLoop) {
  data::views[0] = testkit::make_view(6, 3, 1);
  for (auto& loop : data::views[0].frames)
    for (data::ViewFrame& f : loop) f.delay = 0;
  data::Character& c = chars[0];
  c.anim_speed = 1;
  for (bool gradual : {true, false}) {
    SCOPED_TRACE(gradual ? "gradually" : "at once");
    data::game_definition.options[data::kOptionGradualTurning] = gradual;
    c.loop = 0, c.frame = 0, c.walking = 0;
    start_walk(0, 20, 120, 2);
    // As a walk starts: the character faces down and turns to the stage.
    c.loop = 0;
    c.walking = 21;
    EXPECT_EQ(world::choose_direction_loop(world::move_lists[21], c), 2);
    std::vector<int> loops;
    for (int i = 0; i < 8; i++) {
      frame();
      loops.push_back(c.loop);
    }
    EXPECT_EQ(loops.back(), 2);
    if (gradual) {
      EXPECT_EQ(loops, (std::vector<int>(8, 2)));  // the one step to show is the right loop itself
    }
    for (int l : loops) EXPECT_LT(l, 4);
    EXPECT_GT(c.x, 20);
  }
  data::game_definition.options[data::kOptionGradualFaceLocation] = 1;  // FaceLocation turns gradually
  c.walking = 0, c.loop = 0;
  world::FaceLocation(0, c.x + 40, c.y);
  for (int i = 0; i < 8 && c.walking; i++) frame();
  EXPECT_EQ(c.walking, 0);
  EXPECT_EQ(c.loop, 2);
}

TEST_F(CharactersTest, DirectionLoopFromTheStageSteps) {
  struct Case {
    int dx, dy, gradual, flags, loop, walking;
  } cases[] = {
      {2, 0, 0, 0, 2, 21},        {-2, 0, 0, 0, 1, 21},      {0, 2, 0, 0, 0, 21},
      {0, -2, 0, 0, 3, 21},       {2, 2, 0, 0, 4, 21},       {-2, -2, 0, 0, 7, 21},
      {2, -2, 0, 8, 2, 21},       // no diagonal loops
      {-2, 0, 1, 0, 1, 2021},     // gradual: down-left, then left
      {-2, 0, 1, 0x40, 1, 21},    // turns at once
  };
  for (const Case& k : cases) {
    data::Character& c = chars[0];
    c.loop = 0;
    c.walking = 21;
    c.flags = k.flags;
    data::game_definition.options[data::kOptionGradualTurning] = k.gradual;
    world::MoveList m{};
    m.xpermove[0] = k.dx * 65536;
    m.ypermove[0] = k.dy * 65536;
    EXPECT_EQ(world::choose_direction_loop(m, c), k.loop) << k.dx << "," << k.dy;
    EXPECT_EQ(c.walking, k.walking) << k.dx << "," << k.dy;
    EXPECT_EQ(c.loop, k.gradual && !(k.flags & 0x40) ? 0 : k.loop) << k.dx << "," << k.dy;
  }
}

// Forwards, loop 0 shows frames 0 and 1, and the marker at frame 2 leads straight to loop 1. At
// the end of the chain the animation either stops on the last frame or, when repeating, returns to
// frame 0 of loop 0. Backwards, it goes from loop 1 into loop 0 at frame 1, stepping over the
// marker.
TEST_F(CharactersTest, AnimationRunsOnThroughMarkersForwardsAndBackwards) {
  struct Case {
    int start_loop, repeat, backwards;
    std::vector<std::pair<int, int>> trace;  // loop, frame after each frame
    int animating_at_end;
  } cases[] = {
      {0, 0, 0, {{0, 1}, {1, 0}, {1, 1}, {1, 1}}, 0},
      {0, 1, 0, {{0, 1}, {1, 0}, {1, 1}, {0, 0}}, 1},
      {1, 0, 1, {{1, 0}, {0, 1}, {0, 0}, {0, 0}}, 0},
  };
  for (const Case& k : cases) {
    data::Character& c = chars[0];
    // Index 1 is the run-on chain, view 2 in the fixture's numbering.
    c.view = 1;
    c.flags |= data::kCharacterViewLocked;
    world::animate_character(0, k.start_loop, 0, k.repeat, false, k.backwards);
    std::vector<std::pair<int, int>> got;
    for (size_t i = 0; i < k.trace.size(); i++) {
      frame();
      got.emplace_back(c.loop, c.frame);
    }
    EXPECT_EQ(got, k.trace) << k.start_loop << k.repeat << k.backwards;
    EXPECT_EQ(c.animating != 0, k.animating_at_end != 0) << k.start_loop << k.repeat << k.backwards;
  }
}

TEST_F(CharactersTest, AnimationPastTheLastLoopsMarkerIsFatal) {
  data::View& v = data::views[1];
  v.frames[1][1].sprite = -1;  // the last loop runs on into nothing
  chars[0].view = 1;
  chars[0].flags |= data::kCharacterViewLocked;
  // Starts at frame 0 of loop 1, so the very next frame is the marker. There is no loop 2 to go on
  // to, and the first update ends the game.
  world::animate_character(0, 1, 0, 0, false, 0);
  EXPECT_EQ(fatal_of([&] { frame(); }), "!Animating character tried to overrun last loop in view");
}

TEST_F(CharactersTest, IdleViewStartsAfterIdleTimePlusOneCountdownSteps) {
  data::Character& c = chars[0];
  c.idle_view = 2;  // view 3
  c.idle_time = c.idle_left = 2;
  c.anim_speed = 0;
  int started_at = -1;
  // The host is new, so f equals the loop counter. From idle_left 2, frame 0 brings it to 1, frame
  // 40 to 0, and frame 80 finds it used up and starts the idle view, marked by -2.
  for (int f = 0; f < 200 && started_at < 0; f++) {
    frame();
    if (c.idle_left == -2) started_at = f;
  }
  EXPECT_EQ(started_at, 80);  // the steps at frames 0, 40 and 80
  EXPECT_EQ(c.view, 2);
  // The idle view plays without setting animating; idle_left at -2 is what marks it.
  EXPECT_EQ(c.animating, 0);
  EXPECT_TRUE(c.flags & data::kCharacterViewLocked);
  // The idle loop plays with anim_speed + 5 per frame, then the view is released.
  EXPECT_EQ(c.wait, 5);
  // A wait of 5 means that the picture changes on the sixth frame. Six more frames use up the
  // second and last frame of the loop, and the normal view comes back.
  for (int f = 0; f < 6; f++) frame();
  EXPECT_EQ(c.frame, 1);
  for (int f = 0; f < 6; f++) frame();
  EXPECT_EQ(c.view, c.normal_view);
  // Back to idle_time, and one step counted at once: the release counts as a stop.
  EXPECT_EQ(c.idle_left, 1);
  EXPECT_FALSE(c.flags & data::kCharacterViewLocked);
}

// The countdown has a second trigger besides each 40th frame: the flag that a stopping character
// sets. One update uses the flag up and clears it, so idle_left goes from 1 to 0 in the first
// frame and stays there in the second.
TEST_F(CharactersTest, IdleCountdownAlsoAdvancesWhenSomeoneStopped) {
  data::Character& c = chars[0];
  c.idle_view = 2;
  c.idle_time = c.idle_left = 1;
  host.frames = 1;  // no 40th frame in sight
  chars[1].on = 1;
  chars[1].walking = 22;
  world::move_lists[22].direct = 1;
  world::stop_moving(1);  // sets any_character_stopped
  EXPECT_EQ(world::any_character_stopped, 1);
  frame();
  EXPECT_EQ(c.idle_left, 0);
  EXPECT_EQ(world::any_character_stopped, 0);
  frame();
  EXPECT_EQ(c.idle_left, 0);
  // An animation in progress holds the countdown at idle_time.
  c.animating = 1 | 2;
  frame();
  EXPECT_EQ(c.idle_left, 1);
}

// An exact follower copies the leader's position, height and previous room within one frame. Its
// baseline is the leader's y plus 1, here 121, which puts it in front, or minus 1, 119, with the
// behind-leader flag.
TEST_F(CharactersTest, ExactFollowersTakeTheLeadersPlaceInFrontOrBehind) {
  data::Character& leader = chars[0];
  leader.x = 77, leader.y = 120, leader.z = 3, leader.room = 1, leader.prev_room = 4;
  for (int i = 1; i <= 2; i++) {
    chars[i].on = 1;
    chars[i].following = 0;
    chars[i].follow_info = world::kExactFollower;
  }
  chars[2].flags |= data::kCharacterBehindLeader;
  frame();
  for (int i = 1; i <= 2; i++) {
    EXPECT_EQ(chars[i].x, 77);
    EXPECT_EQ(chars[i].y, 120);
    EXPECT_EQ(chars[i].z, 3);
    EXPECT_EQ(chars[i].prev_room, 4);
  }
  EXPECT_EQ(chars[1].baseline, 121);
  EXPECT_EQ(chars[2].baseline, 119);
}

TEST_F(CharactersTest, MoreThanThirtyExactFollowersIsFatal) {
  for (int i = 1; i <= 31; i++) {
    chars[i].on = 1;
    chars[i].following = 0;
    chars[i].follow_info = world::kExactFollower;
  }
  EXPECT_EQ(fatal_of([&] { frame(); }), "too many sheep");
}

// A negative room is the countdown to reappearing. The first frame stores room 5 in prev_room and
// sets room to -150, the delay from SetUp; 149 frames bring it to -1, and the next one places the
// follower in the displayed room.
TEST_F(CharactersTest, FollowerLeftBehindReappearsAtTheEntryPointLater) {
  data::Character& f = chars[1];
  f.on = 1;
  f.following = 0;
  f.follow_info = 10 << 8;  // eagerness 0: always follows
  f.room = 5;
  script::play_state.entry_x = 150, script::play_state.entry_y = 120;  // a door mid-room
  frame();
  EXPECT_EQ(f.room, -150);
  EXPECT_EQ(f.prev_room, 5);
  for (int i = 0; i < 149; i++) frame();
  EXPECT_EQ(f.room, -1);
  frame();
  EXPECT_EQ(f.room, 1);
  EXPECT_EQ(f.x, 150);
  EXPECT_EQ(f.y, 120);
}

// An eager follower (eagerness 0 walks on every idle frame) cut off from its
// leader by a wall, in a room too low for any point that could stand in for
// the leader's: its walk fails, and it does not search again on every frame
// while neither moves; once the leader moves it searches at once.
TEST_F(CharactersTest, FollowerWithoutAWaySearchesAgainOnlyNowAndThen) {
  data::current_room.walkable_mask = create_bitmap_ex(8, 100, 12);
  world::route_scratch_mask = create_bitmap_ex(8, 100, 12);
  clear_to_color(data::current_room.walkable_mask, 1);
  vline(data::current_room.walkable_mask, 50, 0, 11, 0);
  world::init_pathfinder();
  data::Character& f = chars[1];
  f.on = 1, f.following = 0, f.follow_info = 0, f.x = 20, f.y = 6;
  chars[0].x = 90, chars[0].y = 6;
  const long before = world::routes_searched();
  for (int i = 0; i < 100; i++) frame();  // frame() counts the frames
  EXPECT_EQ(f.walking, 0);
  EXPECT_EQ(f.x, 20);
  const long searched = world::routes_searched() - before;
  EXPECT_GE(searched, 1);
  EXPECT_LE(searched, 3);
  chars[0].x = 85;
  frame();
  EXPECT_EQ(world::routes_searched() - before, searched + 1);
}

// A character a script put off the walkable ground still walks: first to
// the nearest walkable pixel, then on, and it stops on its destination.
TEST_F(CharactersTest, CharacterOffTheGroundWalksFromTheNearestWalkablePixel) {
  data::current_room.walkable_mask = create_bitmap_ex(8, 60, 30);
  world::route_scratch_mask = create_bitmap_ex(8, 60, 30);
  clear_to_color(data::current_room.walkable_mask, 0);
  rectfill(data::current_room.walkable_mask, 0, 10, 59, 29, 1);
  world::init_pathfinder();
  data::Character& c = chars[1];
  c.on = 1, c.x = 20, c.y = 3, c.walk_speed = 2;
  world::walk_character(1, 40, 20, false);
  ASSERT_NE(c.walking, 0);
  const world::MoveList& ml = world::move_lists[c.walking];
  EXPECT_EQ(world::move_point_x(ml.pos[1]), 20);
  EXPECT_EQ(world::move_point_y(ml.pos[1]), 10);
  for (int i = 0; i < 100 && c.walking; i++) frame();
  EXPECT_EQ(c.walking, 0);
  EXPECT_EQ(c.x, 40);
  EXPECT_EQ(c.y, 20);
}

// An entry point close to an edge brings the follower in on the next frame, without the delay. It
// stands 8 pixels outside the left, right or bottom edge (320 + 8 = 328, 200 + 8 = 208), but at
// the top 1 pixel below the room's top line, 40 + 1 = 41.
TEST_F(CharactersTest, FollowerEntersBesideTheEdgeThePlayerCameIn) {
  struct Case {
    int ex, ey, x, y;
  } cases[] = {{315, 100, 328, 100}, {3, 100, -8, 100}, {100, 195, 100, 208}, {100, 45, 100, 41}};
  data::current_room.width = 320, data::current_room.height = 200, data::current_room.top = 40;
  for (const Case& k : cases) {
    data::Character& f = chars[1];
    // Room must go back to 5 for each case, because the case before has already brought the
    // follower into room 1.
    f.on = 1, f.following = 0, f.follow_info = 10 << 8, f.room = 5;
    script::play_state.entry_x = k.ex, script::play_state.entry_y = k.ey;
    frame();
    EXPECT_EQ(f.room, 1);
    EXPECT_EQ(f.x, k.x) << k.ex << "," << k.ey;
    EXPECT_EQ(f.y, k.y) << k.ex << "," << k.ey;
  }
}

// A pending position is the full step of a half-shown move. Stopping moves the character there and
// clears the pending entry, returns to standing frame 0, refills idle_left from idle_time and
// raises the flag that the idle countdown reads.
TEST_F(CharactersTest, StopMovingPutsThePendingPositionAndEndsTheWalk) {
  data::Character& c = chars[0];
  c.walking = 21, c.frame = 2, c.idle_time = 7, c.idle_left = 1;
  world::move_lists[21].direct = 1;
  script::play_state.pending_x[0] = 60, script::play_state.pending_y[0] = 61;
  world::stop_moving(0);
  EXPECT_EQ(c.x, 60);
  EXPECT_EQ(c.y, 61);
  EXPECT_EQ(script::play_state.pending_x[0], world::kNoPendingPosition);
  EXPECT_EQ(c.walking, 0);
  EXPECT_EQ(c.frame, 0);
  EXPECT_EQ(c.idle_left, 7);
  EXPECT_EQ(world::any_character_stopped, 1);
}

TEST_F(CharactersTest, BlockerMaskStampsTheFeetOfOtherSolidCharacters) {
  data::current_room.walkable_mask = create_bitmap_ex(8, 60, 30);
  world::route_scratch_mask = create_bitmap_ex(8, 60, 30);
  // All pixels start walkable, so a 0 in the result can come from nothing but a stamped character.
  clear_to_color(data::current_room.walkable_mask, 1);
  // Clearing the flags takes away the not-solid bit from SetUp; without this no feet would be
  // stamped.
  for (int i = 0; i < 3; i++) chars[i].flags = 0, chars[i].on = 1;
  chars[1].x = 20, chars[1].y = 10;
  // The foot rectangle is 4 pixels narrower than the drawn width, here 8, and reaches from 2 rows
  // above y to 3 rows below it.
  script::play_state.char_drawn_width[1] = 12;  // foot rectangle x 16..23, y 8..13
  chars[2].x = 45, chars[2].y = 20;
  script::play_state.char_drawn_width[2] = 12;
  // Character 2's feet cover x 41 to 48 and y 18 to 23, which includes the walker at 44, 21. Such
  // a blocker is left out of the mask, or the walker could not get away from where it stands.
  chars[0].x = 44, chars[0].y = 21;  // the walker stands on character 2's feet
  BITMAP* m = world::make_walk_mask_with_blockers(0);
  ASSERT_EQ(m, world::route_scratch_mask);
  int zeros = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 60; x++)
      if (m->line[y][x] == 0) {
        zeros++;
        EXPECT_TRUE(x >= 16 && x < 24 && y >= 8 && y <= 13) << x << "," << y;
      }
  // The 8 by 6 rectangle of character 1 and nothing else; the loop above checks where the zeros
  // lie, this count checks that none are missing.
  EXPECT_EQ(zeros, 8 * 6);
  chars[0].flags = data::kCharacterNotSolid;  // a walker that is not solid sees every pixel
  m = world::make_walk_mask_with_blockers(0);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 60; x++) ASSERT_EQ(m->line[y][x], 1);
}

TEST_F(CharactersTest, PlayerViewFollowsTheWalkableArea) {
  data::current_room.walkable_mask = create_bitmap_ex(8, 60, 30);
  clear_bitmap(data::current_room.walkable_mask);
  rectfill(data::current_room.walkable_mask, 30, 0, 59, 29, 2);
  // Area views are numbered from 1, with 0 meaning no view for the area, so 3 shows up as view 2
  // on the character.
  data::current_room.walkable_views[2] = 3;
  data::Character& p = chars[0];
  p.normal_view = 0, p.y = 10, p.x = 10;
  frame();
  EXPECT_EQ(p.view, 0);
  p.x = 40;
  frame();
  EXPECT_EQ(p.view, 2);
  // A locked view wins over the area's view: the player still stands in area 2 but keeps view 1.
  p.flags |= data::kCharacterViewLocked;
  p.view = 1;
  frame();
  EXPECT_EQ(p.view, 1);
  // Neither SetUp nor TearDown clears this table, so the test does it to keep later ones
  // unaffected.
  data::current_room.walkable_views[2] = 0;
}

TEST_F(CharactersTest, WalkingCommandsCheckTheirArguments) {
  EXPECT_EQ(fatal_of([] { world::MoveCharacterBlocking(kCount, 1, 1, 0); }), "!MoveCharacterBlocking: invalid character");
  EXPECT_EQ(fatal_of([] { world::MoveCharacter(-1, 1, 1); }), "!MoveCharacter: invalid character specified");
  EXPECT_EQ(fatal_of([] { world::MoveCharacterToHotspot(0, 20); }), "!MovecharacterToHotspot: invalid hotspot");
  // SetUp displays room 1, so room 2 puts this valid character outside the current room.
  chars[3].room = 2;
  EXPECT_EQ(fatal_of([] { world::MoveCharacterDirect(3, 1, 1); }), "!MoveCharacter: character not in current room");
  // A walk to where it stands only stops it; the blocking form still waits.
  chars[0].frame = 2;
  world::MoveCharacterBlocking(0, chars[0].x, chars[0].y, 0);
  EXPECT_EQ(chars[0].frame, 0);
  EXPECT_EQ(host.waits, (std::vector<std::string>{"2 watched"}));
}

// ---- Walks along hand-filled move lists.

TEST_F(CharactersTest, WalkTraceAtZoom100) {
  data::Character& c = chars[0];
  start_walk(0, 100, 120, 2);
  EXPECT_EQ(c.loop, 2);
  std::vector<int> xs;
  for (int f = 0; f < 40 && c.walking != 0; f++) {
    frame();
    xs.push_back(c.x);
    EXPECT_EQ(c.y, 150);
    // Frame 0 is the standing picture. During a walk the three-frame loop cycles through 1 and 2,
    // and 0 returns when the walk ends.
    if (c.walking != 0) {
      EXPECT_TRUE(c.frame >= 1 && c.frame <= 2) << c.frame;
    }
  }
  // The first move of a stage is its start point; then 2 pixels a frame.
  std::vector<int> expected;
  // Eleven positions, 100 to 120. The frame that reaches 120 also ends the walk, so the list has
  // no repeated last entry.
  for (int x = 100; x <= 120; x += 2) expected.push_back(x);
  EXPECT_EQ(xs, expected);
  EXPECT_EQ(c.x, 120);
  EXPECT_EQ(c.walking, 0);
  EXPECT_EQ(c.frame, 0);
}

// First records the walk at zoom 100, then repeats it at zoom 45 with scaled speed and checks it
// against that record. Full steps are taken on odd values of walk_counter: with 100 shown and 102
// next, the odd frame shows 101 with 102 pending, and the even frame after it shows 102.
TEST_F(CharactersTest, HalfStepsAtZoom45ShowTheMidpointEverySecondFrame) {
  data::Character& c = chars[0];
  start_walk(0, 100, 120, 2);
  std::vector<int> full;
  for (int f = 0; f < 40 && c.walking != 0; f++) {
    frame();
    full.push_back(c.x);
  }
  start_walk(0, 100, 120, 2);
  c.flags |= data::kCharacterScaleMoveSpeed;
  // start_walk leaves the counter alone, so it is set here to make the parity known; the first
  // frame is then an even one that takes no step.
  c.walk_counter = 0;
  script::play_state.char_zoom[0] = 45;
  int shown_half = 0, pos = 100;
  size_t step = 0;
  bool ended = false;
  for (int f = 0; f < 100 && !ended && step < full.size(); f++) {
    // Read before the update, because the update moves the counter on.
    const bool odd = c.walk_counter % 2 == 1;
    frame();
    if (c.walking == 0) {
      // The half step that reaches the end stops the walk, and stopping puts
      // the character on the pending full step: it ends where the full-speed
      // walk ended.
      EXPECT_TRUE(odd) << f;
      EXPECT_EQ(c.x, full.back());
      EXPECT_EQ(script::play_state.pending_x[0], world::kNoPendingPosition);
      EXPECT_EQ(step + 1, full.size());
      ended = true;
    } else if (odd) {
      // The next full step is pending; the character stands half-way.
      ASSERT_NE(script::play_state.pending_x[0], world::kNoPendingPosition) << f;
      EXPECT_EQ(script::play_state.pending_x[0], full[step]);
      EXPECT_EQ(script::play_state.pending_y[0], 150);
      EXPECT_EQ(c.x, pos + (full[step] - pos) / 2);
      pos = full[step++];
      shown_half++;
    } else {
      // No step: the character is put on the pending position.
      EXPECT_EQ(c.x, pos);
      EXPECT_EQ(script::play_state.pending_x[0], world::kNoPendingPosition);
    }
  }
  EXPECT_TRUE(ended);
  // Makes sure that half steps were really seen, so the loop cannot pass by taking even frames
  // alone.
  EXPECT_GE(shown_half, 5);
  EXPECT_EQ(c.x, 120);
}

TEST_F(CharactersTest, WalkerBumpingIntoASolidWalkerWaits) {
  // Without the "move only on animation frames" option the walker tries a
  // step every frame and bumps again while the blocker is there; with it,
  // the walker stands for the whole wait before it tries again.
  struct Case {
    int blocker_speed, wait;
    bool move_on_frames;
  } cases[] = {{5, 30, false}, {2, 45, false}, {5, 30, true}, {2, 45, true}};
  for (const Case& k : cases) {
    SetUp();
    data::game_definition.options[data::kOptionMoveOnAnimationFrames] = k.move_on_frames ? 1 : 0;
    data::Character& c = chars[0];
    data::Character& b = chars[1];
    c.flags = b.flags = 0;
    b.on = 1, b.x = 110, b.y = 150, b.walk_speed = static_cast<int16_t>(k.blocker_speed);
    b.walking = 1000 + 22, b.wait = 10000;  // turning for a long time
    script::play_state.char_drawn_width[1] = 20;  // feet x 102..117
    start_walk(0, 96, 130, 2);
    int bumped_at = -1;
    for (int f = 0; f < 20 && bumped_at < 0; f++) {
      frame();
      if (c.flags & data::kCharacterBumpWait) bumped_at = f;
    }
    ASSERT_GE(bumped_at, 0);
    EXPECT_LT(c.x, 102);
    EXPECT_EQ(c.frame, 0);
    EXPECT_EQ(c.wait, k.wait - 1);  // counted down once in the frame of the bump
    const int stood_at = c.x;
    if (k.move_on_frames) {
      // Even a blocker that has gone does not shorten the wait.
      b.walking = 0;
      for (int f = 0; f < k.wait - 1; f++) {
        frame();
        EXPECT_EQ(c.x, stood_at) << k.wait << " frame " << f;
      }
      frame();
      EXPECT_GT(c.x, stood_at) << k.wait;
    } else {
      for (int f = 0; f < 60; f++) frame();
      EXPECT_EQ(c.x, stood_at);
      EXPECT_NE(c.walking, 0);
      EXPECT_EQ(c.frame, 0);
      // A blocker that stands still blocks no more: the walker walks on.
      b.walking = 0;
    }
    for (int f = 0; f < 40 && c.walking != 0; f++) frame();
    EXPECT_EQ(c.x, 130);
    EXPECT_EQ(c.walking, 0);
  }
}

}  // namespace
