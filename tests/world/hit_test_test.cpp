/*
 * Puts one character, one object, a hotspot and a walk-behind area at known places in the engine's
 * global state and asks what a screen point finds there. A location query answers twice: it
 * returns a type (0 nothing, 1 hotspot, 2 character, 3 object) and leaves the number of the thing
 * in world::location_id. The engine reaches the fixture's room state and characters through
 * pointers, so a test changes the scene by writing to its own members between queries. GUI queries
 * have to be installed before a location query; without them it ends in a fatal error, which the
 * tests capture as text.
 */
#include "world/hit_test.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/game_writer.h"
#include "testkit/hit_test_queries.h"
#include "world/room.h"

namespace {

// A 320x200 room at multiplier 1. Hotspot 1 and walk-behind area 1 cover
// x 100..199, y 50..149. Sprite 1 is 20x20 of colour 5 with its five left
// columns transparent. The character stands at (150, 120): its picture
// covers x 140..160, y 100..120; the object's bottom is at (140, 130): its
// picture covers x 140..160, y 110..130.
constexpr int kSprite = 1;

// Owns the sprite, room state and characters that the engine's global pointers refer to during a
// test. SetUp builds the scene anew each time, so a test may move, hide or rename things without
// putting them back.
class HitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    // Several tests provoke a fatal error and then compare its message, so such an error must come
    // back to the test instead of ending the process.
    base::set_throwing_exit_handler();
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    gfx::viewport_x = gfx::viewport_y = 0;
    sprite = create_bitmap_ex(8, 20, 20);
    clear_to_color(sprite, 5);
    // Colour 0 is the transparent one. With the picture's left edge at x 140, a point at x 142
    // falls on column 2 and is transparent, while x 150 falls on column 10 and is opaque.
    rectfill(sprite, 0, 0, 4, 19, 0);
    gfx::sprite_cache.set_image(kSprite, sprite);
    gfx::sprite_width[kSprite] = gfx::sprite_height[kSprite] = 20;

    data::current_room.width = 320;
    data::current_room.height = 200;
    data::current_room.hotspot_mask = create_bitmap_ex(8, 320, 200);
    data::current_room.walkbehind_mask = create_bitmap_ex(8, 320, 200);
    clear_bitmap(data::current_room.hotspot_mask);
    clear_bitmap(data::current_room.walkbehind_mask);
    // A mask pixel holds the number of its area, so the 1 painted here ties in with
    // hotspot_enabled[1] and walkbehind_baselines[1]. Both masks cover the same rectangle: where
    // the walk-behind hides a character or object, the query falls through to hotspot 1.
    rectfill(data::current_room.hotspot_mask, 100, 50, 199, 149, 1);
    rectfill(data::current_room.walkbehind_mask, 100, 50, 199, 149, 1);
    std::strcpy(data::current_room.hotspot_names[1], "Crate");
    std::memset(data::current_room.object_names, 0, sizeof data::current_room.object_names);

    // Zero is a meaningful start for the baselines: an object's baseline of 0 stands for its own
    // y, and a walk-behind baseline of 0 lies behind everything in this scene.
    std::memset(&state, 0, sizeof state);
    state.object_count = 1;
    state.hotspot_enabled[1] = 1;
    // The engine now works on the fixture's own members. TearDown has to clear these pointers,
    // because the members die with the fixture while the globals live on.
    world::current_room_state = &state;
    world::current_room_objects = state.objects;
    world::RoomObject& o = state.objects[0];
    o.sprite = kSprite;
    o.x = 140;
    o.y = 130;
    o.view = -1;
    o.on = 1;

