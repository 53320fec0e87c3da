/*
 * Lets scripts change and query the current room's objects. Most commands check the object number,
 * then read or write the RoomObject record directly; moving and merging are handed to functions
 * elsewhere. The record's view, loop, frame and sprite are set together, because the sprite is
 * copied from the chosen frame rather than looked up later. Scripts count views from 1 while the
 * record counts from 0, with -1 for no view.
 */
#include "world/object_commands.h"

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/game_records.h"
#include "script/play_state.h"
#include "world/character_commands.h"
#include "world/characters_update.h"
#include "world/objects.h"
#include "world/room.h"

namespace world {

namespace {

constexpr int kFirstCharacterObject = 100;  // AnimateObject numbers from here are characters
// The game frame's wait for an object's animation to end (or the object to
// be turned off or merged, which ends its animating too).
constexpr int kWaitObjectAnimation = 9;
// Bits of RoomObject::flags; each setter changes its own bit and keeps the other.
constexpr uint8_t kNotClickable = 1;
constexpr uint8_t kIgnoresWalkBehinds = 2;
constexpr int kRunOnMarker = -1;

bool debug_mode() { return script::play_state.debug_mode != 0; }

// Checks the number before the array is indexed. The message is the caller's, so the fatal text
// names the command that was misused.
RoomObject& object_or_fatal(int n, const char* message) {
  if (!object_index_valid(n)) base::shutdown_with_message(message);
  return current_room_objects[n];
}

}  // namespace

void SetObjectView(int n, int view) {
  RoomObject& o = object_or_fatal(n, "!SetObjectView: invalid object number specified");
  if (debug_mode()) base::debug_message("Object %d set to view %d", n, view);
  if (view < 1 || view > usable_view_count())
    base::shutdown_with_messagef("!SetObjectView: invalid view number (You said %d, max is %d)", view,
                                 data::game_definition.view_count);
  o.view = static_cast<int16_t>(view - 1);
  o.frame = 0;
  const data::View* v = loaded_view(o.view);
  // The loop is kept if the new view has it: loop 3 stays in a view of 4 loops but becomes 0 in a
  // view of 2.
  if (o.loop < 0 || o.loop >= view_loop_count(v)) o.loop = 0;
  // Ends a running animation, which belonged to the old view.
  o.cycling = 0;
  // A first loop without frames leaves the sprite as it was.
  if (view_frame_count(v, 0) > 0) o.sprite = static_cast<int16_t>(v->frames[0][0].sprite);
}

void SetObjectFrame(int n, int view, int loop, int frame) {
  RoomObject& o = object_or_fatal(n, "!SetObjectFrame: invalid object number specified");
  // The checks go from view to loop to frame because each one relies on the one before, and the
  // record is written only after they have all passed.
  if (view < 1 || view > usable_view_count()) base::shutdown_with_message("!SetObjectFrame: invalid view number used");
  const data::View* v = loaded_view(view - 1);
  if (loop < 0 || loop >= view_loop_count(v)) base::shutdown_with_message("!SetObjectFrame: invalid loop number used");
  // The record holds only frames that exist.
  if (frame < 0 || frame >= view_frame_count(v, loop)) base::shutdown_with_message("!SetObjectFrame: invalid frame number used");
  o.view = static_cast<int16_t>(view - 1);
  o.loop = static_cast<int16_t>(loop);
  o.frame = static_cast<int16_t>(frame);
  o.cycling = 0;
  o.sprite = static_cast<int16_t>(v->frames[loop][frame].sprite);
  play_frame_sound(o.view, o.loop, o.frame);
}

void SetObjectTransparency(int n, int amount) {
  RoomObject& o = object_or_fatal(n, "!SetObjectTransparent: invalid object number specified");
  if (amount < 0 || amount > 100)
    base::shutdown_with_message("!SetObjectTransparent: transparency value must be between 0 and 100");
  // The stored scale is not linear: 0 stands for no transparency and 255 for full, while values
  // between fall as the amount rises. An amount of 30 gives 70 x 25 / 10 = 175, and 99 gives 2.
  // The two ends need their own cases, as the formula would turn 0 into 250 and 100 into 0.
  o.transparency = amount == 0 ? 0 : amount == 100 ? 255 : (100 - amount) * 25 / 10;
}

void SetObjectBaseline(int n, int baseline) {
  RoomObject& o = object_or_fatal(n, "!SetObjectBaseline: invalid object number specified");
  o.baseline = static_cast<int16_t>(baseline);
}

void AnimateObjectEx(int n, int loop, int speed, int repeat, int direction, int blocking) {
  // Tested before the object check, which is meant for object numbers: 102 animates character 2.
  if (n >= kFirstCharacterObject) {
    animate_character(n - kFirstCharacterObject, loop, speed, repeat, false, 0);
    return;
  }
  RoomObject& o = object_or_fatal(n, "!AnimateObject: invalid object number specified");
  const data::View* v = loaded_view(o.view);
  // The animation plays from the object's own view, so SetObjectView or SetObjectFrame has to come
  // first; SetObjectGraphic takes the view away again.
  if (o.view < 0 || !v) base::shutdown_with_message("!AnimateObject: object has not been assigned a view");
  if (loop < 0 || loop >= view_loop_count(v)) base::shutdown_with_message("!AnimateObject: invalid loop number specified");
  if (direction != 0 && direction != 1) base::shutdown_with_message("!AnimateObjectEx: invalid direction");
  if (repeat < 0 || repeat > 2) base::shutdown_with_message("!AnimateObjectEx: invalid repeat value");
  const int frames = view_frame_count(v, loop);
  if (frames <= 0) base::shutdown_with_message("!AnimateObject: no frames in the specified view loop");
  if (debug_mode())
    base::debug_message("Obj %d start anim view %d loop %d, speed %d, repeat %d", n, o.view + 1, loop, speed, repeat);
  // Packs direction and repeat into one nonzero byte: 1 to 3 run forwards and 11 to 13 backwards.
  // The added 1 keeps forwards with repeat 0 apart from 0, which means not animating.
  o.cycling = static_cast<uint8_t>(direction * 10 + repeat + 1);
  o.loop = static_cast<int16_t>(loop);
  int frame = 0;
  if (direction == 1) {
    frame = frames - 1;
    // A backwards run starts on the last real frame: with 6 frames and the marker at index 5 it
    // starts at 4. The test for frame > 0 keeps the index from going below 0.
    if (frame > 0 && v->frames[loop][frame].sprite == kRunOnMarker) frame--;
  }
  o.frame = static_cast<int16_t>(frame);
  o.speed = static_cast<uint8_t>(speed);
  // The first frame stays for the speed plus its own delay, so speed 5 and delay 2 wait 7. Adding
  // in 64 bits keeps the sum itself from overflowing.
  o.wait = static_cast<int16_t>(static_cast<int64_t>(speed) + v->frames[loop][frame].delay);
  o.sprite = static_cast<int16_t>(v->frames[loop][frame].sprite);
  play_frame_sound(o.view, o.loop, o.frame);
  // Comes last, once the record is fully set up, because game cycles run inside this call and the
  // wait is given the record's address.
  if (blocking) room_host().run_cycles_until(kWaitObjectAnimation, &o);
}

void AnimateObject(int n, int loop, int speed, int repeat) { AnimateObjectEx(n, loop, speed, repeat, 0, 0); }

void MergeObject(int n) { merge_object(n); }

// Clears only the moving field, so the object stays at the position it has reached.
void StopObjectMoving(int n) {
  RoomObject& o = object_or_fatal(n, "!StopObjectMoving: invalid object number");
  o.moving = 0;
  if (debug_mode()) base::debug_message("Object %d stop moving", n);
}

void ObjectOff(int n) {
  RoomObject& o = object_or_fatal(n, "!ObjectOff: invalid object specified");
  // Only an object that is on can be turned off; one already off or merged keeps its state, and
  // its movement is not touched.
  if (o.on != 1) return;
  o.on = 0;
  if (debug_mode()) base::debug_message("Object %d turned off", n);
  // Without this the object would still count as moving while off, and IsObjectMoving would return
  // 1.
  StopObjectMoving(n);
}

void ObjectOn(int n) {
  RoomObject& o = object_or_fatal(n, "!ObjectOn: invalid object specified");
  if (o.on != 0) return;  // a merged object stays merged
  o.on = 1;
  if (debug_mode()) base::debug_message("Object %d turned on", n);
}

void SetObjectGraphic(int n, int sprite) {
  RoomObject& o = object_or_fatal(n, "!SetObjectGraphic: invalid object specified");
  o.sprite = static_cast<int16_t>(sprite);
  o.cycling = 0;
  o.frame = 0;
  o.loop = 0;
  // Detaches the object from its view, so the sprite stands alone and AnimateObjectEx refuses the
  // object until a view is set again.
  o.view = -1;
  if (debug_mode()) base::debug_message("Object %d graphic changed to slot %d", n, sprite);
}

int GetObjectGraphic(int n) { return object_or_fatal(n, "!GetObjectGraphic: invalid object specified").sprite; }
int GetObjectX(int n) { return object_or_fatal(n, "!GetObjectX: invalid object number").x; }
int GetObjectY(int n) { return object_or_fatal(n, "!GetObjectY: invalid object number").y; }
// A merged object has a value other than 0 or 1 in this field, so it is reported as not on.
int IsObjectOn(int n) { return object_or_fatal(n, "!IsObjectOn: invalid object number").on == 1 ? 1 : 0; }
int IsObjectAnimating(int n) { return object_or_fatal(n, "!IsObjectAnimating: invalid object number").cycling != 0 ? 1 : 0; }
int IsObjectMoving(int n) { return object_or_fatal(n, "!IsObjectMoving: invalid object number").moving > 0 ? 1 : 0; }

void SetObjectClickable(int n, int clickable) {
  RoomObject& o = object_or_fatal(n, "!SetObjectClickable: Invalid object specified");
  // The bit is stored the other way round from the argument: 0 sets it and any other value clears
  // it.
  if (clickable == 0) o.flags |= kNotClickable;
  else o.flags &= static_cast<uint8_t>(~kNotClickable);
}

void SetObjectIgnoreWalkbehinds(int n, int ignore) {
  RoomObject& o = object_or_fatal(n, "!SetObjectIgnoreWalkbehinds: Invalid object specified");
  if (ignore != 0) o.flags |= kIgnoresWalkBehinds;
  else o.flags &= static_cast<uint8_t>(~kIgnoresWalkBehinds);
}

void MoveObject(int n, int x, int y, int speed) { move_object(n, x, y, speed, false); }
void MoveObjectDirect(int n, int x, int y, int speed) { move_object(n, x, y, speed, true); }

namespace {

// Ties the names scripts call to the functions above; a command left out of this table is not
// offered by object_script_commands.
const script::ScriptCommand kObjectCommands[] = {
    {"AnimateObject", script::script_command<&AnimateObject>},
    {"AnimateObjectEx", script::script_command<&AnimateObjectEx>},
    {"GetObjectGraphic", script::script_command<&GetObjectGraphic>},
    {"GetObjectX", script::script_command<&GetObjectX>},
    {"GetObjectY", script::script_command<&GetObjectY>},
    {"IsObjectAnimating", script::script_command<&IsObjectAnimating>},
    {"IsObjectMoving", script::script_command<&IsObjectMoving>},
    {"IsObjectOn", script::script_command<&IsObjectOn>},
    {"MergeObject", script::script_command<&MergeObject>},
    {"MoveObject", script::script_command<&MoveObject>},
    {"MoveObjectDirect", script::script_command<&MoveObjectDirect>},
    {"ObjectOff", script::script_command<&ObjectOff>},
    {"ObjectOn", script::script_command<&ObjectOn>},
    {"SetObjectBaseline", script::script_command<&SetObjectBaseline>},
    {"SetObjectClickable", script::script_command<&SetObjectClickable>},
    {"SetObjectFrame", script::script_command<&SetObjectFrame>},
    {"SetObjectGraphic", script::script_command<&SetObjectGraphic>},
    {"SetObjectIgnoreWalkbehinds", script::script_command<&SetObjectIgnoreWalkbehinds>},
    {"SetObjectTransparency", script::script_command<&SetObjectTransparency>},
    {"SetObjectView", script::script_command<&SetObjectView>},
    {"StopObjectMoving", script::script_command<&StopObjectMoving>},
};

}  // namespace

script::ScriptCommandTable object_script_commands() { return kObjectCommands; }

}  // namespace world
