// The room's scene as the world hands it to the renderer: which objects and
// characters it holds, where they stand in room pixels, their zoom, light
// and tint, and the viewport of the frame.
#include "world/room_scene.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "gfx/render.h"
#include "world_fixture.h"

namespace world_test {
namespace {

class RoomSceneTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    for (int n : {5, 10, 11, 12, 13}) {
      BITMAP* b = create_bitmap_ex(8, 8 + n, 20 + n);
      clear_bitmap(b);
      render.sprites[n] = b;
    }
    saved_screen_w = gfx::screen_width, saved_screen_h = gfx::screen_height;
    script::play_state.ambient_tint_level = 0;
    script::play_state.ambient_tint_luminance = 255;
    std::memset(script::play_state.char_zoom, 0, sizeof script::play_state.char_zoom);
  }
  void TearDown() override {
    gfx::set_screen_globals(saved_screen_w, saved_screen_h, saved_screen_w, saved_screen_h);
    gfx::viewport_x = gfx::viewport_y = 0;
    WorldTest::TearDown();
  }
  // The scene's sprites of one kind, in their order.
  static std::vector<gfx::SceneSprite> of_kind(const gfx::RoomScene& s, gfx::SceneSprite::Kind kind) {
    std::vector<gfx::SceneSprite> out;
    for (const gfx::SceneSprite& x : s.sprites)
      if (x.kind == kind) out.push_back(x);
    return out;
  }
  int saved_screen_w = 0, saved_screen_h = 0;
};

// Objects on, inside the room's width and above its top row, whose sprite
// exists; at multiplier 2 their place is in screen pixels of the room.
TEST_F(RoomSceneTest, ObjectsAreTheVisibleOnesOfTheRoomStateAtMultiplierTwo) {
  gfx::set_screen_globals(640, 400, 320, 200);
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2;
  for (int i = 0; i < kObjects; i++) object(i).sprite = 5;
  object(0).x = 12, object(0).y = 40, object(0).baseline = 55, object(0).transparency = 30;
  object(0).flags = gfx::kObjectIgnoresWalkBehinds;
  object(1).x = 7, object(1).y = 0;         // y 0: never drawn
  object(2).x = kRoomW, object(2).y = 50;   // at the room's width: not drawn
  object(3).x = 40, object(3).y = 90, object(3).sprite = 99;  // no such sprite
  gfx::RoomScene scene = world::room_scene();
  world::add_scene_sprites(scene);
  const auto objects = of_kind(scene, gfx::SceneSprite::kObject);
  ASSERT_EQ(objects.size(), 1u);
  const gfx::SceneSprite& o = objects[0];
  EXPECT_EQ(o.slot, 0);
  EXPECT_EQ(o.sprite, 5);
  EXPECT_EQ(o.x, 24);
  EXPECT_EQ(o.y, 80 - 25);  // the sprite's height stands on the object's y
  EXPECT_EQ(o.baseline, 55);
  EXPECT_FALSE(o.cut_by_walkbehinds);
  EXPECT_EQ(o.transparency, 30);

  // A view frame of the object's sprite drawn mirrored mirrors it; the
  // baseline is its y without one of its own.
  object(0).view = 0, object(0).loop = 0, object(0).frame = 1, object(0).sprite = 11, object(0).baseline = 0;
  data::views[0].frames[0][1].flags = gfx::kViewFrameMirrored;
  const gfx::SceneSprite merged = world::object_scene_sprite(0, object(0));
  EXPECT_TRUE(merged.mirrored);
  EXPECT_EQ(merged.baseline, 40);
}

TEST_F(RoomSceneTest, AtMostTwentyObjectsAreShown) {
  auto big = std::make_unique<world::RoomState>();
  std::memset(big.get(), 0, sizeof *big);
  big->object_count = 25;
  for (world::RoomObject& o : big->objects) o.on = 1, o.x = 10, o.y = 50, o.sprite = 5, o.view = -1;
  world::current_room_state = big.get();
  gfx::RoomScene scene = world::room_scene();
  world::add_scene_sprites(scene);
  EXPECT_EQ(of_kind(scene, gfx::SceneSprite::kObject).size(), static_cast<size_t>(world::kRoomStateObjects));
  world::current_room_state = state;
}