    std::memset(chars, 0, sizeof chars);
    chars[0].room = 1;
    chars[0].x = 150;
    chars[0].y = 120;
    chars[0].on = 1;
    std::strcpy(chars[0].name, "Ego");
    // This character is within the valid range of numbers but not in displayed room 1, so hit
    // tests pass it by. The tests use room 99 in the same way to take character 0 away.
    chars[1].room = 99;
    script::characters = chars;
    data::game_definition.character_count = 2;
    data::views.clear();
    // The zeroed characters use view 0, which is this one, so their picture is the 20x20 sprite.
    data::views.push_back(testkit::make_view(1, 1, kSprite));
    // With no drawn size recorded, the character's extent comes from its sprite. Tests that need a
    // recorded size set it to 20 themselves.
    script::play_state.char_drawn_width[0] = script::play_state.char_drawn_height[0] = 0;
    script::play_state.location_under_mouse = 0;
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    world::displayed_room = 1;
    world::reset_hit_test();
    world::set_hit_test_gui_queries(testkit::no_gui_queries());
  }
  void TearDown() override {
    // The cache refers to the same bitmap, so it has to let go of it before the bitmap is
    // destroyed.
    gfx::sprite_cache.release_image(kSprite);
    destroy_bitmap(sprite);
    destroy_bitmap(data::current_room.hotspot_mask);
    destroy_bitmap(data::current_room.walkbehind_mask);
    data::current_room.hotspot_mask = data::current_room.walkbehind_mask = nullptr;
    world::current_room_state = nullptr;
    world::current_room_objects = nullptr;
    script::characters = nullptr;
    data::game_definition.character_count = 0;
    data::views.clear();
    std::memset(data::game_definition.options, 0, sizeof data::game_definition.options);
    world::displayed_room = world::kNoRoomYet;
    // Empty queries bring back the state before installation, in which a location query is fatal.
    world::set_hit_test_gui_queries({});
  }

  BITMAP* sprite = nullptr;
  world::RoomState state;
  data::Character chars[2];
};

// The flag keeps its value from one test to the next. It has no effect until a test installs
// gui_there, since SetUp installs queries that report no GUI.
bool g_gui_there = false;
bool gui_there() { return g_gui_there; }

