// Walkable areas, hotspots, regions, light levels and scaling, the viewport
// and background frames: the commands' checks and effects, the zoom of a
// scaled area, the nearest walkable point and the 8-bit light table.
#include "world/areas.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>

#include "gfx/dirty.h"
#include "gfx/present.h"
#include "world/area_commands.h"
#include "world/backgrounds.h"
#include "world/world_fixture.h"

using testkit::fatal_message_of;
using world_test::WorldTest;

namespace {

using AreasTest = WorldTest;

// Each row binds a command to one tested number n and keeps its other arguments good, so only n
// can cause the refusal. A call that does not end the game gives an empty message, which is how
// the good numbers are recognised.
TEST_F(AreasTest, EveryCommandRefusesNumbersOutsideItsRange) {
  struct Case {
    const char* message;
    std::function<void(int)> call;
    // Both ends are inclusive, because the loop below probes low - 1 and high + 1 as the nearest
    // bad numbers.
    int low, high;  // the first and last good number
  };
  // The scaling row passes n as both min and max, so the separate min > max check cannot answer in
  // place of the range check. A tint amount of 0 is accepted and stands for 100. The last good
  // background frame is 0 only while the room has one frame, and -1 is good because it releases
  // the frame.
  const Case cases[] = {
      {"!RemoveWalkableArea: invalid area number specified (1-15).", [](int n) { world::RemoveWalkableArea(n); }, 1, 15},
      {"!RestoreWalkableArea: invalid area number specified (1-15).", [](int n) { world::RestoreWalkableArea(n); }, 1, 15},
      {"!DisableHotspot: invalid hotspot specified", [](int n) { world::DisableHotspot(n); }, 1, 19},
      {"!EnableHotspot: invalid hotspot specified", [](int n) { world::EnableHotspot(n); }, 1, 19},
      {"!DisableRegion: invalid region specified", [](int n) { world::DisableRegion(n); }, 0, 15},
      {"!EnableRegion: invalid region specified", [](int n) { world::EnableRegion(n); }, 0, 15},
      {"!DisableGroundLevelAreas: invalid parameter: must be 0 or 1", [](int n) { world::DisableGroundLevelAreas(n); }, 0, 1},
      {"!SetWalkBehindBase: invalid walk-behind area specified", [](int n) { world::SetWalkBehindBase(n, 50); }, 1, 14},
      {"!SetAreaLightLevel: invalid region", [](int n) { world::SetAreaLightLevel(n, 10); }, 0, 15},
      {"!SetRegionTint: invalid region", [](int n) { world::SetRegionTint(n, 1, 2, 3, 50); }, 0, 15},
      {"!SetRegionTint: RGB values must be 0-255", [](int n) { world::SetRegionTint(1, n, 0, 0, 50); }, 0, 255},
      {"!SetRegionTint: RGB values must be 0-255", [](int n) { world::SetRegionTint(1, 0, n, 0, 50); }, 0, 255},
      {"!SetRegionTint: RGB values must be 0-255", [](int n) { world::SetRegionTint(1, 0, 0, n, 50); }, 0, 255},
      {"!SetRegionTint: amount must be 1-100", [](int n) { world::SetRegionTint(1, 0, 0, 0, n); }, 0, 100},
      {"!SetAreaScaling: invalid walkalbe area", [](int n) { world::SetAreaScaling(n, 50, 60); }, 0, 15},
      {"!SetAreaScaling: min and max must be in range 5-200", [](int n) { world::SetAreaScaling(1, n, n); }, 5, 200},
      {"!MoveToWalkableArea: invalid character specified", [](int n) { world::MoveToWalkableArea(n); }, 0, 2},
      {"!FlipScreen: invalid argument (0-3)", [](int n) { world::FlipScreen(n); }, 0, 3},
      {"!SetBackgrondFrame: invalid frame number specified", [](int n) { world::SetBackgroundFrame(n); }, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fatal_message_of([&] { c.call(c.low - 1); }), c.message);
    EXPECT_EQ(fatal_message_of([&] { c.call(c.high + 1); }), c.message);
    EXPECT_EQ(fatal_message_of([&] { c.call(c.low); }), "") << c.message;
    EXPECT_EQ(fatal_message_of([&] { c.call(c.high); }), "") << c.message;
  }
  // Both numbers lie inside 5-200, so only their order can be refused.
  EXPECT_EQ(fatal_message_of([] { world::SetAreaScaling(1, 60, 50); }), "!SetAreaScaling: min > max");
  EXPECT_EQ(fatal_message_of([] { world::SetAreaLightLevel(16, 0); }), "!SetAreaLightLevel: invalid region");
  // Colour 16 is one past the last region, 15. A single pixel is enough, and the message must name
  // both the colour and the place looked up.
  fill(data::current_room.region_mask, 10, 10, 10, 10, 16);
  EXPECT_EQ(fatal_message_of([] { world::GetRegionAt(10, 10); }),
            "!An invalid pixel was found on the room region mask (colour 16, location: 10, 10)");
}

// The areas are drawn into the saved mask, and the mask in use is rebuilt from it. That is what
// lets a removed area come back: its pixels are wiped from the mask in use but remain in the saved
// one.
TEST_F(AreasTest, SwitchedOffAreasLeaveTheWalkableMaskAndRegionsAndHotspotsTheirSwitches) {
  fill(world::walkable_mask_saved, 0, 0, 99, 199, 1);
  fill(world::walkable_mask_saved, 100, 0, 199, 199, 2);
  fill(world::walkable_mask_saved, 200, 0, 209, 199, 17);  // a value with no switch stays
  world::rebuild_walkable_mask();
  EXPECT_EQ(getpixel(data::current_room.walkable_mask, 150, 100), 2);
  world::RemoveWalkableArea(2);
  // Only the pixels of area 2 drop to 0. The neighbours with 1 and 17 must keep their values
  // through the same rebuild.
  EXPECT_EQ(getpixel(data::current_room.walkable_mask, 150, 100), 0);
  EXPECT_EQ(getpixel(data::current_room.walkable_mask, 50, 100), 1);
  EXPECT_EQ(getpixel(data::current_room.walkable_mask, 205, 100), 17);
  world::RestoreWalkableArea(2);
  EXPECT_EQ(getpixel(data::current_room.walkable_mask, 150, 100), 2);

  fill(data::current_room.region_mask, 0, 0, 49, 199, 3);
  EXPECT_EQ(world::GetRegionAt(20, 20), 3);
  // Points off the mask answer region 0 and are not brought inside. Column 20 is filled with
  // region 3 down to row 199, so clamping row 200 would wrongly give 3.
  EXPECT_EQ(world::GetRegionAt(-1, 20), 0);
  EXPECT_EQ(world::GetRegionAt(20, 200), 0);
  world::DisableRegion(3);
  // A disabled region reads as region 0 at its own pixels, and enabling it brings back 3 without
  // redrawing the mask.
  EXPECT_EQ(world::GetRegionAt(20, 20), 0);
  world::EnableRegion(3);
  EXPECT_EQ(world::GetRegionAt(20, 20), 3);

  world::DisableHotspot(19);
  EXPECT_EQ(state->hotspot_enabled[19], 0);
  world::EnableHotspot(19);
  EXPECT_EQ(state->hotspot_enabled[19], 1);
  world::DisableGroundLevelAreas(1);
  // The value is made of two bits: 1 is set by either call and 2 is added when the parameter is 1,
  // so 1 gives 3 and 0 gives 1. Enabling clears both.
  EXPECT_EQ(script::play_state.ground_level_areas_disabled, 3);
  world::DisableGroundLevelAreas(0);
  EXPECT_EQ(script::play_state.ground_level_areas_disabled, 1);
  world::EnableGroundLevelAreas();
  EXPECT_EQ(script::play_state.ground_level_areas_disabled, 0);
  world::SetWalkBehindBase(14, 77);
  EXPECT_EQ(state->walkbehind_baselines[14], 77);
}

// The area spans rows 50 to 150 and its zoom runs from 50 to 150, so the expected zoom equals the
// row. At row 75, a quarter of the way down, it is 50 + 25 x 100 / 100 = 75.
TEST_F(AreasTest, ZoomAtTheTopMiddleAndBottomOfAScaledArea) {
  data::RoomDefinition& r = data::current_room;
  fill(r.walkable_mask, 0, 50, 319, 150, 3);
  r.area_top[3] = 50;
  r.area_bottom[3] = 150;
  world::SetAreaScaling(3, 50, 150);
  struct Case {
    int y, zoom;
  };
  const Case scaled[] = {{50, 50}, {75, 75}, {100, 100}, {149, 149}, {150, 150}};
  for (const Case& c : scaled) {
    // The first call is given the area number, while the second finds area 3 from the mask at x
    // 10. Both must give the same zoom.
    EXPECT_EQ(world::area_zoom_at_y(3, c.y), c.zoom) << c.y;
    EXPECT_EQ(world::GetScalingAt(10, c.y), c.zoom) << c.y;
  }
  // A fixed zoom; an area whose top and bottom rows are the same behaves
  // as one; numbers outside the areas and points outside the mask are 100.
  world::SetAreaScaling(3, 50, 50);
  // Zooms are stored as an offset from 100, so 50 becomes -50. With equal ends the bottom zoom
  // holds a marker in place of a number, which makes every row give the same zoom.
  EXPECT_EQ(r.area_zoom[3], -50);
  EXPECT_EQ(r.area_bottom_zoom[3], data::kNoContinuousScaling);
  EXPECT_EQ(world::area_zoom_at_y(3, 60), 50);
  EXPECT_EQ(world::area_zoom_at_y(3, 140), 50);
  // The zooms 80 and 120 differ, so the area counts as continuously scaled, but a top and bottom
  // both at 90 leave a height of 0 to divide by. The top zoom, 80, is used instead, even for row
  // 10 outside the area.
  world::SetAreaScaling(4, 80, 120);
  r.area_top[4] = r.area_bottom[4] = 90;
  EXPECT_EQ(world::area_zoom_at_y(4, 10), 80);
  EXPECT_EQ(world::area_zoom_at_y(16, 10), 100);
  EXPECT_EQ(world::area_zoom_at_y(-1, 10), 100);
  // x 400 is past the mask's last column, 319, so there is no area to take a zoom from.
  EXPECT_EQ(world::GetScalingAt(400, 100), 100);
  r.area_zoom[5] = -100;  // a zoom of 0 is taken as 100
  EXPECT_EQ(world::area_zoom_at_y(5, 10), 100);
  // A fixed zoom other than 100 counts as scaled too: area 3 was left at 50 for every row.
  EXPECT_TRUE(world::walkable_area_scaled(3));
  EXPECT_FALSE(world::walkable_area_scaled(0));
  EXPECT_FALSE(world::walkable_area_scaled(16));
}

// One pixel of area 4 shows how far the look-around reaches. It is found from 2 pixels away along
// either axis, but not from (101, 101), so diagonal neighbours are not searched.
TEST_F(AreasTest, TheAreaUnderFeetLooksAroundAndStaysInsideTheMask) {
  BITMAP* m = data::current_room.walkable_mask;
  fill(m, 100, 100, 100, 100, 4);
  struct Case {
    int x, y, area;
  };
  const Case cases[] = {{100, 100, 4}, {98, 100, 4}, {102, 100, 4}, {100, 98, 4}, {100, 102, 4},
                        {101, 101, 0}, {-50, -50, 0}, {900, 900, 0}};
  for (const Case& c : cases) EXPECT_EQ(world::walkable_area_at(c.x, c.y), c.area) << c.x << "," << c.y;
  fill(m, 319, 199, 319, 199, 5);
  // The point is clamped to the corner (319, 199). The case (900, 900) above gave 0 only because
  // that corner had not been filled yet.
  EXPECT_EQ(world::walkable_area_at(5000, 5000), 5);  // both axes brought inside
  fill(m, 0, 0, 0, 0, 200);
  EXPECT_EQ(world::walkable_area_at(0, 0), 0);  // beyond the area tables
}

// Each case paints one walkable rectangle, puts character 1 at the start point and moves it.
// Candidate points are 5 pixels apart, as in rows 104, 109 and 114, so the result can differ from
// the closest walkable pixel.
TEST_F(AreasTest, TheNearestWalkablePointIsOnTheLatticeInsideTheEdges) {
  BITMAP* m = data::current_room.walkable_mask;
  struct Case {
    const char* name;
    int x1, y1, x2, y2;  // the walkable rectangle
    int from_x, from_y, to_x, to_y;
  };
  // The first case stays at (3, 3), off the lattice and above the top edge, so a character already
  // on walkable ground is left alone before any search. In the lower-x case, x 100 and x 105 lie
  // 9.2 and 9.5 away; both truncate to 9 and the first one scanned wins.
  const Case cases[] = {
      {"already walkable", 0, 0, 319, 199, 3, 3, 3, 3},
      {"nearest lattice point", 100, 100, 120, 120, 95, 114, 100, 114},
      // Distances are truncated: 50.35 at row 104 ties with 50.01 at row 109,
      // and the first in scan order wins.
      {"truncated distances tie", 100, 100, 120, 120, 50, 110, 100, 104},
      {"a tie goes to the lower x", 98, 99, 112, 99, 102, 90, 100, 99},
      {"nothing walkable", 0, 0, -1, -1, 50, 50, 50, 50},
      // Walkable only outside the edges (left of x 0 is nothing; above top 40).
      {"only above the top edge", 0, 0, 319, 39, 50, 50, 50, 50},
  };
  for (const Case& c : cases) {
    clear_bitmap(m);
    // An x2 of -1 marks the case with nothing walkable. The mask is cleared for each case because
    // it would otherwise keep the previous rectangle.
    if (c.x2 >= 0) fill(m, c.x1, c.y1, c.x2, c.y2, 1);
    chars[1].x = c.from_x;
    chars[1].y = c.from_y;
    world::MoveToWalkableArea(1);
    EXPECT_EQ(chars[1].x, c.to_x) << c.name;
    EXPECT_EQ(chars[1].y, c.to_y) << c.name;
  }
}

TEST_F(AreasTest, LightLevelsAndTintsAreStoredPerRegion) {
  data::RoomDefinition& r = data::current_room;
  world::SetRegionTint(2, 10, 20, 30, 0);
  // The colour is packed as blue, green, red from high to low: 30, 20, 10 become 1E, 14, 0A. The
  // top bit marks the tint as on and makes the stored int negative, hence the cast.
  EXPECT_EQ(static_cast<uint32_t>(r.region_tint[2]), 0x801E140Au);
  EXPECT_EQ(r.region_light[2], 100);  // amount 0 means 100
  world::SetAreaLightLevel(2, -300);
  // Light levels are held to -100..100, so -300 is stored as -100. The same field holds the tint's
  // amount while a tint is on.
  EXPECT_EQ(r.region_light[2], -100);
  EXPECT_EQ(static_cast<uint32_t>(r.region_tint[2]), 0x001E140Au);  // the tint is off
  world::SetAreaLightLevel(2, 250);
  EXPECT_EQ(r.region_light[2], 100);
}

// The table pointer is a global of the graphics library, so it is set to null first and any table
// found afterwards must come from the call just made.
TEST_F(AreasTest, An8BitGameDarkensThroughALightTableBuiltFromTheGamePalette) {
  RGB* pal = gfx::game_palette();
  // The palette becomes a grey ramp from 0 to 63, the range of the library's palette components,
  // with four neighbouring entries sharing each grey.
  for (int i = 0; i < 256; i++) pal[i] = RGB{static_cast<unsigned char>(i / 4), static_cast<unsigned char>(i / 4),
                                            static_cast<unsigned char>(i / 4), 0};
  color_map = nullptr;
  world::SetAreaLightLevel(1, 40);  // brightening builds nothing
  EXPECT_EQ(color_map, nullptr);
  data::game_definition.color_depth = 2;
  world::SetAreaLightLevel(1, -40);  // a deeper game has no light table
  EXPECT_EQ(color_map, nullptr);
  data::game_definition.color_depth = 1;
  world::SetAreaLightLevel(1, -40);
  // This must stop the test on failure, because the loop below reads through the pointer.
  ASSERT_NE(color_map, nullptr);
  // Level 250 + light x 5 / 2 of the table darkens each grey towards black
  // by that fraction: the colour it gives is within a step of the scaled
  // grey of the palette.
  const int level = 250 - 40 * 5 / 2;
  for (int i = 16; i < 256; i += 16) {
    // The table yields a palette index, not a brightness, so it is looked up in the palette again.
    // For entry 128 the grey is 32, the level is 150 and the wanted value is 32 x 150 / 255 =
    // 18.8.
    const int got = pal[color_map->data[level][i]].r;
    const double want = pal[i].r * level / 255.0;
    EXPECT_NEAR(got, want, 1.5) << i;
  }
  color_map = nullptr;
}

// The room is 640 wide and the screen 320, so the viewport's x can be at most 320. Their heights
// are equal, so y can only be 0.
TEST_F(AreasTest, ViewportCommandsClampAndLock) {
  gfx::set_screen_globals(320, 200, 320, 200);
  data::current_room.width = 640;
  data::current_room.height = 200;
  world::SetViewport(500, 30);
  EXPECT_EQ(script::play_state.viewport_locked, 1);
  EXPECT_EQ(world::GetViewportX(), 320);  // clamped inside the room
  EXPECT_EQ(world::GetViewportY(), 0);
  world::SetViewport(100, 0);
  EXPECT_EQ(world::GetViewportX(), 100);
  // The ends of the int range, at multipliers 1 and 2, land on the room's
  // edges, as a far position does.
  for (int m : {1, 2}) {
    // With multiplier 2 a plain product of INT_MAX would not fit an int, so the second pass shows
    // that far positions are limited before they can wrap.
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = m;
    gfx::set_screen_globals(320 * m, 200 * m, 320 * m, 200 * m);
    world::SetViewport(100000, 0);
    const int right_edge = world::GetViewportX();
    world::SetViewport(INT_MAX, INT_MIN);
    EXPECT_EQ(world::GetViewportX(), right_edge) << m;
    EXPECT_EQ(world::GetViewportY(), 0) << m;
    world::SetViewport(INT_MIN, INT_MAX);
    EXPECT_EQ(world::GetViewportX(), 0) << m;
    EXPECT_EQ(world::GetViewportY(), 0) << m;
  }
  // The multipliers and screen sizes are globals, so they are put back before the rest of the test
  // goes on.
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
  gfx::set_screen_globals(320, 200, 320, 200);
  world::ReleaseViewport();
  EXPECT_EQ(script::play_state.viewport_locked, 0);
  world::FlipScreen(3);
  EXPECT_EQ(script::play_state.flip_mode, 3);
}

// Each frame's palette has its own red, 0, 10 or 20, so the red of entry 7 tells which frame's
// palette is in use. Only frame 1 is marked as shared.
TEST_F(AreasTest, BackgroundFramesHoldAndReleaseAndBringTheirPalettes) {
  data::RoomDefinition& r = data::current_room;
  r.frame_count = 3;
  for (int f = 0; f < 3; f++) {
    for (int i = 0; i < 256; i++) r.frame_palettes[f][i] = RGB{static_cast<unsigned char>(f * 10), 0, 0, 0};
    r.frame_palette_shared[f] = f == 1;
  }
  gfx::palette_reapply_request = 0;
  world::SetBackgroundFrame(2);
  EXPECT_EQ(script::play_state.bg_frame, 2);
  EXPECT_EQ(script::play_state.bg_frame_locked, 1);
  EXPECT_EQ(world::GetBackgroundFrame(), 2);
  EXPECT_EQ(gfx::game_palette()[7].r, 20);
  EXPECT_EQ(gfx::palette_reapply_request, 1);  // 8-bit: with the next frame
  EXPECT_EQ(host.palettes_applied, 0);
  // -1 releases the frame and leaves the one shown.
  world::SetBackgroundFrame(-1);
  EXPECT_EQ(script::play_state.bg_frame_locked, 0);
  EXPECT_EQ(script::play_state.bg_frame, 2);
  EXPECT_EQ(fatal_message_of([] { world::SetBackgroundFrame(3); }), "!SetBackgrondFrame: invalid frame number specified");
  // A shared palette, or the enters-screen event running, asks for nothing.
  gfx::palette_reapply_request = 0;
  world::SetBackgroundFrame(1);
  host.entering = true;
  world::SetBackgroundFrame(0);
  // One check covers both calls: frame 1 is shared, and frame 0, which is not, was set while the
  // host reported the enters-screen event.
  EXPECT_EQ(gfx::palette_reapply_request, 0);
  // A deeper game applies the palette at once; a frame number a script
  // wrote out of range shows frame 0.
  data::game_definition.color_depth = 4;
  world::show_background_frame(77);
  EXPECT_EQ(host.palettes_applied, 1);
  EXPECT_EQ(gfx::game_palette()[7].r, 0);
  // The range test takes 0 as the last good frame, which holds only with a count of 1.
  r.frame_count = 1;
}

}  // namespace
