// Room objects: their per-frame movement and animation, merging into the
// background and the start of a move. Their state is the RoomObject array of
// the displayed room's RoomState (current_room_objects); the object commands
// are in world/object_commands.h.
#pragma once

namespace data {
struct View;
}  // namespace data

namespace world {

// The loaded view `view` (0-based), null outside the loaded views; its loop
// count and the frame count of `loop`, capped at the record's tables (0 for
// a loop it lacks).
const data::View* loaded_view(int view);
int view_loop_count(const data::View* v);
int view_frame_count(const data::View* v, int loop);
// The number of views scripts may name: the game's, at most the loaded ones.
int usable_view_count();

// 0 <= n < the displayed room's object count.
bool object_index_valid(int n);

// MergeObject: draws object `object` into the current background frame for
// good (on = 2).
void merge_object(int object);

// The per-frame step of the room objects that are on: they move along their
// move lists and animate.
void update_room_objects();
// One animation step of object `object` (its wait counted down first).
void animate_object_step(int object);

// Starts a move of object `object` to (x, y) at `speed`; speed -1 puts it
// there at once. `direct` ignores the walkable areas. A point it cannot
// reach leaves it as it was.
void move_object(int object, int x, int y, int speed, bool direct);

}  // namespace world
