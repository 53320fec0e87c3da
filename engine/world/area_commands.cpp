/*
 * Carries out script commands that switch parts of a room on and off, change its lighting and
 * scaling, and steer the viewport and background frame. A command with limits on its arguments
 * ends the game on a bad one, and the code after a check counts on the shutdown call not
 * returning. Results go to the play state, the displayed room's state, the loaded room definition
 * or the viewport. The walkable mask and the light table are derived from such values, so their
 * rebuilds follow the write.
 */
#include "world/area_commands.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "script/play_state.h"
#include "world/areas.h"
#include "world/backgrounds.h"
#include "world/room.h"
#include "world/room_scene.h"

namespace world {

namespace {

// Top bit of a region's tint: while it is set, region_light holds the tint's amount; while it is
// clear, region_light holds a light level.
constexpr uint32_t kTinted = 0x80000000u;

bool debug_mode() { return script::play_state.debug_mode != 0; }

// Never below 1, so the viewport getters cannot divide by zero and SetViewport cannot multiply a
// position away to 0.
int multiplier_x() { return std::max(gfx::resolution_multiplier_x, 1); }
int multiplier_y() { return std::max(gfx::resolution_multiplier_y, 1); }

// The displayed room's state; commands that change it need a room.
RoomState& room_state_or_fatal(const char* command) {
  if (!current_room_state) base::shutdown_with_messagef("!%s: no room is loaded", command);
  return *current_room_state;
}

}  // namespace

// The switch is kept apart from the mask, which is rebuilt from the copy saved at room load; that
// is what lets RestoreWalkableArea bring the area back.
void RemoveWalkableArea(int area) {
  if (area < 1 || area > 15) base::shutdown_with_message("!RemoveWalkableArea: invalid area number specified (1-15).");
  script::play_state.walkable_area_enabled[area] = 0;
  rebuild_walkable_mask();
  if (debug_mode()) base::debug_message("Walkable area %d removed", area);
}

void RestoreWalkableArea(int area) {
  if (area < 1 || area > 15) base::shutdown_with_message("!RestoreWalkableArea: invalid area number specified (1-15).");
  script::play_state.walkable_area_enabled[area] = 1;
  rebuild_walkable_mask();
  if (debug_mode()) base::debug_message("Walkable area %d restored", area);
}

// Hotspot 0 is refused, while the region commands below accept 0. The switch sits in the room's
// state, so a displayed room is required.
void DisableHotspot(int hotspot) {
  if (hotspot < 1 || hotspot > 19) base::shutdown_with_message("!DisableHotspot: invalid hotspot specified");
  room_state_or_fatal("DisableHotspot").hotspot_enabled[hotspot] = 0;
  if (debug_mode()) base::debug_message("Hotspot %d disabled", hotspot);
}

void EnableHotspot(int hotspot) {
  if (hotspot < 1 || hotspot > 19) base::shutdown_with_message("!EnableHotspot: invalid hotspot specified");
  room_state_or_fatal("EnableHotspot").hotspot_enabled[hotspot] = 1;
  if (debug_mode()) base::debug_message("Hotspot %d re-enabled", hotspot);
}

void DisableRegion(int region) {
  if (region < 0 || region > 15) base::shutdown_with_message("!DisableRegion: invalid region specified");
  room_state_or_fatal("DisableRegion").region_enabled[region] = 0;
  if (debug_mode()) base::debug_message("Region %d disabled", region);
}

void EnableRegion(int region) {
  if (region < 0 || region > 15) base::shutdown_with_message("!EnableRegion: invalid region specified");
  room_state_or_fatal("EnableRegion").region_enabled[region] = 1;
  if (debug_mode()) base::debug_message("Region %d enabled", region);
}

void DisableGroundLevelAreas(int also_effects) {
  if (also_effects != 0 && also_effects != 1)
    base::shutdown_with_message("!DisableGroundLevelAreas: invalid parameter: must be 0 or 1");
  // Stored as 3 with the effects included and 1 without; EnableGroundLevelAreas undoes both with
  // 0.
  script::play_state.ground_level_areas_disabled = also_effects == 1 ? 3 : 1;
  if (debug_mode()) base::debug_message("Ground-level areas disabled");
}

void EnableGroundLevelAreas() {
  script::play_state.ground_level_areas_disabled = 0;
  if (debug_mode()) base::debug_message("Ground-level areas re-enabled");
}

void SetWalkBehindBase(int area, int baseline) {
  if (area < 1 || area > 14) base::shutdown_with_message("!SetWalkBehindBase: invalid walk-behind area specified");
  room_state_or_fatal("SetWalkBehindBase").walkbehind_baselines[area] = static_cast<int16_t>(baseline);
  if (debug_mode()) base::debug_message("Walk-behind %d baseline changed to %d", area, baseline);
}

void SetAreaLightLevel(int region, int level) {
  if (region < 0 || region > 15) base::shutdown_with_message("!SetAreaLightLevel: invalid region");
  // Out-of-range levels are pulled in instead of refused: 250 becomes 100 and -250 becomes -100.
  level = std::max(-100, std::min(level, 100));
  data::current_room.region_light[region] = static_cast<int16_t>(level);
  // Only the tinted mark is cleared; the colour bits stay. Without this the new level would still
  // count as a tint amount.
  data::current_room.region_tint[region] =
      static_cast<int32_t>(static_cast<uint32_t>(data::current_room.region_tint[region]) & ~kTinted);
  rebuild_light_table();
  if (debug_mode()) base::debug_message("Region %d light level set to %d", region, level);
}

void SetRegionTint(int region, int red, int green, int blue, int amount) {
  if (region < 0 || region > 15) base::shutdown_with_message("!SetRegionTint: invalid region");
  if (red < 0 || red > 255 || green < 0 || green > 255 || blue < 0 || blue > 255)
    base::shutdown_with_message("!SetRegionTint: RGB values must be 0-255");
  // 0 stands for full strength and must be replaced before the 1-100 check, which would end the
  // game on it.
  if (amount == 0) amount = 100;
  if (amount < 1 || amount > 100) base::shutdown_with_message("!SetRegionTint: amount must be 1-100");
  if (debug_mode()) base::debug_message("Region %d tint set to %d,%d,%d", region, red, green, blue);
  // Red takes the low byte, then green, then blue, with the mark on top: 255, 128, 0 packs to
  // 0x800080FF.
  data::current_room.region_tint[region] = static_cast<int32_t>(
      kTinted | static_cast<uint32_t>(blue) << 16 | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red));
  data::current_room.region_light[region] = static_cast<int16_t>(amount);
}

