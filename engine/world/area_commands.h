// The script commands of walkable areas, hotspots, regions, walk-behinds,
// light levels and scaling, and of the viewport and background frames.
#pragma once

#include "script/script_api.h"

namespace world {

script::ScriptCommandTable area_script_commands();

void RemoveWalkableArea(int area);
void RestoreWalkableArea(int area);
void DisableHotspot(int hotspot);
void EnableHotspot(int hotspot);
void DisableRegion(int region);
void EnableRegion(int region);
void DisableGroundLevelAreas(int also_effects);
void EnableGroundLevelAreas();
void SetWalkBehindBase(int area, int baseline);
void SetAreaLightLevel(int region, int level);
void SetRegionTint(int region, int red, int green, int blue, int amount);
void SetAreaScaling(int area, int min, int max);
int GetRegionAt(int x, int y);
int GetScalingAt(int x, int y);
void MoveToWalkableArea(int character);

void SetViewport(int x, int y);
void ReleaseViewport();
int GetViewportX();
int GetViewportY();
void SetBackgroundFrame(int frame);
int GetBackgroundFrame();
void FlipScreen(int mode);

}  // namespace world
