// The room's part of each frame's picture: the scene the renderer is handed
// (gfx/scene.h), built from the room now shown. Which objects and
// characters are visible, where they stand on screen, the frame each shows,
// its zoom from the walkable area under it and its light and tint from the
// region there are decided here; the pictures are the renderer's.
#pragma once

#include <allegro.h>

#include "gfx/scene.h"
#include "world/room_object.h"

namespace world {

// The room now shown in game units (0 x 0 without one), and the background
// frame the game state selects (the first when it names none).
int shown_room_width();
int shown_room_height();
BITMAP* shown_room_background();

// The scene without its sprites: the room, its background and walk-behinds,
// and this frame's viewport (centred on the player in a room larger than the
// screen unless the viewport is locked; (0, 0) when the room fits).
gfx::RoomScene room_scene();
// Appends the visible room objects, then the characters in the room, to the
// scene (storing each character's zoom, drawn size and last drawn place).
void add_scene_sprites(gfx::RoomScene& scene);
// Room object n as a scene sprite (MergeObject draws its picture).
gfx::SceneSprite object_scene_sprite(int n, const RoomObject& object);

// The first render step: the scene begun in the renderer, its sprites
// collected and added (unless `render_flags` has gfx::kRenderNoSprites) and
// sorted into the draw list (unless it has gfx::kRenderNoSpriteDraw).
void collect_room_sprites(int render_flags);

}  // namespace world