// What a click finds, by the things that lie at the point and their
// baselines, flags and pictures.
TEST_F(HitTest, PrecedenceMatrix) {
  // The expected type is the query's return value and the expected id is what it leaves in
  // world::location_id. For a hit on nothing both are 0.
  struct Case {
    const char* what;
    bool character, object;
    int character_baseline, object_baseline;  // 0: their y
    int walkbehind_baseline;
    int character_flags, object_flags;
    bool pixel_perfect, gui;
    int x, y;
    int type, id;
  };
  // The baselines decide who is in front. The character's is 120 and the object's 130 unless a row
  // gives another: a walk-behind at 121 hides the character, one at 120 does not, and one at 125
  // hides the character but leaves the object. Between character and object the larger baseline
  // wins and a tie goes to the character. Character flag 0x80 and object flag 2 ignore
  // walk-behinds; character flag 4 and object flag 1 make the thing unclickable.
  const Case cases[] = {
      {"the hotspot alone", false, false, 0, 0, 0, 0, 0, false, false, 150, 115, 1, 1},
      {"character in front of a walk-behind", true, false, 0, 0, 100, 0, 0, false, false, 150, 115, 2, 0},
      {"walk-behind baseline above the character's", true, false, 0, 0, 121, 0, 0, false, false, 150, 115, 1, 1},
      {"walk-behind equal to the character's baseline", true, false, 0, 0, 120, 0, 0, false, false, 150, 115, 2, 0},
      {"character that ignores walk-behinds", true, false, 0, 0, 121, 0x80, 0, false, false, 150, 115, 2, 0},
      {"object in front of a walk-behind", false, true, 0, 0, 100, 0, 0, false, false, 150, 115, 3, 0},
      {"walk-behind above the object", false, true, 0, 0, 131, 0, 0, false, false, 150, 115, 1, 1},
      {"object that ignores walk-behinds", false, true, 0, 0, 131, 0, 2, false, false, 150, 115, 3, 0},
      {"object baseline below the character's: character", true, true, 0, 110, 0, 0, 0, false, false, 150, 115, 2, 0},
      {"object baseline above the character's: object", true, true, 0, 0, 0, 0, 0, false, false, 150, 115, 3, 0},
      {"equal baselines: character", true, true, 0, 120, 0, 0, 0, false, false, 150, 115, 2, 0},
      {"walk-behind above both", true, true, 0, 0, 140, 0, 0, false, false, 150, 115, 1, 1},
      {"walk-behind above one only", true, true, 0, 0, 125, 0, 0, false, false, 150, 115, 3, 0},
      {"unclickable character", true, false, 0, 0, 0, 4, 0, false, false, 150, 115, 1, 1},
      {"unclickable object", false, true, 0, 0, 0, 0, 1, false, false, 150, 115, 1, 1},
      {"transparent pixel, pixel-perfect off", false, true, 0, 0, 0, 0, 0, false, false, 142, 125, 3, 0},
      {"transparent pixel, pixel-perfect on", false, true, 0, 0, 0, 0, 0, true, false, 142, 125, 1, 1},
      {"opaque pixel, pixel-perfect on", false, true, 0, 0, 0, 0, 0, true, false, 150, 125, 3, 0},
      {"transparent character pixel, pixel-perfect on", true, false, 0, 0, 0, 0, 0, true, false, 142, 105, 1, 1},
      {"a GUI over the room", true, true, 0, 0, 0, 0, 0, false, true, 150, 115, 0, 0},
      {"the background", false, false, 0, 0, 0, 0, 0, false, false, 20, 20, 0, 0},
      {"outside the room", true, true, 0, 0, 0, 0, 0, false, false, 330, 115, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row writes every setting it depends on, so nothing carries over from the row before and
    // rows can be added or reordered freely.
    chars[0].room = c.character ? 1 : 99;
    chars[0].baseline = static_cast<int16_t>(c.character_baseline);
    chars[0].flags = c.character_flags;
    state.objects[0].on = c.object ? 1 : 0;
    state.objects[0].baseline = static_cast<int16_t>(c.object_baseline);
    state.objects[0].flags = static_cast<uint8_t>(c.object_flags);
    state.walkbehind_baselines[1] = static_cast<int16_t>(c.walkbehind_baseline);
    data::game_definition.options[data::kOptionPixelPerfect] = c.pixel_perfect ? 1 : 0;
    g_gui_there = c.gui;
    world::HitTestGuiQueries q = testkit::no_gui_queries();
    q.gui_under_mouse = gui_there;
    world::set_hit_test_gui_queries(q);
    EXPECT_EQ(world::GetLocationType(c.x, c.y), c.type);
    // The id belongs to the latest query, so it is read right after the call and before the next
    // row.
    EXPECT_EQ(world::location_id, c.id);
  }
}

// Before the engine installed its GUI questions, a location query is a fatal
// error rather than a room without GUIs.
TEST_F(HitTest, AQueryBeforeTheGuiQuestionsAreInstalledIsFatal) {
  world::set_hit_test_gui_queries({});
  EXPECT_EQ(testkit::fatal_message_of([] { world::GetLocationType(10, 10); }),
            "Hit-testing was used before the engine installed its GUI queries");
}

TEST_F(HitTest, BackgroundDisabledHotspotsViewportAndTheForcedLookUnderAGui) {
  chars[0].room = 99;
  state.objects[0].on = 0;
  // With the third argument true, bare background is reported as hotspot 0, that is type 1 with id
  // 0. GetLocationType gives type 0 for the same point.
  EXPECT_EQ(world::get_location_type_at(20, 20, true), 1) << "the background counts when asked";
  EXPECT_EQ(world::location_id, 0);
  state.hotspot_enabled[1] = 0;
  EXPECT_EQ(world::GetHotspotAt(150, 115), 0) << "a disabled hotspot is not there";
  state.hotspot_enabled[1] = 1;
  // A mask value beyond the 20 hotspots is no hotspot.
  putpixel(data::current_room.hotspot_mask, 10, 10, 200);
  EXPECT_EQ(world::GetHotspotAt(10, 10), 0);
  // The viewport scrolls the room under the screen point.
  gfx::viewport_x = 100;
  // Screen x 50 plus viewport 100 is room x 150, inside the hotspot's 100..199. Without the
  // scroll, x 50 would miss it.
  EXPECT_EQ(world::GetHotspotAt(50, 115), 1);
  gfx::viewport_x = 0;
  g_gui_there = true;
  world::HitTestGuiQueries q = testkit::no_gui_queries();
  q.gui_under_mouse = gui_there;
  world::set_hit_test_gui_queries(q);
  // One query uses this flag up. The first call sees hotspot 1 through the GUI and sets the flag
  // back to 0, so the same call repeated finds the GUI and answers 0.
  world::force_location_under_gui = 1;
  EXPECT_EQ(world::GetLocationType(150, 115), 1) << "the click looks under the GUI once";
  EXPECT_EQ(world::force_location_under_gui, 0);
  EXPECT_EQ(world::GetLocationType(150, 115), 0);
}

// The code in location_under_mouse is 2000 plus the number for a character, 3000 plus the number
// for an object, and the bare number for a hotspot. The GUIs are marked as changed when the code
// differs from the stored one, which is why guis_changed is cleared by hand before each check.
TEST_F(HitTest, LocationNamesAndTheirCodes) {
  char name[200];
  state.objects[0].on = 0;
  data::guis_changed = 0;
  world::location_name_at(150, 115, name, sizeof name);  // the character
  EXPECT_STREQ(name, "Ego");
  EXPECT_EQ(script::play_state.location_under_mouse, 2000);
  EXPECT_EQ(data::guis_changed, 1);
  chars[0].room = 99;
  state.objects[0].on = 1;
  data::guis_changed = 0;
  world::location_name_at(150, 115, name, sizeof name);
  EXPECT_STREQ(name, " ") << "an unnamed object";
  EXPECT_EQ(script::play_state.location_under_mouse, 3000);
  state.objects[0].on = 0;
  world::location_name_at(150, 115, name, sizeof name);
  EXPECT_STREQ(name, "Crate");
  EXPECT_EQ(script::play_state.location_under_mouse, 1);
  // Leaving for nothing marks the GUIs once.
  data::guis_changed = 0;
  world::location_name_at(20, 20, name, sizeof name);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(script::play_state.location_under_mouse, 0);
  EXPECT_EQ(data::guis_changed, 1);
  data::guis_changed = 0;
  // Still the background, so the code stays 0 and the GUIs are not marked again.
  world::location_name_at(21, 20, name, sizeof name);
  EXPECT_EQ(data::guis_changed, 0);
  // The copy is bounded by the buffer.
  std::memset(data::current_room.hotspot_names[1], 'x', data::kRoomNameSize);
  // Eight bytes hold seven characters and the terminator.
  char small[8];
  world::location_name_at(150, 115, small, sizeof small);
  EXPECT_EQ(std::string(small), "xxxxxxx");
}

TEST_F(HitTest, OverlapsCollisionsAndTheirErrors) {
  // Character rectangle x 140..160 (drawn 20 wide), y 100..120; the object
  // x 140..160, y 110..130.
  script::play_state.char_drawn_width[0] = script::play_state.char_drawn_height[0] = 20;
  // Numbers from 1000 up mean objects, so 1000 is object 0. The rectangles share 20 pixels across
  // and y 110..120 down; the answer is the 10 of the height.
  EXPECT_EQ(world::AreThingsOverlapping(0, 1000), 10);
  EXPECT_EQ(world::AreThingsOverlapping(1, 1000), 0) << "a character in another room has no rectangle";
  EXPECT_EQ(world::AreCharObjColliding(0, 0), 1);
  EXPECT_EQ(world::AreCharactersColliding(0, 1), 0);
  struct Bad {
    std::function<void()> f;
    const char* message;
  };
  // Most numbers here are the first one out of range or -1: the room has one object, the game two
  // characters, and hotspots run from 0 to 19. In 1020 the object number is 20.
  const Bad bad[] = {
      {[] { world::AreThingsOverlapping(-1, 1000); }, "!AreThingsOverlapping: invalid parameter"},
      {[] { world::AreThingsOverlapping(0, 1020); }, "!AreThingsOverlapping: invalid parameter"},
      {[] { world::AreObjectsColliding(0, 1); }, "!AreObjectsColliding: invalid object specified"},
      {[] { world::AreCharObjColliding(0, 5); }, "!AreCharObjColliding: invalid object number"},
      {[] { world::AreCharObjColliding(2, 0); }, "!AreCharObjColliding: invalid character"},
      {[] { world::AreCharactersColliding(-1, 0); }, "!AreCharactersColliding: invalid char1"},
      {[] { world::AreCharactersColliding(0, 2); }, "!AreCharactersColliding: invalid char2"},
      {[] { world::GetHotspotPointX(20); }, "!GetHotspotPointX: invalid hotspot"},
      {[] { world::GetHotspotPointY(-1); }, "!GetHotspotPointY: invalid hotspot"},
  };
  for (const Bad& b : bad) EXPECT_EQ(testkit::fatal_message_of(b.f), b.message);
}

// Points and positions at the ends of the int range (script arguments, or
// the characters' and objects' records written by scripts) find nothing
// there, with the viewport scrolled and the room shown at multiplier 2.
TEST_F(HitTest, PointsAndPositionsAtTheEndsOfTheIntRangeFindNothing) {
  // Scaling by 2, adding the viewport or subtracting a sprite's size would overflow an int at the
  // outer values; -1000000 is far away without being at the limit.
  const int ends[] = {INT_MIN, INT_MIN + 1, -1000000, INT_MAX - 1, INT_MAX};
  for (int m : {1, 2}) {
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = m;
    gfx::viewport_x = 100 * m;
    gfx::viewport_y = 10 * m;
    data::game_definition.options[11] = 1;  // pixel-perfect: the sprite's pixels are read
    for (int a : ends) {
      SCOPED_TRACE("multiplier " + std::to_string(m) + ", " + std::to_string(a));
      EXPECT_EQ(world::GetHotspotAt(a, 100), 0);
      EXPECT_EQ(world::GetHotspotAt(100, a), 0);
      EXPECT_EQ(world::GetWalkableAreaAt(a, a), 0);
      EXPECT_EQ(world::GetObjectAt(a, 100), -1);
      EXPECT_EQ(world::GetCharacterAt(100, a), -1);
      EXPECT_EQ(world::GetLocationType(a, a), 0);
      // A character and an object far away, found nowhere near the room.
      chars[0].x = a, chars[0].y = a, chars[0].z = a == INT_MIN ? INT_MAX : -a;
      state.objects[0].x = a, state.objects[0].y = a;
      // With the viewport at 100, 10 in room units, this is room point (150, 120), where the
      // character normally stands, and the next line asks at the object's usual (140, 130).
      // Finding nothing shows that the far position is used, not wrapped back into the room.
      EXPECT_EQ(world::GetCharacterAt(50, 110), -1);
      EXPECT_EQ(world::GetObjectAt(40, 120), -1);
      script::play_state.char_drawn_width[0] = script::play_state.char_drawn_height[0] = 20;
      // The overlap and collision calls are made for their arithmetic on extreme positions; their
      // results are not compared.
      world::AreThingsOverlapping(0, 1000);
      world::AreCharObjColliding(0, 0);
      // The negative of INT_MIN does not fit an int, so INT_MAX takes its place. The two
      // characters end up at opposite ends, where even the difference of their x values can exceed
      // the int range.
      chars[1].room = 1, chars[1].x = a == INT_MIN ? INT_MAX : -a, chars[1].y = a;
      world::AreCharactersColliding(0, 1);
      chars[1].room = 99;
      script::play_state.char_drawn_width[0] = script::play_state.char_drawn_height[0] = 0;
      // The next round begins with queries that expect the character and object in their usual
      // places.
      chars[0].x = 150, chars[0].y = 120, chars[0].z = 0;
      state.objects[0].x = 140, state.objects[0].y = 130;
    }
  }
  // TearDown does not touch the multiplier or the viewport.
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
  gfx::viewport_x = gfx::viewport_y = 0;
}

}  // namespace