// A character's zoom comes from the walkable area under it and is kept in
// the game state with its drawn size; its light from the region there; its
// place is raised by z, its picture offsets stay apart; its last drawn
// place is kept for hit-testing.
TEST_F(RoomSceneTest, CharactersCarryZoomLightAndPlace) {
  for (int i = 0; i < kObjects; i++) object(i).on = 0;
  data::RoomDefinition& r = data::current_room;
  fill(r.walkable_mask, 0, 100, 159, 199, 1);
  r.area_zoom[1] = -50;  // 50%
  fill(r.region_mask, 160, 0, 319, 199, 2);
  r.region_light[2] = -30;
  state->region_enabled[2] = 1;
  data::Character& a = chars[0];
  a.on = 1, a.x = 80, a.y = 150, a.z = 10, a.pic_x_offset = 3, a.pic_y_offset = -2;  // sprite 10: 18 x 30
  data::Character& b = chars[1];
  b.on = 1, b.x = 200, b.y = 60, b.loop = 1, b.flags |= data::kCharacterIgnoresWalkBehinds;  // sprite 13: 21 x 33
  chars[2].on = 1, chars[2].room = 4;  // elsewhere
  gfx::RoomScene scene = world::room_scene();
  world::add_scene_sprites(scene);
  const auto cs = of_kind(scene, gfx::SceneSprite::kCharacter);
  ASSERT_EQ(cs.size(), 2u);
  EXPECT_EQ(cs[0].slot, 0);
  EXPECT_EQ(cs[0].zoom, 50);
  EXPECT_EQ(cs[0].width, 9);
  EXPECT_EQ(cs[0].height, 15);
  EXPECT_EQ(script::play_state.char_zoom[0], 50);
  EXPECT_EQ(script::play_state.char_drawn_width[0], 9);
  EXPECT_EQ(cs[0].x, 80 - 9 / 2);
  EXPECT_EQ(cs[0].y, 150 - 15 - 10);
  EXPECT_EQ(cs[0].offset_x, 3);
  EXPECT_EQ(cs[0].offset_y, -2);
  EXPECT_EQ(cs[0].baseline, 150);
  EXPECT_TRUE(cs[0].cut_by_walkbehinds);
  EXPECT_EQ(cs[0].look.light, 0);
  EXPECT_EQ(a.last_x, 80 - 9 / 2);
  EXPECT_EQ(a.last_y, 150 - 15 - 10);

  EXPECT_EQ(cs[1].sprite, 13);
  EXPECT_EQ(cs[1].zoom, 100);
  EXPECT_EQ(cs[1].width, 21);
  EXPECT_EQ(script::play_state.char_drawn_width[1], 0);
  EXPECT_EQ(cs[1].look.light, -30);
  EXPECT_FALSE(cs[1].look.tint);  // an 8-bit game takes no region tint
  EXPECT_EQ(cs[1].baseline, 1);
  EXPECT_FALSE(cs[1].cut_by_walkbehinds);
}

// In a room larger than the screen the viewport is centred on the player and
// kept inside the room, unless a script locked it; a room of the screen's
// size is shown from (0, 0).
TEST_F(RoomSceneTest, TheViewportFollowsThePlayerInsideALargerRoom) {
  gfx::set_screen_globals(160, 100, 160, 100);
  struct Case {
    int x, y, vx, vy;
  };
  for (Case c : {Case{150, 120, 70, 70}, Case{10, 10, 0, 0}, Case{319, 199, 160, 100}}) {
    chars[0].x = c.x, chars[0].y = c.y;
    const gfx::RoomScene scene = world::room_scene();
    EXPECT_EQ(scene.viewport_x, c.vx) << c.x;
    EXPECT_EQ(scene.viewport_y, c.vy) << c.y;
    EXPECT_EQ(gfx::viewport_x, 0) << "building the scene moves nothing";
  }
  script::play_state.viewport_locked = 1;
  gfx::viewport_x = 33, gfx::viewport_y = 12;
  EXPECT_EQ(world::room_scene().viewport_x, 33);
  EXPECT_EQ(world::room_scene().viewport_y, 12);
  script::play_state.viewport_locked = 0;
  gfx::set_screen_globals(kRoomW, kRoomH, kRoomW, kRoomH);
  EXPECT_EQ(world::room_scene().viewport_x, 0);
}

}  // namespace
}  // namespace world_test
