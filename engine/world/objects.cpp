#include "world/objects.h"

#include <allegro.h>

#include <algorithm>
#include <cstdint>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/game_records.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "script/play_state.h"
#include "world/characters_update.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/room_scene.h"
#include "world/walking.h"

namespace world {

namespace {

constexpr int kRunOnMarker = -1;  // a frame sprite that continues with the next loop
constexpr int kMerged = 2;

bool debug_mode() { return script::play_state.debug_mode != 0; }

// Returns 0 while no room state is set, which makes every object number invalid and the per-frame
// loop do nothing. The count is also held to the size of the record array.
int object_count() {
  if (!current_room_state || !current_room_objects) return 0;
  const int n = current_room_state->object_count;
  return n < 0 ? 0 : n > kRoomStateObjects ? kRoomStateObjects : n;
}

int frame_sprite(const data::View* v, int loop, int frame) { return v->frames[loop][frame].sprite; }

// Whether `loop` of `v` ends with a run-on marker.
bool ends_with_run_on(const data::View* v, int loop) {
  const int n = view_frame_count(v, loop);
  return n > 0 && frame_sprite(v, loop, n - 1) == kRunOnMarker;
}

// The last frame of the loop that shows a picture: the one before a closing
// run-on marker.
int last_shown_frame(const data::View* v, int loop) {
  int last = view_frame_count(v, loop) - 1;
  if (last > 0 && frame_sprite(v, loop, last) == kRunOnMarker) last--;
  return last < 0 ? 0 : last;
}

}  // namespace

const data::View* loaded_view(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size()) return nullptr;
  return &data::views[static_cast<size_t>(view)];
}

// Null counts as a view without loops, so the result of loaded_view can be passed in unchecked.
int view_loop_count(const data::View* v) {
  if (!v || v->loop_count < 0) return 0;
  return v->loop_count > data::kMaxLoops ? data::kMaxLoops : v->loop_count;
}

int view_frame_count(const data::View* v, int loop) {
  if (loop < 0 || loop >= view_loop_count(v)) return 0;
  const int n = v->frame_counts[loop];
  return n < 0 ? 0 : n > data::kMaxFrames ? data::kMaxFrames : n;
}

int usable_view_count() {
  const int n = data::game_definition.view_count;
  const int loaded = static_cast<int>(data::views.size());
  return n < loaded ? n : loaded;
}

bool object_index_valid(int n) { return n >= 0 && n < object_count(); }

void merge_object(int n) {
  if (!object_index_valid(n)) base::shutdown_with_message("!MergeObject: invalid object specified");
  RoomObject& o = current_room_objects[n];
  gfx::prepare_object_image(object_scene_sprite(n, o));
  BITMAP* image = gfx::object_images[n];
  const int frame = script::play_state.bg_frame;
  BITMAP* background = frame >= 0 && frame < data::current_room.frame_count && frame < data::kMaxBackgroundFrames
                           ? data::current_room.frames[frame]
                           : nullptr;
  if (!background) background = data::current_room.frames[0];
  if (image && background) {
    gfx::DrawTargetGuard target(background);
    if (bitmap_color_depth(background) != bitmap_color_depth(image))
      base::shutdown_with_message("!MergeObject: unable to merge object due to color depth differences");
    // The position is the script's: it is taken wide and held far enough
    // outside any background that the drawing is clipped away whole.
    auto screen = [](int64_t v) { return static_cast<int>(std::max<int64_t>(-(1 << 24), std::min<int64_t>(1 << 24, v))); };
    gfx::draw_sprite_blended(screen(static_cast<int64_t>(o.x) * gfx::resolution_multiplier_x),
                             screen(static_cast<int64_t>(o.y) * gfx::resolution_multiplier_y - image->h), image);
  }
  o.on = kMerged;
  if (debug_mode()) base::debug_message("Object %d merged into background", n);
}