void SetAreaScaling(int area, int min, int max) {
  if (area < 0 || area > 15) base::shutdown_with_message("!SetAreaScaling: invalid walkalbe area");
  if (max < min) base::shutdown_with_message("!SetAreaScaling: min > max");
  if (min < 5 || min > 200 || max < 5 || max > 200)
    base::shutdown_with_message("!SetAreaScaling: min and max must be in range 5-200");
  // Zooms are kept as the distance from 100 percent: 50 to 120 is stored as -50 and 20. Equal
  // limits store kNoContinuousScaling in the second field, which marks one fixed zoom.
  data::current_room.area_zoom[area] = static_cast<int16_t>(min - 100);
  data::current_room.area_bottom_zoom[area] = min == max ? data::kNoContinuousScaling : static_cast<int16_t>(max - 100);
}

int GetRegionAt(int x, int y) { return region_at(x, y); }
int GetScalingAt(int x, int y) { return scaling_at(x, y); }
void MoveToWalkableArea(int character) { move_to_walkable_area(character); }

void SetViewport(int x, int y) {
  // Any position is brought inside the room; the product is taken wide first.
  auto screen = [](int v, int m) {
    // With a multiplier of 2, 2000000000 would give 4000000000, so it is held at INT_MAX,
    // 2147483647.
    return static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, static_cast<int64_t>(v) * m)));
  };
  gfx::viewport_x = screen(x, multiplier_x());
  gfx::viewport_y = screen(y, multiplier_y());
  // The clamp works on the stored viewport, so both coordinates must be written first.
  gfx::clamp_room_viewport(shown_room_width(), shown_room_height());
  script::play_state.viewport_locked = 1;
  if (debug_mode()) base::debug_message("Viewport locked to %d,%d", x, y);
}

