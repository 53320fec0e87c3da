/*
 * Starts a character's walk: walk_character ends the current movement, has
 * make_walk_mask_with_blockers build a mask, and passes it to find_route, which returns the move
 * list slot kept in c.walking. The walking speeds reach the route search through the globals
 * route_speed_x and route_speed_y, so they must be set before it.
 */
#include "world/walking.h"

#include <allegro.h>

#include <cstdint>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "world/character_commands.h"
#include "world/characters_update.h"
#include "world/move_list.h"
#include "world/room.h"

namespace world {

BITMAP* make_walk_mask_with_blockers(int ch) {
  BITMAP* from = data::current_room.walkable_mask;
  BITMAP* mask = route_scratch_mask;
  if (!from || !mask) return mask;
  // Feet are stamped into a copy, so the room's own mask stays whole. The next call overwrites
  // this shared scratch mask.
  blit(from, mask, 0, 0, 0, 0, mask->w, mask->h);
  const int count = script::characters ? data::game_definition.character_count : 0;
  if (ch >= 0 && (ch >= count || (script::characters[ch].flags & data::kCharacterNotSolid))) return mask;
  for (int i = 0; i < count; i++) {
    const data::Character& o = script::characters[i];
    if (i == ch || o.on != 1 || o.room != displayed_room || (o.flags & data::kCharacterNotSolid)) continue;
    if (o.x < 0 || o.y < 0 || o.x >= mask->w || o.y >= mask->h) continue;
    // A walker standing on another's feet may walk out.
    if (ch >= 0 && inside_blocking_rectangle(i, script::characters[ch])) continue;
    int left = 0, width = 0;
    character_foot_columns(i, &left, &width);
    // Feet at y 100 block rows 98 to 103; near the edges the rows are cut to the mask.
    const int top = o.y - 2 < 0 ? 0 : o.y - 2;
    const int bottom = o.y + 3 >= mask->h ? mask->h - 1 : o.y + 3;
    for (int x = left < 0 ? 0 : left; x < left + width && x < mask->w; x++)
      for (int y = top; y <= bottom; y++) mask->line[y][x] = 0;
  }
  return mask;
}

void walk_character(int n, int x, int y, bool direct) {
  data::Character& c = script::characters[n];
  if (c.room != displayed_room) base::shutdown_with_message("!MoveCharacter: character not in current room");
  if (x == c.x && y == c.y) {
    stop_moving(n);
    return;
  }
  c.animating = 0;
  if (c.idle_left < 0) {
    release_character_view(n);
    c.idle_left = c.idle_time;
  }
  const int16_t frame = c.frame;
  // Read before stop_moving, so a walker sent elsewhere in mid-step keeps its frame and its wait.
  const int32_t wait = c.walking ? c.wait : 0;
  stop_moving(n);
  c.frame = frame;
  if (script::play_state.debug_mode) base::debug_message("%.20s: Start move to %d,%d", c.script_name, x, y);
  route_speed_x = c.walk_speed;
  route_speed_y = c.walk_speed_y != 0 ? c.walk_speed_y : c.walk_speed;
  set_color_depth(8);
  const int slot = find_route(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), x, y,
                              make_walk_mask_with_blockers(n), n + kCharacterMoveListBase, direct ? 1 : 0, true);
  // Restored before the slot is checked, so a failed search does not leave Allegro at 8 bits.
  if (gfx::display_depth > 0) set_color_depth(gfx::display_depth);
  if (slot <= 0 || slot >= kMoveListSlots) {
    c.frame = 0;
    return;
  }
  c.walking = static_cast<int16_t>(slot);
  c.wait = wait;
  MoveList& list = move_lists[slot];
  list.direct = direct ? 1 : 0;
  // Two equal first points give no direction, so the loop stays as it is.
  if (list.pos[0] != list.pos[1]) choose_direction_loop(list, c);
}

}  // namespace world
