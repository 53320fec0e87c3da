// The sample game's player walked over each of its rooms by the input
// timeline: to each corner of the screen from several sides and back to the
// centre, and by seeded random clicks. Each walk must end on the room's
// walkable ground, and a click on the centre must bring the player to the
// centre's standing point every time.
//
// The rooms are reached without the story: the player's record in the built
// game file is set to start in the room (on a walkable pixel found from the
// room's own mask). The masks come from the built room files through the
// data layer's room reader, not from the route finder; the expected standing
// point of a click off the ground is the plain reading of the engine's rule
// (the 5-pixel lattice from row 14, inside the room's edges, the nearest by
// whole distance, the first in x-major order among equals). A walk that
// leaves the room (an exit the player walks into) is reported and the rest
// of the clicks are played again from the room's start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "data/archive.h"
#include "data/character.h"
#include "data/room_file.h"
#include "e2e/e2e_support.h"
#include "sample/sample_paint.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/tempdir.h"

namespace {

using sample::kRoomH;
using sample::kRoomW;

struct Point {
  int x, y;
  bool operator==(const Point& o) const { return x == o.x && y == o.y; }
};
std::string str(Point p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"; }

// A room's walkable mask, region mask and edges as its file holds them.
struct RoomMasks {
  int number = 0;
  std::vector<uint8_t> walkable, regions;
  int left = 0, right = 0, top = 0, bottom = 0;
  bool walkable_at(int x, int y) const {
    return x >= 0 && y >= 0 && x < kRoomW && y < kRoomH && walkable[static_cast<size_t>(y * kRoomW + x)] != 0;
  }
  bool walkable_at(Point p) const { return walkable_at(p.x, p.y); }
  bool region_at(Point p) const { return regions[static_cast<size_t>(p.y * kRoomW + p.x)] != 0; }

  // Where a walk to the click `p` ends: the click itself on the ground, else
  // the lattice point on the ground nearest to it.
  Point standing_point(Point p) const {
    if (walkable_at(p)) return p;
    long long best = -1;
    Point at{-1, -1};
    for (int gx = 0; gx < kRoomW; gx += 5)
      for (int gy = 14; gy < kRoomH; gy += 5) {
        if (!walkable_at(gx, gy) || !(left < gx && gx < right && top < gy && gy < bottom)) continue;
        const long long dx = gx - p.x, dy = gy - p.y;
        const long long d = static_cast<long long>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
        if (best < 0 || d < best) best = d, at = {gx, gy};
      }
    return at;
  }

  // The length of the shortest 8-connected path over the ground from a to b
  // (diagonal steps count 1.5), for the time a walk is given; -1 when there
  // is none.
  double path_length(Point a, Point b) const {
    if (!walkable_at(a) || !walkable_at(b)) return -1;
    std::vector<double> dist(walkable.size(), 1e18);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    dist[static_cast<size_t>(a.y * kRoomW + a.x)] = 0;
    open.push({0, a.y * kRoomW + a.x});
    while (!open.empty()) {
      const auto [d, at] = open.top();
      open.pop();
      if (d > dist[static_cast<size_t>(at)]) continue;
      const int x = at % kRoomW, y = at / kRoomW;
      if (x == b.x && y == b.y) return d;
      for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++) {
          if ((dx == 0 && dy == 0) || !walkable_at(x + dx, y + dy)) continue;
          const double nd = d + (dx != 0 && dy != 0 ? 1.5 : 1.0);
          const size_t n = static_cast<size_t>((y + dy) * kRoomW + x + dx);
          if (nd < dist[n]) dist[n] = nd, open.push({nd, static_cast<int>(n)});
        }
    }
    return -1;
  }
};

// The builder beside the engine: <build>/bin/engine, <build>/sample/make_sample_game.
std::string sample_builder() {
  std::string engine = e2e::engine_path();
  std::string build = engine.substr(0, engine.rfind('/'));
  build = build.substr(0, build.rfind('/'));
  return build + "/sample/make_sample_game";
}

// Reads room `n` of the archive with the data layer's room reader.
RoomMasks read_room(const std::string& archive, int n) {
  RoomMasks m;
  m.number = n;
  testkit::start_allegro_headless();
  EXPECT_EQ(data::open_archive(archive.c_str()), 0) << archive;
  auto room = std::make_unique<data::RoomDefinition>();
  testkit::CountedRoomLoadPoll no_sound;  // the reader polls the sound between its steps
  data::load_room(("room" + std::to_string(n) + ".zol").c_str(), *room);
  EXPECT_EQ(room->width, kRoomW);
  EXPECT_EQ(room->height, kRoomH);
  m.walkable.resize(static_cast<size_t>(kRoomW * kRoomH));
  m.regions.resize(m.walkable.size());
  for (int y = 0; y < kRoomH; y++)
    for (int x = 0; x < kRoomW; x++) {
      const size_t i = static_cast<size_t>(y * kRoomW + x);
      m.walkable[i] = static_cast<uint8_t>(data::room_mask_value(room->walkable_mask, x, y, data::kMaxWalkableAreas));
      m.regions[i] = static_cast<uint8_t>(data::room_mask_value(room->region_mask, x, y, data::kMaxRegions));
    }
  m.left = room->left, m.right = room->right, m.top = room->top, m.bottom = room->bottom;
  data::open_archive(nullptr);
  return m;
}

void put_int32(std::string& bytes, size_t at, int32_t v) {
  for (size_t k = 0; k < 4; k++) bytes[at + k] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * k) & 0xFF);
}
int32_t get_int32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + k])) << (8 * k);
  return static_cast<int32_t>(v);
}