void ReleaseViewport() {
  // Only the lock goes; the viewport's position is not touched here.
  script::play_state.viewport_locked = 0;
  if (debug_mode()) base::debug_message("Viewport released back to engine control");
}

// Back from screen pixels to game units, rounding toward zero: 101 with a multiplier of 2 gives
// 50.
int GetViewportX() { return gfx::viewport_x / multiplier_x(); }
int GetViewportY() { return gfx::viewport_y / multiplier_y(); }

void SetBackgroundFrame(int frame) {
  if (frame < -1 || frame >= data::current_room.frame_count)
    base::shutdown_with_message("!SetBackgrondFrame: invalid frame number specified");
  // -1 lifts the lock and leaves the frame on show, and bg_frame, as they are.
  if (frame == -1) {
    script::play_state.bg_frame_locked = 0;
    return;
  }
  script::play_state.bg_frame_locked = 1;
  script::play_state.bg_frame = frame;
  show_background_frame(frame);
}

int GetBackgroundFrame() { return script::play_state.bg_frame; }

void FlipScreen(int mode) {
  if (mode < 0 || mode > 3) base::shutdown_with_message("!FlipScreen: invalid argument (0-3)");
  script::play_state.flip_mode = static_cast<int16_t>(mode);
}

namespace {

// A script reaches a function through the string in its row, so changing a string breaks the
// scripts that use it.
const script::ScriptCommand kAreaCommands[] = {
    {"DisableGroundLevelAreas", script::script_command<&DisableGroundLevelAreas>},
    {"DisableHotspot", script::script_command<&DisableHotspot>},
    {"DisableRegion", script::script_command<&DisableRegion>},
    {"EnableGroundLevelAreas", script::script_command<&EnableGroundLevelAreas>},
    {"EnableHotspot", script::script_command<&EnableHotspot>},
    {"EnableRegion", script::script_command<&EnableRegion>},
    {"GetRegionAt", script::script_command<&GetRegionAt>},
    {"GetScalingAt", script::script_command<&GetScalingAt>},
    {"MoveToWalkableArea", script::script_command<&MoveToWalkableArea>},
    {"RemoveWalkableArea", script::script_command<&RemoveWalkableArea>},
    {"RestoreWalkableArea", script::script_command<&RestoreWalkableArea>},
    {"SetAreaLightLevel", script::script_command<&SetAreaLightLevel>},
    {"SetAreaScaling", script::script_command<&SetAreaScaling>},
    {"SetRegionTint", script::script_command<&SetRegionTint>},
    {"SetWalkBehindBase", script::script_command<&SetWalkBehindBase>},
    // the viewport and the background frames
    {"FlipScreen", script::script_command<&FlipScreen>},
    {"GetBackgroundFrame", script::script_command<&GetBackgroundFrame>},
    {"GetViewportX", script::script_command<&GetViewportX>},
    {"GetViewportY", script::script_command<&GetViewportY>},
    {"ReleaseViewport", script::script_command<&ReleaseViewport>},
    {"SetBackgroundFrame", script::script_command<&SetBackgroundFrame>},
    {"SetViewport", script::script_command<&SetViewport>},
};

}  // namespace

script::ScriptCommandTable area_script_commands() { return kAreaCommands; }

}  // namespace world