void animate_object_step(int n) {
  RoomObject& o = current_room_objects[n];
  // The record comes from the room's state, which saved games restore: a
  // view or loop the game lacks ends the animation.
  const data::View* v = loaded_view(o.view);
  if (!v || view_frame_count(v, o.loop) <= 0) {
    o.cycling = 0;
    return;
  }
  // A wait of 5 is counted down over five calls, and the sixth moves to the next frame.
  if (o.wait > 0) {
    o.wait--;
    return;
  }
  int loop = o.loop, frame = o.frame;
  const int repeat = o.cycling % 10 - 1;  // 0 once, 1 for ever, 2 once and back
  if (o.cycling < 10) {
    frame++;
    if (frame >= 0 && frame < view_frame_count(v, loop) && frame_sprite(v, loop, frame) == kRunOnMarker) {
      if (loop + 1 >= view_loop_count(v)) base::shutdown_with_message("!Last loop in a view requested to move to next loop");
      loop++;
      frame = 0;
    }
    if (frame >= view_frame_count(v, loop)) {
      if (repeat == 0) {
        o.cycling = 0;
        // Played once, the animation stays on its last frame, so the step past the end is taken
        // back.
        frame--;
      } else {
        // Loops joined by run-on markers repeat as one. If loops 2 and 3 end in markers and loop 4
        // has just finished, this goes back to loop 2, provided loop 1 has no marker. With
        // no_multiloop_rewind set only the last loop starts again.
        if (!script::play_state.no_multiloop_rewind)
          while (loop > 0 && ends_with_run_on(v, loop - 1)) loop--;
        if (repeat == 2) o.cycling = 0;
        frame = 0;
      }
    }
  } else {
    frame--;
    if (frame < 0) {
      if (loop > 0 && ends_with_run_on(v, loop - 1)) {
        loop--;
        // The marker is the last entry, so the picture before it is at count - 2: with 8 entries,
        // frame 6. A loop holding only the marker gives -1, which is raised to 0 below.
        frame = view_frame_count(v, loop) - 2;
      } else if (repeat == 0) {
        o.cycling = 0;
        frame = 0;
      } else {
        frame = last_shown_frame(v, loop);
        // Played once backwards and back to where it started: it ends there,
        // as a forward one ends on frame 0.
        if (repeat == 2) o.cycling = 0;
      }
    }
  }
  // Never a frame outside the loop (a loop moved to may be shorter).
  const int frames = view_frame_count(v, loop);
  if (frame >= frames) frame = frames - 1;
  if (frame < 0) frame = 0;
  o.loop = static_cast<int16_t>(loop);
  o.frame = static_cast<int16_t>(frame);
  // An animation that has just ended returns here, so the sprite last shown stays and no sound is
  // played.
  if (o.cycling == 0 || frames <= 0) {
    if (frames <= 0) o.cycling = 0;
    return;
  }
  o.sprite = static_cast<int16_t>(frame_sprite(v, loop, frame));
  o.wait = static_cast<int16_t>(v->frames[loop][frame].delay + o.speed);
  play_frame_sound(o.view, o.loop, o.frame);
}

void update_room_objects() {
  const int count = object_count();
  for (int i = 0; i < count; i++) {
    RoomObject& o = current_room_objects[i];
    if (o.on != 1) continue;
    if (o.moving > 0) {
      // The slot is the object's own; any other value (a damaged saved game)
      // stops the move.
      if (o.moving != i + kObjectMoveListBase) {
        o.moving = 0;
      } else {
        // movelist_move sets the slot to 0 at the end of the list, and storing that back in moving
        // ends the move.
        int slot = o.moving, x = o.x, y = o.y;
        movelist_move(slot, x, y);
        o.x = x;
        o.y = y;
        o.moving = static_cast<int16_t>(slot);
      }
    }
    if (o.cycling != 0 && o.view >= 0) animate_object_step(i);
  }
}

void move_object(int n, int x, int y, int speed, bool direct) {
  if (!object_index_valid(n)) base::shutdown_with_message("!MoveObject: invalid object number");
  RoomObject& o = current_room_objects[n];
  if (speed == -1) {
    o.x = x;
    o.y = y;
    return;
  }
  if (debug_mode()) base::debug_message("Object %d start move to %d,%d", n, x, y);
  // find_route takes its step sizes from these globals, so they must be set before the call.
  route_speed_x = route_speed_y = speed;
  // The walkable mask is 8-bit, and Allegro creates bitmaps at the current colour depth. The
  // display's depth is put back before the early return, so a failed search restores it too.
  set_color_depth(8);
  const int slot = find_route(static_cast<int16_t>(o.x), static_cast<int16_t>(o.y), x, y, make_walk_mask_with_blockers(-1),
                              n + kObjectMoveListBase, direct ? 1 : 0);
  if (gfx::display_depth > 0) set_color_depth(gfx::display_depth);
  if (slot <= 0 || slot >= kMoveListSlots) return;
  o.moving = static_cast<int16_t>(slot);
  move_lists[slot].direct = direct ? 1 : 0;
}

}  // namespace world