// Makes the player of the built game start in `room` at `at`: their record
// in the game file (stored as it is in the archive) is found by its names.
::testing::AssertionResult start_player_in(const std::string& archive, int room, Point at) {
  std::string bytes = e2e::read_file(archive);
  const std::string script_name("cPlayer\0", 8), name("Player\0", 7);
  const size_t script_at = offsetof(data::Character, script_name), name_at = offsetof(data::Character, name);
  int found = 0;
  for (size_t pos = bytes.find(script_name); pos != std::string::npos; pos = bytes.find(script_name, pos + 1)) {
    if (pos < script_at) continue;
    const size_t record = pos - script_at;
    if (bytes.compare(record + name_at, name.size(), name) != 0) continue;
    const int32_t old_room = get_int32(bytes, record + offsetof(data::Character, room));
    if (old_room < 1 || old_room > 3) continue;
    put_int32(bytes, record + offsetof(data::Character, room), room);
    put_int32(bytes, record + offsetof(data::Character, x), at.x);
    put_int32(bytes, record + offsetof(data::Character, y), at.y);
    found++;
  }
  if (found != 1) return ::testing::AssertionFailure() << found << " player records found in " << archive;
  testkit::write_file(archive, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return ::testing::AssertionSuccess();
}

// "walk.dat": per frame the room and the player's x and y.
struct Step {
  int room;
  Point at;
};
std::vector<Step> walk_log(const std::string& path) {
  const std::vector<int> ints = e2e::written_ints(path);
  std::vector<Step> steps;
  for (size_t i = 0; i + 3 <= ints.size(); i += 3) steps.push_back({ints[i], {ints[i + 1], ints[i + 2]}});
  return steps;
}

enum class Kind { kApproach, kCorner, kCentre, kRandom };
struct Click {
  Point at;  // in room pixels
  Kind kind;
  std::string what;
};

// The walkable pixel nearest to the middle of the room's ground.
Point start_point(const RoomMasks& m) {
  long long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < kRoomH; y++)
    for (int x = 0; x < kRoomW; x++)
      if (m.walkable_at(x, y)) sx += x, sy += y, n++;
  if (n == 0) return {-1, -1};
  const Point mid{static_cast<int>(sx / n), static_cast<int>(sy / n)};
  Point best{-1, -1};
  long long best_d = -1;
  for (int y = 0; y < kRoomH; y++)
    for (int x = 0; x < kRoomW; x++) {
      if (!m.walkable_at(x, y)) continue;
      const long long d = 1LL * (x - mid.x) * (x - mid.x) + 1LL * (y - mid.y) * (y - mid.y);
      if (best_d < 0 || d < best_d) best_d = d, best = {x, y};
    }
  return best;
}

// The player walks 3 pixels a frame; each walk is given its path's time and
// some frames to spare before the next click.
constexpr int kFirstClick = 60;  // after the player's line on entering the room
int frames_for(const RoomMasks& m, Point from, Point to) {
  double len = m.path_length(from, to);
  if (len < 0) len = 2.0 * std::hypot(from.x - to.x, from.y - to.y);
  return 14 + static_cast<int>(std::ceil(len * 1.2 / 3.0));
}

