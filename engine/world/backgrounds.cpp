#include "world/backgrounds.h"

#include <cstring>

#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/present.h"
#include "world/room.h"

namespace world {

void show_background_frame(int frame) {
  gfx::dirty_all();
  data::RoomDefinition& r = data::current_room;
  // The frame number may come from the game state, which scripts can write.
  if (frame < 0 || frame >= r.frame_count || frame >= data::kMaxBackgroundFrames) frame = 0;
  std::memcpy(gfx::game_palette(), r.frame_palettes[frame], sizeof(PALETTE));
  if (data::game_definition.color_depth > 1) {
    room_host().restore_game_palette();
  } else if (!r.frame_palette_shared[frame] && !room_host().in_enters_screen()) {
    gfx::palette_reapply_request = 1;
  }
}

}  // namespace world
