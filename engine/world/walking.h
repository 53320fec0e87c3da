// Starting walks: the walkable mask with the other solid characters' feet
// stamped out, and the start of a character's walk along a route.
#pragma once

struct BITMAP;

namespace world {

// The mask for a walk of character `character` (-1 for a room object):
// route_scratch_mask holding the room's walkable mask, with the foot
// rectangles of the other solid characters in the room cleared when the
// walker is solid. Null without a room.
BITMAP* make_walk_mask_with_blockers(int character);
// Starts a walk of `character` to (x, y); `direct` ignores walkable areas.
void walk_character(int character, int x, int y, bool direct);

}  // namespace world