// Plays `clicks` in the room of `m`, starting from `start`; the clicks whose
// walk leaves the room are played no further, and the rest again from the
// start. Every walk's end is checked: on the ground of the room the log
// shows, standing still, and for a click on the centre at its standing point.
struct Outcome {
  int walks_checked = 0, centre_walks = 0, exits = 0;
};
Outcome play(const testkit::TempDir& d, const std::string& game, const std::map<int, RoomMasks>& rooms,
             const RoomMasks& m, Point start, const std::vector<Click>& clicks) {
  Outcome out;
  const Point centre = m.standing_point({kRoomW / 2, kRoomH / 2});
  size_t next = 0;
  for (int run = 0; next < clicks.size() && run < 8; run++) {
    // The timeline: a click in mouse-driver units (x doubled, y as it is)
    // at each walk's frame.
    std::ostringstream timeline;
    std::vector<int> frame_of;
    Point at = start;
    int frame = kFirstClick;
    for (size_t k = next; k < clicks.size(); k++) {
      const Point end = m.standing_point(clicks[k].at);
      frame_of.push_back(frame);
      timeline << frame << " click 0 " << 2 * clicks[k].at.x << " " << clicks[k].at.y << "\n";
      frame += frames_for(m, at, end);
      at = end;
    }
    frame_of.push_back(frame);
    const std::string timeline_file = d.file("clicks" + std::to_string(run) + ".txt");
    testkit::write_file(timeline_file, testkit::to_bytes(timeline.str()));
    const std::string cmd = "cd '" + game + "' && env QAV_TEST_FRAMES=" + std::to_string(frame + 60) +
                            " QAV_TEST_INPUT='" + timeline_file + "' timeout 300 " + e2e::xvfb_prefix() + "'" +
                            e2e::engine_path() + "' mw2game.qav </dev/null >engine.out 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 91) << e2e::read_file(game + "/engine.out");
    const std::vector<Step> steps = walk_log(game + "/walk.dat");
    if (steps.empty()) {
      ADD_FAILURE() << "room " << m.number << ": nothing logged\n" << e2e::read_file(game + "/engine.out");
      return out;
    }
    EXPECT_EQ(steps[0].room, m.number) << "the player starts in the room";

    // The log leaves out the frames the game is blocked in (the player's
    // line on entering), so walks are told apart by where the player rests:
    // 5 frames or more in one place. The first rest is the start; each walk
    // ends in the next one.
    size_t left_at = steps.size();  // the first frame in another room
    for (size_t i = 0; i < steps.size(); i++)
      if (steps[i].room != m.number) {
        left_at = i;
        break;
      }
    std::vector<Point> rests;
    for (size_t i = 0, still = 1; i < left_at; i++) {
      still = i > 0 && steps[i].at == steps[i - 1].at ? still + 1 : 1;
      if (still == 5) rests.push_back(steps[i].at);
    }
    std::ostringstream all_rests;
    for (const Point& r : rests) all_rests << " " << str(r);
    const size_t in_run = clicks.size() - next;
    if (left_at == steps.size()) {
      EXPECT_EQ(rests.size(), in_run + 1) << "room " << m.number << ", run " << run
                                          << ": one rest per walk; the rests:" << all_rests.str();
    }
    size_t played = 0;
    for (; next + played < clicks.size(); played++) {
      const Click& c = clicks[next + played];
      const std::string what = "room " + std::to_string(m.number) + ", run " + std::to_string(run) + ", " + c.what +
                               " " + str(c.at) + " at frame " + std::to_string(frame_of[played]);
      if (played + 1 >= rests.size()) {
        if (left_at == steps.size()) break;  // reported above
        // This walk left the room: where it led, the player stands on the
        // ground too once the new room has begun.
        const Step& last = steps.back();
        out.exits++;
        std::printf("%s: the walk left for room %d\n", what.c_str(), last.room);
        auto other = rooms.find(last.room);
        if (other != rooms.end() && steps.size() - left_at > 60) {
          EXPECT_TRUE(other->second.walkable_at(last.at)) << what << ": in room " << last.room << " at " << str(last.at);
        }
        played++;
        break;
      }
      const Point end = rests[played + 1];
      EXPECT_TRUE(m.walkable_at(end)) << what << ": the walk ends off the ground at " << str(end);
      out.walks_checked++;
      if (c.kind == Kind::kCentre) {
        out.centre_walks++;
        EXPECT_LE(std::abs(end.x - centre.x), 3) << what << ": at " << str(end) << ", the centre's point " << str(centre);
        EXPECT_LE(std::abs(end.y - centre.y), 3) << what << ": at " << str(end) << ", the centre's point " << str(centre);
      }
    }
    if (left_at == steps.size() && played < in_run) break;
    next += played;
  }
  EXPECT_EQ(next, clicks.size()) << "room " << m.number << ": not every click was played through";
  return out;
}

