// Room objects: every command's checks and effects, the animation frames
// over time, moves along move lists, and merging into the background.
#include "world/objects.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "world/object_commands.h"
#include "world/world_fixture.h"

using testkit::fatal_message_of;
using world_test::WorldTest;

namespace {

// The tests reach the room through what WorldTest provides: object(n) for the live records, chars
// for the characters, host for blocking waits and render for the sprites.
class ObjectsTest : public WorldTest {
 protected:
  // The object's (frame, sprite, cycling) after each of `frames` updates.
  std::vector<std::string> run(int n, int frames) {
    std::vector<std::string> out;
    // An entry is taken after an update, so the state before the first one is not in the result.
    // The update advances the whole room, and n only picks which object is written down.
    for (int i = 0; i < frames; i++) {
      world::update_room_objects();
      const world::RoomObject& o = object(n);
      // "0:2 s12 stop" reads as loop 0, frame 2, sprite 12, animation ended.
      out.push_back(std::to_string(o.loop) + ":" + std::to_string(o.frame) + " s" + std::to_string(o.sprite) +
                    (o.cycling ? "" : " stop"));
    }
    return out;
  }
};

TEST_F(ObjectsTest, EveryCommandRefusesObjectNumbersOutsideTheRoomWithItsOwnMessage) {
  struct Case {
    const char* message;
    std::function<void(int)> call;
  };
  // The rows share one room and their order matters for the last object: SetObjectView gives it
  // the view that the AnimateObject rows further down insist on.
  const Case cases[] = {
      {"!SetObjectView: invalid object number specified", [](int n) { world::SetObjectView(n, 1); }},
      {"!SetObjectFrame: invalid object number specified", [](int n) { world::SetObjectFrame(n, 1, 0, 0); }},
      {"!SetObjectTransparent: invalid object number specified", [](int n) { world::SetObjectTransparency(n, 0); }},
      {"!SetObjectBaseline: invalid object number specified", [](int n) { world::SetObjectBaseline(n, 1); }},
      {"!AnimateObject: invalid object number specified", [](int n) { world::AnimateObject(n, 0, 0, 0); }},
      {"!AnimateObject: invalid object number specified", [](int n) { world::AnimateObjectEx(n, 0, 0, 0, 0, 0); }},
      {"!MergeObject: invalid object specified", [](int n) { world::MergeObject(n); }},
      {"!StopObjectMoving: invalid object number", [](int n) { world::StopObjectMoving(n); }},
      {"!ObjectOff: invalid object specified", [](int n) { world::ObjectOff(n); }},
      {"!ObjectOn: invalid object specified", [](int n) { world::ObjectOn(n); }},
      {"!SetObjectGraphic: invalid object specified", [](int n) { world::SetObjectGraphic(n, 1); }},
      {"!GetObjectGraphic: invalid object specified", [](int n) { world::GetObjectGraphic(n); }},
      {"!GetObjectX: invalid object number", [](int n) { world::GetObjectX(n); }},
      {"!GetObjectY: invalid object number", [](int n) { world::GetObjectY(n); }},
      {"!IsObjectOn: invalid object number", [](int n) { world::IsObjectOn(n); }},
      {"!IsObjectAnimating: invalid object number", [](int n) { world::IsObjectAnimating(n); }},
      {"!IsObjectMoving: invalid object number", [](int n) { world::IsObjectMoving(n); }},
      {"!SetObjectClickable: Invalid object specified", [](int n) { world::SetObjectClickable(n, 1); }},
      {"!SetObjectIgnoreWalkbehinds: Invalid object specified", [](int n) { world::SetObjectIgnoreWalkbehinds(n, 1); }},
      {"!MoveObject: invalid object number", [](int n) { world::MoveObject(n, 1, 1, 1); }},
      {"!MoveObject: invalid object number", [](int n) { world::MoveObjectDirect(n, 1, 1, 1); }},
  };
  for (const Case& c : cases) {
    // kObjects is the first number past the end. The largest number tried is 99, because
    // AnimateObjectEx takes numbers from 100 as characters.
    for (int n : {-1, world_test::kObjects, 20, 99}) EXPECT_EQ(fatal_message_of([&] { c.call(n); }), c.message) << n;
    // The last object of the room is a good number.
    EXPECT_EQ(fatal_message_of([&] { c.call(world_test::kObjects - 1); }), "") << c.message;
  }
  // Without a room nothing is valid.
  world::current_room_state = nullptr;
  EXPECT_EQ(fatal_message_of([] { world::GetObjectX(0); }), "!GetObjectX: invalid object number");
}

TEST_F(ObjectsTest, ViewFrameAndAnimationArgumentsAreChecked) {
  struct Case {
    const char* message;
    std::function<void()> call;
  };
  // Views count from 1 in these calls, while loops and frames count from 0. So 0 and 3 are the
  // nearest bad views of two, and loop 2 is the first bad one in view 1, which has loops 0 and 1.
  const Case cases[] = {
      {"!SetObjectView: invalid view number (You said 0, max is 2)", [] { world::SetObjectView(0, 0); }},
      {"!SetObjectView: invalid view number (You said 3, max is 2)", [] { world::SetObjectView(0, 3); }},
      {"!SetObjectFrame: invalid view number used", [] { world::SetObjectFrame(0, 0, 0, 0); }},
      {"!SetObjectFrame: invalid view number used", [] { world::SetObjectFrame(0, 3, 0, 0); }},
      {"!SetObjectFrame: invalid loop number used", [] { world::SetObjectFrame(0, 1, 2, 0); }},
      {"!SetObjectFrame: invalid loop number used", [] { world::SetObjectFrame(0, 1, -1, 0); }},
      {"!SetObjectFrame: invalid frame number used", [] { world::SetObjectFrame(0, 1, 1, 2); }},
      {"!SetObjectFrame: invalid frame number used", [] { world::SetObjectFrame(0, 1, 0, -1); }},
      {"!SetObjectTransparent: transparency value must be between 0 and 100", [] { world::SetObjectTransparency(0, 101); }},
      {"!SetObjectTransparent: transparency value must be between 0 and 100", [] { world::SetObjectTransparency(0, -1); }},
      {"!AnimateObject: object has not been assigned a view", [] { world::AnimateObject(1, 0, 0, 0); }},
      {"!AnimateObject: invalid loop number specified", [] { world::AnimateObject(0, 2, 0, 0); }},
      {"!AnimateObject: invalid loop number specified", [] { world::AnimateObject(0, -1, 0, 0); }},
      {"!AnimateObjectEx: invalid direction", [] { world::AnimateObjectEx(0, 0, 0, 0, 2, 0); }},
      {"!AnimateObjectEx: invalid repeat value", [] { world::AnimateObjectEx(0, 0, 0, 3, 0, 0); }},
      {"!AnimateObjectEx: invalid repeat value", [] { world::AnimateObjectEx(0, 0, 0, -1, 0, 0); }},
  };
  for (const Case& c : cases) {
    // Puts object 0 back on view 1 so that a case fails on its own bad argument and not on a
    // missing view. Object 1 is left without one for the case that needs that.
    world::SetObjectView(0, 1);
    EXPECT_EQ(fatal_message_of(c.call), c.message);
  }
  // A loop without frames.
  data::views[0].frame_counts[1] = 0;
  // The scripts' view 1 is views[0], whose loop 1 has just been emptied. The loop number itself is
  // still in range, so the check for frames is the one that refuses it.
  world::SetObjectView(0, 1);
  EXPECT_EQ(fatal_message_of([] { world::AnimateObject(0, 1, 0, 0); }), "!AnimateObject: no frames in the specified view loop");
}

TEST_F(ObjectsTest, CommandsSetTheRecordAsScriptsSeeIt) {
  world::RoomObject& o = object(0);
  o.loop = 1;
  world::SetObjectView(0, 2);
  // The record stores the view counted from 0, so the scripts' view 2 is kept as 1.
  EXPECT_EQ(o.view, 1);
  EXPECT_EQ(o.loop, 1);  // view 2 has that loop too
  EXPECT_EQ(o.sprite, 20);
  o.loop = 5;
  world::SetObjectView(0, 1);
  // View 1 has no loop 5, so the object falls back to loop 0; a loop the new view does have is
  // kept, as above.
  EXPECT_EQ(o.loop, 0);
  world::SetObjectFrame(0, 1, 1, 1);
  EXPECT_EQ(o.sprite, 14);
  EXPECT_EQ(o.loop, 1);
  EXPECT_EQ(o.frame, 1);

  // Between the ends the stored value is (100 - amount) x 2.5 with the fraction dropped: 1 gives
  // 247, 50 gives 125 and 99 gives 2. The ends do not follow this: 0 is stored as 0 and 100 as
  // 255.
  const std::pair<int, int> transparency[] = {{0, 0}, {100, 255}, {50, 125}, {1, 247}, {99, 2}};
  for (auto [amount, stored] : transparency) {
    world::SetObjectTransparency(0, amount);
    EXPECT_EQ(o.transparency, stored) << amount;
  }

  // Repeats for ever, so the animation cannot have ended by itself when SetObjectGraphic is
  // checked.
  world::AnimateObject(0, 0, 0, 1);
  EXPECT_EQ(world::IsObjectAnimating(0), 1);
  world::SetObjectGraphic(0, 77);  // stops the animation and detaches the view
  EXPECT_EQ(world::IsObjectAnimating(0), 0);
  EXPECT_EQ(o.view, -1);
  EXPECT_EQ(world::GetObjectGraphic(0), 77);

  world::SetObjectClickable(0, 0);
  // A value that is not zero only switches the flag on; the 5 itself is not stored. Being
  // unclickable is a set bit as well, and the two together make 3.
  world::SetObjectIgnoreWalkbehinds(0, 5);
  EXPECT_EQ(o.flags, 3);
  world::SetObjectClickable(0, 1);
  world::SetObjectIgnoreWalkbehinds(0, 0);
  EXPECT_EQ(o.flags, 0);

  world::SetObjectBaseline(0, 123);
  EXPECT_EQ(o.baseline, 123);
  EXPECT_EQ(world::GetObjectX(1), 40);
  EXPECT_EQ(world::GetObjectY(1), 100);

  // On, off and merged.
  o.moving = 1;
  // Switching an object off also ends its move, so it does not walk on when it is switched on
  // again.
  world::ObjectOff(0);
  EXPECT_EQ(world::IsObjectOn(0), 0);
  EXPECT_EQ(o.moving, 0);
  world::ObjectOn(0);
  EXPECT_EQ(world::IsObjectOn(0), 1);
  // The on field has three values: 0 for off, 1 for on and 2 for merged. IsObjectOn answers 0 for
  // a merged object, and neither ObjectOn nor ObjectOff changes it.
  o.on = 2;
  world::ObjectOn(0);
  world::ObjectOff(0);
  EXPECT_EQ(o.on, 2);  // a merged object stays merged
  EXPECT_EQ(world::IsObjectOn(0), 0);
}

TEST_F(ObjectsTest, AnimationFramesOverTime) {
  struct Case {
    const char* name;
    int view, loop, speed, repeat, direction;
    std::vector<std::string> frames;  // after AnimateObjectEx, then after each update
  };
  // The sprite number tells which picture is shown. View 1 has 10 to 12 in loop 0 and 13 and 14 in
  // loop 1; view 2 has 20 and 21 before a run-on marker in loop 0, then 22 and 23 in loop 1. At
  // speed 0 a frame lasts one update and at speed 1 two. An animation that ends does so on the
  // update after its last frame.
  const Case cases[] = {
      {"once", 1, 0, 0, 0, 0, {"0:0 s10", "0:1 s11", "0:2 s12", "0:2 s12 stop", "0:2 s12 stop"}},
      {"for ever", 1, 0, 0, 1, 0, {"0:0 s10", "0:1 s11", "0:2 s12", "0:0 s10", "0:1 s11"}},
      // Back to frame 0, the last frame's picture still shown.
      {"once and back", 1, 0, 0, 2, 0, {"0:0 s10", "0:1 s11", "0:2 s12", "0:0 s12 stop", "0:0 s12 stop"}},
      {"slowly", 1, 1, 1, 1, 0, {"1:0 s13", "1:0 s13", "1:1 s14", "1:1 s14", "1:0 s13", "1:0 s13"}},
      {"backwards once", 1, 0, 0, 0, 1, {"0:2 s12", "0:1 s11", "0:0 s10", "0:0 s10 stop", "0:0 s10 stop"}},
      {"backwards for ever", 1, 0, 0, 1, 1, {"0:2 s12", "0:1 s11", "0:0 s10", "0:2 s12", "0:1 s11"}},
      // Backwards once and back ends where it began instead of running on.
      {"backwards once and back", 1, 0, 0, 2, 1, {"0:2 s12", "0:1 s11", "0:0 s10", "0:2 s10 stop", "0:2 s10 stop"}},
      // A run-on marker carries on into the next loop; at the end the chain
      // starts over at its first loop.
      {"run-on", 2, 0, 0, 1, 0, {"0:0 s20", "0:1 s21", "1:0 s22", "1:1 s23", "0:0 s20", "0:1 s21"}},
      // Backwards from the second loop back into the first.
      {"run-on backwards", 2, 1, 0, 0, 1, {"1:1 s23", "1:0 s22", "0:1 s21", "0:0 s20", "0:0 s20 stop"}},
      // The backwards start skips a closing run-on marker.
      {"backwards from a marker", 2, 0, 0, 0, 1, {"0:1 s21", "0:0 s20", "0:0 s20 stop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world::SetObjectView(0, c.view);
    world::AnimateObjectEx(0, c.loop, c.speed, c.repeat, c.direction, 0);
    const world::RoomObject& o = object(0);
    // The first entry is the state AnimateObjectEx itself leaves, before an update, so run() is
    // asked for one entry fewer than the case lists.
    std::vector<std::string> got = {std::to_string(o.loop) + ":" + std::to_string(o.frame) + " s" +
                                    std::to_string(o.sprite)};
    for (const std::string& s : run(0, static_cast<int>(c.frames.size()) - 1)) got.push_back(s);
    EXPECT_EQ(got, c.frames);
  }
  // With the rewind switched off a chain starts over in the loop it ended in.
  script::play_state.no_multiloop_rewind = 1;
  world::SetObjectView(0, 2);
  world::AnimateObject(0, 0, 0, 1);
  // After 1:1 the chain goes to 1:0, where the "run-on" case above goes back to 0:0.
  EXPECT_EQ(run(0, 5), (std::vector<std::string>{"0:1 s21", "1:0 s22", "1:1 s23", "1:0 s22", "1:1 s23"}));
}

TEST_F(ObjectsTest, ARunOnMarkerInTheLastLoopIsFatal) {
  world::SetObjectView(0, 2);
  // Starting the loop is accepted. The failure comes later, when an update reaches the marker and
  // finds no loop to carry on into.
  world::AnimateObject(0, 2, 0, 1);
  EXPECT_EQ(fatal_message_of([&] { run(0, 3); }), "!Last loop in a view requested to move to next loop");
}

TEST_F(ObjectsTest, OnlyObjectsThatAreOnAnimateAndHiddenOrMergedOnesWait) {
  for (int n = 0; n < 3; n++) {
    world::SetObjectView(n, 1);
    world::AnimateObject(n, 0, 0, 1);
  }
  // Changed only after all three animations have started, so the objects differ in nothing but
  // this field.
  object(1).on = 0;
  object(2).on = 2;
  run(0, 2);
  // Two updates take object 0 from frame 0 to frame 2, while the others stay on the frame they
  // started with.
  EXPECT_EQ(object(0).frame, 2);
  EXPECT_EQ(object(1).frame, 0);
  EXPECT_EQ(object(2).frame, 0);
}

TEST_F(ObjectsTest, ABlockingAnimationRunsFramesUntilItEndsAndNumbersFrom100AreCharacters) {
  world::SetObjectView(0, 1);
  // Stands in for a game frame during a blocking wait: it advances the objects and returns true
  // while the animation still runs. Without the update the animation would never reach its end.
  host.frame = [this] {
    world::update_room_objects();
    return object(0).cycling != 0;
  };
  world::AnimateObjectEx(0, 0, 0, 0, 0, 1);
  EXPECT_EQ(host.wait_kinds, std::vector<int>{9});  // the object's animation (or the object being on) ends it
  EXPECT_EQ(object(0).cycling, 0);
  // Playing once stops on the last frame, 2, and does not return to the first.
  EXPECT_EQ(object(0).frame, 2);
  // Backwards once and back ends too (a blocking one would wait for ever).
  world::AnimateObjectEx(0, 0, 0, 2, 1, 1);
  EXPECT_EQ(object(0).cycling, 0);

  host.frame = nullptr;
  // 102 less 100 is character 2. The direction and blocking arguments are both 1 here and both are
  // dropped, as the checks on the 4 bit and on the number of waits show.
  world::AnimateObjectEx(102, 1, 3, 1, 1, 1);  // character 2, forwards, never blocking
  EXPECT_EQ(chars[2].loop, 1);
  EXPECT_NE(chars[2].animating, 0);
  EXPECT_EQ(chars[2].animating & 4, 0);
  // The two waits are those of the object animations above; the character's added none.
  EXPECT_EQ(host.wait_kinds.size(), 2u);
}

TEST_F(ObjectsTest, MovingObjectsFollowTheirMoveListToTheEnd) {
  // Makes the whole 320 by 200 picture walkable, so that the first move has nothing in its way.
  fill(data::current_room.walkable_mask, 0, 0, 319, 199, 1);
  fill(world::walkable_mask_saved, 0, 0, 319, 199, 1);
  world::MoveObject(0, 70, 100, 4);
  EXPECT_EQ(object(0).moving, 1);
  EXPECT_EQ(world::IsObjectMoving(0), 1);
  int frames = 0;
  // The limit of 100 turns a move that never ends into failed checks instead of a hang.
  while (world::IsObjectMoving(0) && frames < 100) {
    world::update_room_objects();
    frames++;
  }
  EXPECT_EQ(object(0).x, 70);
  EXPECT_EQ(object(0).y, 100);
  EXPECT_EQ(object(0).moving, 0);
  // 60 / 4 is 15 frames, and the bounds leave one frame either way for the start and the final
  // step.
  EXPECT_GE(frames, 14);  // 60 pixels at 4 a frame
  EXPECT_LE(frames, 16);

  // A point it cannot reach keeps the move it had.
  world::MoveObject(0, 10, 100, 4);
  // The object is left of x 150 and the target at 300 now lies in the part that cannot be walked,
  // so no route is found. The move to x 10 must survive that.
  fill(data::current_room.walkable_mask, 150, 0, 319, 199, 0);
  world::MoveObject(0, 300, 100, 4);
  EXPECT_EQ(object(0).moving, 1);
  // Directly it goes anywhere; speed -1 puts it there at once.
  world::MoveObjectDirect(0, 300, 100, 4);
  // Object n uses list n + 1, so object 0 has list 1. That keeps 0 free in the moving field to
  // mean standing still.
  EXPECT_EQ(world::move_lists[1].direct, 1);
  world::MoveObject(1, 5, 150, -1);
  EXPECT_EQ(object(1).x, 5);
  EXPECT_EQ(object(1).y, 150);
  // A slot that is not the object's own (a damaged saved game) stops it.
  object(2).moving = 30;
  // Object 2's own list is 3, so 30 does not match, and the update clears the field rather than
  // follow a list that belongs to something else.
  world::update_room_objects();
  EXPECT_EQ(object(2).moving, 0);
  world::StopObjectMoving(0);
  EXPECT_EQ(world::IsObjectMoving(0), 0);
}

TEST_F(ObjectsTest, MergeObjectDrawsItIntoTheShownBackgroundFrame) {
  BITMAP* frames[2] = {create_bitmap_ex(8, 320, 200), create_bitmap_ex(8, 320, 200)};
  // The two frames get different colours, so drawing into the wrong one shows up.
  clear_to_color(frames[0], 3);
  clear_to_color(frames[1], 4);
  data::current_room.frames[0] = frames[0];
  data::current_room.frames[1] = frames[1];
  data::current_room.frame_count = 2;
  // The second frame is the one shown, so the sprite must go there and frame 0 must stay as it is.
  script::play_state.bg_frame = 1;
  // Sprite 5: 6x4 of colour 9 with a transparent (0) left column.
  BITMAP* s = create_bitmap_ex(8, 6, 4);
  clear_to_color(s, 9);
  vline(s, 0, 0, 3, 0);
  render.sprites[5] = s;
  object(1).sprite = 5;
  object(1).x = 50;
  object(1).y = 80;  // bottom edge: rows 76 to 79

  world::MergeObject(1);
  EXPECT_EQ(object(1).on, 2);
  for (int y = 70; y < 86; y++)
    for (int x = 45; x < 60; x++) {
      // The sprite covers columns 50 to 55, but column 50 is its transparent one and keeps the
      // background's 4, which leaves 51 to 55.
      const bool inside = x >= 51 && x < 56 && y >= 76 && y < 80;
      ASSERT_EQ(getpixel(frames[1], x, y), inside ? 9 : 4) << x << "," << y;
      ASSERT_EQ(getpixel(frames[0], x, y), 3);
    }
  // An object placed at the ends of the int range, at multiplier 2, is
  // merged off the picture: nothing changes on it.
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2;
  // Doubling these values does not fit an int. Wrapped to 32 bits, twice INT_MIN would be 0, which
  // would put the sprite on the picture.
  for (int a : {INT_MIN, INT_MAX}) {
    // The object has to be set on again, since the merge before left it at 2.
    object(1).on = 1, object(1).x = a, object(1).y = a;
    world::MergeObject(1);
    EXPECT_EQ(object(1).on, 2);
    // Now only x is extreme and y is an ordinary row, so the horizontal position alone must keep
    // the sprite off the picture.
    object(1).x = a, object(1).y = 80;
    world::MergeObject(1);
  }
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
  // Checks the whole picture, as a wrapped position could have drawn anywhere. Only the rectangle
  // from the first merge may differ from the background.
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      const bool inside = x >= 51 && x < 56 && y >= 76 && y < 80;
      ASSERT_EQ(getpixel(frames[1], x, y), inside ? 9 : 4) << x << "," << y;
    }
  // A picture of another depth cannot be merged.
  BITMAP* deep = create_bitmap_ex(32, 4, 4);
  clear_to_color(deep, 0x123456);
  render.sprites[6] = deep;
  object(2).sprite = 6;
  // The sprite has 32 bits a pixel and the background 8.
  EXPECT_EQ(fatal_message_of([] { world::MergeObject(2); }), "!MergeObject: unable to merge object due to color depth differences");
  // The room must let go of the frames before they are destroyed, or it would keep pointers to
  // freed bitmaps.
  data::current_room.frames[0] = data::current_room.frames[1] = nullptr;
  data::current_room.frame_count = 1;
  destroy_bitmap(frames[0]);
  destroy_bitmap(frames[1]);
}

}  // namespace