// The sample built into d/game, the player starting in `room`; the masks of
// all its rooms.
struct Sample {
  std::string game;
  std::map<int, RoomMasks> rooms;
  Point start{-1, -1};
};
Sample build_sample(const testkit::TempDir& d, int room) {
  Sample s;
  s.game = d.file("game");
  EXPECT_EQ(std::system(("'" + sample_builder() + "' '" + s.game + "' >/dev/null").c_str()), 0);
  testkit::write_file(s.game + "/screenshots.on", testkit::to_bytes(""));
  for (int n = 1; n <= 3; n++) s.rooms[n] = read_room(s.game + "/mw2game.qav", n);
  s.start = start_point(s.rooms[room]);
  EXPECT_TRUE(s.rooms[room].walkable_at(s.start)) << "room " << room << " has ground";
  EXPECT_TRUE(start_player_in(s.game + "/mw2game.qav", room, s.start));
  return s;
}

// The corners of the screen in room pixels; the top row stays below the
// line at which the icon bar opens (rows 0 to 2).
const Point kCorners[4] = {{0, 4}, {kRoomW - 1, 4}, {0, kRoomH - 1}, {kRoomW - 1, kRoomH - 1}};
const char* const kCornerNames[4] = {"top-left corner", "top-right corner", "bottom-left corner",
                                     "bottom-right corner"};

// A corner from the centre, from the corner beside it on the same row and
// from the one beside it in the same column, each time then the centre. A
// corner beyond one of the room's edges (where walking leaves the room, as
// off the harbour's pier) is taken just inside that edge.
std::vector<Click> corner_clicks(const RoomMasks& m, int c) {
  const Point centre{kRoomW / 2, kRoomH / 2};
  Point corners[4];
  for (int k = 0; k < 4; k++)
    corners[k] = {std::clamp(kCorners[k].x, m.left + 1, m.right - 1), std::clamp(kCorners[k].y, std::max(4, m.top + 1), m.bottom - 1)};
  std::vector<Click> clicks{{centre, Kind::kCentre, "the centre"}};
  const int same_row = c ^ 1, same_column = c ^ 2;
  for (int from : {-1, same_row, same_column}) {
    if (from >= 0) clicks.push_back({corners[from], Kind::kApproach, std::string("approach from the ") + kCornerNames[from]});
    clicks.push_back({corners[c], Kind::kCorner, kCornerNames[c]});
    clicks.push_back({centre, Kind::kCentre, std::string("the centre after the ") + kCornerNames[c]});
  }
  return clicks;
}

// One corner of one room: a run of its own, so that each stays short (the
// walks take their real time).
class CornersThenCentre : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(CornersThenCentre, EveryWalkEndsOnTheGroundAndTheCentreIsReached) {
  const int room = std::get<0>(GetParam()), corner = std::get<1>(GetParam());
  testkit::TempDir d;
  const Sample s = build_sample(d, room);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const std::vector<Click> clicks = corner_clicks(s.rooms.at(room), corner);
  const Outcome out = play(d, s.game, s.rooms, s.rooms.at(room), s.start, clicks);
  EXPECT_EQ(out.walks_checked + out.exits, static_cast<int>(clicks.size()));
  EXPECT_GE(out.centre_walks, 3) << "room " << room << ", " << kCornerNames[corner];
}

INSTANTIATE_TEST_SUITE_P(SampleRooms, CornersThenCentre,
                         ::testing::Combine(::testing::Values(1, 2, 3), ::testing::Values(0, 1, 2, 3)));

// Seeded clicks anywhere below the icon bar's line, but not where the walk
// would end on a region or beyond an edge (where the room may be left), nor
// where the player already stands.
void random_walks(int room) {
  testkit::TempDir d;
  const Sample s = build_sample(d, room);
  ASSERT_FALSE(::testing::Test::HasFailure());
  const RoomMasks& m = s.rooms.at(room);
  std::mt19937 rng(5300u + static_cast<unsigned>(room));
  std::uniform_int_distribution<int> rx(0, kRoomW - 1), ry(4, kRoomH - 1);
  std::vector<Click> clicks;
  Point last = s.start;
  while (clicks.size() < 20) {
    const Point p{rx(rng), ry(rng)};
    const Point end = m.standing_point(p);
    if (end.x < 0 || m.region_at(end) || end.x <= m.left || end.x >= m.right || end.y <= m.top || end.y >= m.bottom)
      continue;
    if (end == last) continue;  // a walk that would not move
    last = end;
    clicks.push_back({p, Kind::kRandom, "random click " + std::to_string(clicks.size() + 1)});
  }
  const Outcome out = play(d, s.game, s.rooms, m, s.start, clicks);
  EXPECT_EQ(out.walks_checked + out.exits, static_cast<int>(clicks.size()));
}

TEST(SampleWalksE2E, RandomWalksInTheMeadow) { random_walks(1); }
TEST(SampleWalksE2E, RandomWalksInTheHarbour) { random_walks(2); }
TEST(SampleWalksE2E, RandomWalksOnTheIsland) { random_walks(3); }

}  // namespace
