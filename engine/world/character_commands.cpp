/*
 * Carries out the script commands for characters: their views and animation, walking and turning,
 * following, and settings such as speed and transparency. Commands on a character look it up by
 * number, end the game on a bad one, and change fields of its record. Views are numbered from 1 in
 * scripts and from 0 in the records. Locking and releasing a view both stop the walk and the
 * animation and go back to frame 0, so a loop, frame or offset has to be set after them. Blocking
 * commands start the motion, then run game frames until the record's walking or animating field
 * shows it has ended.
 */
#include "world/character_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/game_records.h"
#include "data/room_file.h"
#include "script/characters.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "script/play_state.h"
#include "world/area_commands.h"
#include "world/areas.h"
#include "world/characters_update.h"
#include "world/inventory.h"
#include "world/move_list.h"
#include "world/room.h"
#include "world/room_state.h"
#include "world/route_finder.h"
#include "world/walking.h"

namespace world {

namespace {

// The game frame's waits: an int16 to become 0 or below (walks, turns),
// an int16 to become 0 (animations).
constexpr int kWaitInt16AtMostZero = 2;
constexpr int kWaitInt16Zero = 7;

bool debug_mode() { return script::play_state.debug_mode != 0; }

bool character_valid(int n) { return script::characters && n >= 0 && n < data::game_definition.character_count; }

// The caller passes the message so that it names the script command. The reference points at the
// live record in script::characters, not at a copy.
data::Character& character_or_fatal(int n, const char* message) {
  if (!character_valid(n)) base::shutdown_with_message(message);
  return script::characters[n];
}

// Takes the zero-based number of the records. The result is null outside the loaded views, which
// the two helpers below count as having no loops and no frames, so a range check against them also
// rejects a missing view.
const data::View* view_of(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size()) return nullptr;
  return &data::views[static_cast<size_t>(view)];
}
int loop_count(const data::View* v) { return v ? (v->loop_count > data::kMaxLoops ? data::kMaxLoops : v->loop_count) : 0; }
// The stored count is held between 0 and kMaxFrames, so an index below the result stays inside the
// frame array.
int frame_count(const data::View* v, int loop) {
  if (loop < 0 || loop >= loop_count(v)) return 0;
  const int n = v->frame_counts[loop];
  return n < 0 ? 0 : n > data::kMaxFrames ? data::kMaxFrames : n;
}

// The smaller of the stated and the loaded count: a view from 1 up to this result can be used as
// views[view - 1].
int view_count() {
  const int n = data::game_definition.view_count;
  const int loaded = static_cast<int>(data::views.size());
  return n < loaded ? n : loaded;
}

// A negative idle_left means the idle animation is on show. Only then is the view released;
// releasing it regardless would also drop a lock set by SetCharacterView.
void end_idle_animation(int n, data::Character& c) {
  if (c.idle_left >= 0) return;
  release_character_view(n);
  c.idle_left = c.idle_time;
}

void wait_until_stopped(data::Character& c) { room_host().run_cycles_until(kWaitInt16AtMostZero, &c.walking); }
void wait_until_animation_ends(data::Character& c) { room_host().run_cycles_until(kWaitInt16Zero, &c.animating); }

// The width of the sprite of the character's current frame (screen pixels),
// 0 when the view, loop or frame is not there.
int current_frame_width(const data::Character& c) {
  // A missing view or loop gives a frame count of 0, so v is not used when null. The sprite number
  // needs its own check, as a frame can hold -1.
  const data::View* v = view_of(c.view);
  if (c.frame < 0 || c.frame >= frame_count(v, c.loop)) return 0;
  const int sprite = v->frames[c.loop][c.frame].sprite;
  return sprite >= 0 && sprite < gfx::kMaxSprites ? gfx::sprite_width[sprite] : 0;
}

void check_speed(int speed, const char* message) {
  if (speed < 1 || speed > 50) base::shutdown_with_message(message);
}

}  // namespace

void set_character_view(int n, int view) {
  data::Character& c = character_or_fatal(n, "!SetCharacterView: invalid character specified");
  if (view < 1 || view > view_count())
    base::shutdown_with_messagef("!SetCharacterView: invalid view number (You said %d, max is %d)", view,
                                 data::game_definition.view_count);
  if (debug_mode()) base::debug_message("%.20s: View locked to %d", c.script_name, view);
  // Has to come before the new view and the lock flag are set, because ending the idle animation
  // goes through release_character_view, which puts the normal view back and clears the flag.
  end_idle_animation(n, c);
  stop_moving(n);
  c.view = view - 1;
  c.animating = 0;
  // The loop, and with it the facing, is kept when the new view has it: loop 5 stays in a view of
  // 8 loops but becomes 0 in one of 4.
  if (c.loop >= loop_count(view_of(c.view)) || c.loop < 0) c.loop = 0;
  c.frame = 0;
  c.wait = 0;
  c.flags |= data::kCharacterViewLocked;
  c.pic_x_offset = c.pic_y_offset = 0;
}

void release_character_view(int n) {
  data::Character& c = character_or_fatal(n, "!ReleaseCahracterView: invalid character supplied");
  if (debug_mode() && (c.flags & data::kCharacterViewLocked))
    base::debug_message("%.20s: Released view back to default", c.script_name);
  c.flags &= ~data::kCharacterViewLocked;
  c.view = c.normal_view;
  c.frame = 0;
  stop_moving(n);
  if (const data::View* v = view_of(c.view)) {
    int loops = loop_count(v);
    // Loops from 4 up are the diagonals in FaceLocation, so a character barred from them that
    // comes back in loop 6 is turned to loop 0.
    if ((c.flags & data::kCharacterNoDiagonal) && loops > 4) loops = 4;
    if (c.loop >= loops || c.loop < 0) c.loop = 0;
  }
  c.animating = 0;
  c.idle_left = c.idle_time;
  c.pic_x_offset = c.pic_y_offset = 0;
  any_character_stopped = 1;
}

// Starts a loop of the character's current view. from_idle leaves a running idle animation's view
// in place; otherwise that animation is ended first. A non-zero backwards plays from the end of
// the loop.
void animate_character(int n, int loop, int speed, int repeat, bool from_idle, int backwards) {
  data::Character& c = character_or_fatal(n, "!AnimateCharacter: invalid character specified");
  const data::View* v = view_of(c.view);
  if (!v)
    base::shutdown_with_messagef(
        "!AnimateCharacter: you need to set the view number first\n(trying to animate '%.40s' using loop %d. View is "
        "currently %d).",
        c.name, loop, c.view + 1);
  if (debug_mode())
    base::debug_message("%.20s: Start anim view %d loop %d, spd %d, repeat %d", c.script_name, c.view + 1, loop, speed,
                        repeat);
  if (!from_idle) end_idle_animation(n, c);
  // Ending the idle animation may have changed c.view, so the loop has to be checked against the
  // view now in force.
  v = view_of(c.view);
  if (loop < 0 || loop >= loop_count(v)) base::shutdown_with_message("!AnimateCharacter: invalid loop number specified");
  stop_moving(n);
  // The record keeps the low 8 bits of the speed in the high byte.
  const uint32_t speed_bits = (static_cast<uint32_t>(speed) & 0xFFu) << 8;
  // Bit 0 marks a running animation, bit 1 repeat, bit 2 backwards, and the high byte holds the
  // speed. Speed 5 with repeat gives 1 + 2 + 1280 = 1283. Bit 0 keeps the field from being 0, the
  // value wait_until_animation_ends looks for.
  c.animating = static_cast<int16_t>(static_cast<uint16_t>(1u | (repeat ? 2u : 0u) | (backwards ? 4u : 0u) | speed_bits));
  c.loop = static_cast<int16_t>(loop);
  int frame = 0;
  if (backwards) {
    const int frames = frame_count(v, loop);
    frame = frames - 1;
    // A last frame with sprite -1 is skipped: of 6 frames, playback then starts at 4 and not 5. An
    // empty loop gives -1, which the next line turns into 0.
    if (frame > 0 && v->frames[loop][frame].sprite == -1) frame--;
    if (frame < 0) frame = 0;
  }
  c.frame = static_cast<int16_t>(frame);
  const int delay = frame < frame_count(v, loop) ? v->frames[loop][frame].delay : 0;
  c.wait = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, static_cast<int64_t>(speed) + delay)));
  play_frame_sound(c.view, c.loop, c.frame);
}

void StopMoving(int n) {
  character_or_fatal(n, "!StopMoving: invalid character specified");
  stop_moving(n);
}

void MoveCharacter(int n, int x, int y) {
  character_or_fatal(n, "!MoveCharacter: invalid character specified");
  walk_character(n, x, y, false);
}

void MoveCharacterDirect(int n, int x, int y) {
  character_or_fatal(n, "!MoveCharacterDirect: invalid character specified");
  walk_character(n, x, y, true);
}

// A non-zero direct picks MoveCharacterDirect. The two commands above start a walk without waiting
// for it; this one adds the wait.
void MoveCharacterBlocking(int n, int x, int y, int direct) {
  data::Character& c = character_or_fatal(n, "!MoveCharacterBlocking: invalid character");
  if (direct != 0) MoveCharacterDirect(n, x, y);
  else MoveCharacter(n, x, y);
  wait_until_stopped(c);
}

void MoveCharacterToHotspot(int n, int hotspot) {
  data::Character& c = character_or_fatal(n, "!MoveCharacterToHotspot: invalid character specified");
  if (hotspot < 0 || hotspot >= data::kMaxHotspots) base::shutdown_with_message("!MovecharacterToHotspot: invalid hotspot");
  const data::RoomPoint& to = data::current_room.hotspot_walk_to[hotspot];
  // A walk-to x of 0 or below counts as no point set, so the command returns without a walk or a
  // wait.
  if (to.x <= 0) return;
  walk_character(n, to.x, to.y, false);
  wait_until_stopped(c);
}

// ---- Views and animation.

void SetCharacterView(int n, int view) { set_character_view(n, view); }

void ReleaseCharacterView(int n) { release_character_view(n); }

void SetCharacterFrame(int n, int view, int loop, int frame) {
  // Checks the character number, so the record can be taken by index below. It must run first: it
  // goes back to frame 0, and the loop and frame are checked against the new view.
  set_character_view(n, view);
  data::Character& c = script::characters[n];
  const data::View* v = view_of(c.view);
  if (loop < 0 || loop >= loop_count(v)) base::shutdown_with_message("!SetCharacterFrame: invalid loop specified");
  if (frame < 0 || frame >= frame_count(v, loop)) base::shutdown_with_message("!SetCharacterFrame: invalid frame specified");
  c.loop = static_cast<int16_t>(loop);
  c.frame = static_cast<int16_t>(frame);
}

void SetCharacterViewEx(int n, int view, int loop, int align) {
  data::Character& c = character_or_fatal(n, "!SetCharacterView: invalid character specified");
  if (!view_of(c.view)) base::shutdown_with_message("!SetCharacterLoop: character has invalid old view number");
  // Measured before the switch, which replaces the view and the frame.
  const int w1 = current_frame_width(c);
  set_character_view(n, view);
  const data::View* v = view_of(c.view);
  if (loop < 0 || loop >= loop_count(v)) base::shutdown_with_message("!SetCharacterViewEx: invalid loop specified");
  c.loop = static_cast<int16_t>(loop);
  c.frame = 0;
  const int w2 = current_frame_width(c);
  const int x = c.x * gfx::resolution_multiplier_x;
  // Left edges of the old and new pictures, both centred on x. With x 100 and widths 40 and 60
  // they are 80 and 70: alignment 1 shifts by 10 so the left edges meet, and alignment 3 by 80 +
  // 40 - 70 - 60 = -10 so the right edges meet at 120.
  const int l1 = x - w1 / 2, l2 = x - w2 / 2;
  if (align == 1)
    c.pic_x_offset = static_cast<int16_t>(l1 - l2);
  else if (align == 2)
    c.pic_x_offset = 0;
  else if (align == 3)
    c.pic_x_offset = static_cast<int16_t>(l1 + w1 - l2 - w2);
  else
    base::shutdown_with_message("!SetCharacterViewEx: invalid alignment type specified");
  c.pic_y_offset = 0;
}

void SetCharacterViewOffset(int n, int view, int x_offset, int y_offset) {
  set_character_view(n, view);
  data::Character& c = script::characters[n];
  const int resolution = data::game_definition.resolution;
  // Offsets are turned into the pixels in use: 10 is halved to 5 when the multiplier is 1 and the
  // game's resolution setting is above 2, and becomes 20 with a multiplier of 2 and a setting of 2
  // or less. In other cases they are used as given.
  if (gfx::resolution_multiplier_x == 1 && resolution > 2) {
    x_offset /= 2;
    y_offset /= 2;
  } else if (gfx::resolution_multiplier_x > 1 && resolution <= 2) {
    x_offset *= gfx::resolution_multiplier_x;
    y_offset *= gfx::resolution_multiplier_y;
  }
  c.pic_x_offset = static_cast<int16_t>(x_offset);
  c.pic_y_offset = static_cast<int16_t>(y_offset);
}

void ChangeCharacterView(int n, int view) {
  data::Character& c = character_or_fatal(n, "!ChangeCharacterView: invalid character specified");
  if (view < 1 || view > view_count()) base::shutdown_with_message("!ChangeCharacterView: invalid view number specified");
  if (c.flags & data::kCharacterViewLocked)
    base::debug_warning("Warning: ChangeCharacterView was used while the view was fixed - call ReleaseCharView first");
  if (debug_mode()) base::debug_message("%.20s: Change view to %d", c.script_name, view);
  // Sets normal_view too, so a later release comes back to this view and not the former one.
  // Unlike set_character_view, this command neither stops a walk nor sets the lock flag.
  c.normal_view = c.view = view - 1;
  c.animating = 0;
  c.frame = 0;
  c.wait = 0;
  if (c.loop >= loop_count(view_of(c.view)) || c.loop < 0) c.loop = 0;
}

void SetCharacterSpeechView(int n, int view) {
  data::Character& c = character_or_fatal(n, "!SetCharacterSpeechView: invalid character specified");
  if (view < 1 || view > view_count()) base::shutdown_with_message("!SetCharacterSpeechView: invalid view number");
  c.speech_view = view - 1;
}

void SetCharacterBlinkView(int n, int view, int interval) {
  data::Character& c = character_or_fatal(n, "!SetCharacterBlinkView: invalid character specified");
  if (view < 2 || view > view_count()) base::shutdown_with_message("!SetCharacterBlinkView: invalid view number");
  if (interval < 0) base::shutdown_with_message("!SetCharacterBlinkView: invalid blink interval");
  c.blink_view = static_cast<int16_t>(view - 1);
  c.blink_interval = static_cast<int16_t>(interval);
}

void SetCharacterIdle(int n, int view, int delay) {
  data::Character& c = character_or_fatal(n, "!SetCharacterIdle: Invalid character specified");
  if (view == 1) base::shutdown_with_message("!SetCharacterIdle: view 1 cannot be used as an idle view, sorry.");
  if (c.idle_left < 0) release_character_view(n);
  // A view of 0 or below (any, down to INT_MIN) means none.
  c.idle_view = view <= 0 ? -1 : view - 1;
  if (view <= 0) delay = 10;
  c.idle_time = c.idle_left = static_cast<int16_t>(delay);
  c.wait = 0;
  if (debug_mode()) {
    if (c.idle_view < 0)
      base::debug_message("%.20s idle view disabled", c.script_name);
    else
      base::debug_message("Set %.20s idle view to %d (time %d)", c.script_name, view, delay);
  }
  // The new settings are already stored; a locked view only puts them off until the release, which
  // restarts the countdown from idle_time.
  if (c.flags & data::kCharacterViewLocked) {
    base::debug_warning("SetCharacterIdle called while character view locked with SetCharacterView; idle ignored");
    if (debug_mode()) base::debug_message("View locked, idle will not kick in until Released");
  }
}

void AnimateCharacter(int n, int loop, int speed, int repeat) {
  character_or_fatal(n, "!AnimateCharacter: invalid character specified");
  animate_character(n, loop, speed, repeat, false, 0);
}

void AnimateCharacterEx(int n, int loop, int speed, int repeat, int direction, int blocking) {
  data::Character& c = character_or_fatal(n, "!AnimateCharacterEx: invalid character specified");
  if (direction != 0 && direction != 1) base::shutdown_with_message("!AnimateCharacterEx: invalid direction");
  animate_character(n, loop, speed, repeat, false, direction);
  if (blocking) wait_until_animation_ends(c);
}

void SetFrameSound(int view, int loop, int frame, int sound) {
  if (view < 1 || view > view_count()) base::shutdown_with_message("!SetFrameSound: invalid view number");
  data::View& v = data::views[static_cast<size_t>(view - 1)];
  if (loop < 0 || loop >= loop_count(&v)) base::shutdown_with_message("!SetFrameSound: invalid loop number");
  if (frame < 0 || frame >= frame_count(&v, loop)) base::shutdown_with_message("!SetFrameSound: invlaid frame number");
  // The sound belongs to the view's frame, not to a character, so characters that share the view
  // share the change.
  v.frames[loop][frame].sound = sound;
}

// ---- Walking and turning.

void MoveCharacterStraight(int n, int x, int y) {
  data::Character& c = character_or_fatal(n, "!MoveCharacterStraight: invalid character specified");
  if (c.room != displayed_room) base::shutdown_with_message("!MoveCharacterStraight: specified character not in current room");
  stop_moving(n);
  // The mask has to be in place before can_see_from, which tests the straight line on it.
  set_route_mask(make_walk_mask_with_blockers(n));
  int to_x = x, to_y = y;
  // With something in the way, the target moves to the last clear point, so the direct walk stops
  // short of the obstacle.
  if (!can_see_from(c.x, c.y, x, y)) last_clear_point(to_x, to_y);
  walk_character(n, to_x, to_y, true);
}

void MoveCharacterPath(int n, int x, int y) {
  data::Character& c = character_or_fatal(n, "!MoveCharacterPath: invalid character specified");
  if (c.room != displayed_room) base::shutdown_with_message("!MoveCharacterPath: specified character not in current room");
  // The last three decimal digits of walking give the move list: 1003 and 3 both mean slot 3.
  const int slot = c.walking % 1000;
  if (c.walking <= 0 || slot <= 0 || slot >= kMoveListSlots || move_lists[slot].numstage <= 0) {
    MoveCharacterDirect(n, x, y);
    return;
  }
  MoveList& list = move_lists[slot];
  if (list.numstage >= kMaxMovePoints)
    base::shutdown_with_message("!MoveCharacterPath: move is too complex, cannot add any further paths");
  const int32_t point = move_point(x, y);
  // Written before it is counted. If it equals the last point, numstage stays put and the entry is
  // not part of the walk. With 3 points, the new one goes to index 3, stage 2 (from point 2 to
  // point 3) is worked out, and numstage becomes 4.
  list.pos[list.numstage] = point;
  if (list.pos[list.numstage - 1] != point) {
    // The new stage is walked at this character's own speed, whoever walked
    // last.
    route_speed_x = c.walk_speed;
    route_speed_y = c.walk_speed_y != 0 ? c.walk_speed_y : c.walk_speed;
    calculate_move_stage(list, list.numstage - 1);
    list.numstage++;
  }
}

void MoveCharacterToObject(int n, int object) {
  data::Character& c = character_or_fatal(n, "!MoveCharacterToObject: invalid character specified");
  if (!current_room_state || object < 0 || object >= current_room_state->object_count || object >= data::kMaxRoomObjects)
    return;
  const RoomObject& o = current_room_objects[object];
  walk_character(n, o.x + 5, o.y + 6, false);
  wait_until_stopped(c);
}

void FaceLocation(int n, int x, int y) {
  data::Character& c = character_or_fatal(n, "!FaceLocation: Invalid character specified");
  if (debug_mode()) base::debug_message("%.20s: Face location %d,%d", c.script_name, x, y);
  if (x == c.x && y == c.y) return;
  // Any two ints: the distances are taken in 64 bits.
  const int64_t dx = int64_t{x} - c.x, dy = int64_t{y} - c.y;
  const int mode = diagonal_loop_mode(c);
  const bool diagonals = mode == 0;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  int loop;
  // The larger distance picks the axis; a view without vertical loops goes by the left-right
  // branch. Loops 0 to 3 face down, left, right and up, and 4 to 7 are the diagonals, taken when
  // the smaller distance is more than half the larger. For dx 30 and dy 20, half is 15, below 20,
  // so loop 4 is chosen; for dx 50 and dy 20, half is 25 and loop 2 is chosen.
  if (!view_has_vertical_loops(c) || ady < adx) {
    if (dx > 0)
      loop = !diagonals || dx / 2 >= ady ? 2 : dy >= 0 ? 4 : 5;
    else
      loop = !diagonals || adx / 2 >= ady ? 1 : dy >= 0 ? 6 : 7;
  } else if (dy < 0) {
    loop = !diagonals || ady / 2 >= adx ? 3 : dx < 0 ? 7 : 5;
  } else {
    loop = !diagonals || ady / 2 >= adx ? 0 : dx < 0 ? 6 : 4;
  }
  // The turn is immediate when gradual turning is off, when the loop already fits, or while
  // in_enters_screen() holds. Otherwise the command blocks until the turn is finished.
  if (data::game_definition.options[data::kOptionGradualFaceLocation] == 0 || c.loop == loop || room_host().in_enters_screen()) {
    c.loop = static_cast<int16_t>(loop);
  } else {
    // The walk ends first because the turn uses the walking field too, which is also why
    // wait_until_stopped works for it.
    stop_moving(n);
    turn_character_gradually(c, loop, mode);
    wait_until_stopped(c);
  }
  c.frame = 0;
}

void FaceCharacter(int n, int other) {
  if (!character_valid(n) || !character_valid(other)) base::shutdown_with_message("!FaceCharacter: Invalid character specified");
  const data::Character& o = script::characters[other];
  if (script::characters[n].room != o.room) base::shutdown_with_message("!FaceCharacter: characters are in different rooms");
  FaceLocation(n, o.x, o.y);
}

// ---- Following, the player and settings.

void FollowCharacterEx(int n, int leader, int distance, int eagerness) {
  // A leader of -1 is let through: it means stop following.
  if (!character_valid(n) || (leader != -1 && !character_valid(leader)))
    base::shutdown_with_message("!FollowCharacter: Invalid character specified");
  data::Character& c = script::characters[n];
  if (eagerness < 0 || eagerness > 250) base::shutdown_with_message("!FollowCharacterEx: invalid eagerness: must be 0-250");
  if (n == data::game_definition.player_character && leader >= 0 && script::characters[leader].room != c.room)
    base::shutdown_with_message("!FollowCharacterEx: you cannot tell the player character to follow a character in another room");
  if (debug_mode()) {
    if (leader < 0)
      base::debug_message("%.20s: Stop following other character", c.script_name);
    else
      base::debug_message("%.20s: Start following %.20s (dist %d, eager %d)", c.script_name,
                          script::characters[leader].script_name, distance, eagerness);
  }
  if (c.follow_info == kExactFollower) c.baseline = -1;
  c.following = static_cast<int16_t>(leader);
  // The distance shares 16 bits with the eagerness: 0 to 255 of it fit.
  const int kept = distance < 0 ? 0 : distance > 255 ? 255 : distance;
  // Eagerness is the low byte and distance the high byte: 97 and 10 give 97 + 2560 = 2657, and a
  // distance of 300 is kept as 255. The 250 limit on eagerness stops it from spilling into the
  // distance.
  c.follow_info = static_cast<int16_t>(static_cast<uint16_t>(eagerness | kept << 8));
  c.flags &= ~data::kCharacterBehindLeader;
  // Compares the distance as passed, not the clamped one. An exact follower has no separate
  // distance and eagerness: the mark replaces both, and eagerness 1 sets the flag cleared above.
  if (distance == kExactFollower) {
    c.follow_info = kExactFollower;
    if (eagerness == 1) c.flags |= data::kCharacterBehindLeader;
  }
}

void FollowCharacter(int n, int leader) { FollowCharacterEx(n, leader, 10, 97); }

void SetPlayerCharacter(int n) {
  data::Character& c = character_or_fatal(n, "!SetPlayerCharacter: Invalid character specified");
  data::game_definition.player_character = n;
  script::player_character = &c;
  update_inventory();
  if (debug_mode()) base::debug_message("%.20s is new player character", c.script_name);
  // Before the first room there is nothing to compare with. Afterwards a new player in the
  // displayed room only needs the region under them updated, and one elsewhere takes the game to
  // that room.
  if (displayed_room != kNoRoomYet) {
    if (c.room == displayed_room)
      script::play_state.region_under_player = GetRegionAt(c.x, c.y);
    else
      NewRoom(c.room);
  }
  // An item that is out of range or no longer owned is dropped. The range test stands before the
  // array is indexed.
  if (c.active_inventory >= 0 &&
      (c.active_inventory >= data::kMaxInventoryItems || c.inventory[c.active_inventory] < 1))
    c.active_inventory = -1;
  const InventoryCursorHooks& cursor = inventory_cursor_hooks();
  // The use-item mode needs an item: the new player's own is made active, or, without one, the
  // cursor moves to another mode.
  if (cursor.cursor_mode() == kUseInventoryMode) {
    if (c.active_inventory >= 0)
      set_active_inventory(c.active_inventory);
    else
      cursor.next_cursor_mode();
  }
}

int GetPlayerCharacter() { return data::game_definition.player_character; }

void SetCharacterSpeed(int n, int speed) {
  data::Character& c = character_or_fatal(n, "!SetCharacterSpeed: invalid character");
  check_speed(speed, "!SetCharacterSpeed: invalid speed value");
  // The stages of a move list are worked out from the speed when they are planned, so a change now
  // would not match them.
  if (c.walking) base::shutdown_with_message("!SetCharacterSpeed: cannot change speed while walking");
  c.walk_speed = static_cast<int16_t>(speed);
  // 0 makes the vertical speed follow walk_speed, which undoes an earlier SetCharacterSpeedEx.
  c.walk_speed_y = 0;
}

void SetCharacterSpeedEx(int n, int x_speed, int y_speed) {
  data::Character& c = character_or_fatal(n, "!SetCharacterSpeedEx: invalid character");
  check_speed(x_speed, "!SetCharacterSpeedEx: invalid speed value");
  check_speed(y_speed, "!SetCharacterSpeedEx: invalid speed value");
  if (c.walking) base::shutdown_with_message("!SetCharacterSpeedEx: cannot change speed while walking");
  c.walk_speed = static_cast<int16_t>(x_speed);
  c.walk_speed_y = static_cast<int16_t>(y_speed);
}

void SetTalkingColor(int n, int colour) { character_or_fatal(n, "!SetTalkingColor: invalid character").talk_color = colour; }

void SetCharacterBaseline(int n, int baseline) {
  character_or_fatal(n, "!SetCharacterBaseline: invalid object number specified").baseline = static_cast<int16_t>(baseline);
}

void SetCharacterTransparency(int n, int amount) {
  data::Character& c = character_or_fatal(n, "!SetCharTransparent: invalid object number specified");
  if (amount < 0 || amount > 100) base::shutdown_with_message("!SetCharTransparent: transparency value must be between 0 and 100");
  // 0 and 100 are fixed ends, stored as 0 and 255. Between them the scale runs the other way, a
  // lower amount giving a higher number: 30 gives 70 * 25 / 10 = 175, and 99 gives 2.
  c.transparency = static_cast<int16_t>(amount == 0 ? 0 : amount == 100 ? 255 : (100 - amount) * 25 / 10);
}

void SetCharacterClickable(int n, int clickable) {
  data::Character& c = character_or_fatal(n, "!SetCharacterClickable: Invalid character specified");
  if (clickable == 0)
    c.flags |= data::kCharacterNotClickable;
  else
    c.flags &= ~data::kCharacterNotClickable;
}

namespace {
void set_flag(data::Character& c, int32_t flag, bool on) {
  if (on)
    c.flags |= flag;
  else
    c.flags &= ~flag;
}
}  // namespace

void SetCharacterIgnoreWalkbehinds(int n, int ignore) {
  set_flag(character_or_fatal(n, "!SetCharacterIgnoreWalkbehinds: Invalid character specified"),
           data::kCharacterIgnoresWalkBehinds, ignore != 0);
}

void SetCharacterIgnoreLight(int n, int ignore) {
  set_flag(character_or_fatal(n, "!SetCharacterIgnoreLight: Invalid character specified"), data::kCharacterNoLighting,
           ignore != 0);
}

void SetCharacterProperty(int n, int bits, int value) {
  data::Character& c = character_or_fatal(n, "!SetCharacterProperty: Invalid character specified");
  if (value != 0 && value != 1) base::shutdown_with_message("!SetCharacterProperty: parameter 3 must be 0 or 1");
  // Works on the flags directly: the given bits are cleared, then set again for 1, so several can
  // be switched in one call.
  c.flags &= ~bits;
  if (value == 1) c.flags |= bits;
}

namespace {

const script::ScriptCommand kCharacterCommands[] = {
    {"AnimateCharacter", script::script_command<&AnimateCharacter>},
    {"AnimateCharacterEx", script::script_command<&AnimateCharacterEx>},
    {"ChangeCharacterView", script::script_command<&ChangeCharacterView>},
    {"FaceCharacter", script::script_command<&FaceCharacter>},
    {"FaceLocation", script::script_command<&FaceLocation>},
    {"FollowCharacter", script::script_command<&FollowCharacter>},
    {"FollowCharacterEx", script::script_command<&FollowCharacterEx>},
    {"GetPlayerCharacter", script::script_command<&GetPlayerCharacter>},
    {"MoveCharacter", script::script_command<&MoveCharacter>},
    {"MoveCharacterBlocking", script::script_command<&MoveCharacterBlocking>},
    {"MoveCharacterDirect", script::script_command<&MoveCharacterDirect>},
    {"MoveCharacterPath", script::script_command<&MoveCharacterPath>},
    {"MoveCharacterStraight", script::script_command<&MoveCharacterStraight>},
    {"MoveCharacterToHotspot", script::script_command<&MoveCharacterToHotspot>},
    {"MoveCharacterToObject", script::script_command<&MoveCharacterToObject>},
    {"ReleaseCharacterView", script::script_command<&ReleaseCharacterView>},
    {"SetCharacterBaseline", script::script_command<&SetCharacterBaseline>},
    {"SetCharacterBlinkView", script::script_command<&SetCharacterBlinkView>},
    {"SetCharacterClickable", script::script_command<&SetCharacterClickable>},
    {"SetCharacterFrame", script::script_command<&SetCharacterFrame>},
    {"SetCharacterIdle", script::script_command<&SetCharacterIdle>},
    {"SetCharacterIgnoreLight", script::script_command<&SetCharacterIgnoreLight>},
    {"SetCharacterIgnoreWalkbehinds", script::script_command<&SetCharacterIgnoreWalkbehinds>},
    {"SetCharacterProperty", script::script_command<&SetCharacterProperty>},
    {"SetCharacterSpeechView", script::script_command<&SetCharacterSpeechView>},
    {"SetCharacterSpeed", script::script_command<&SetCharacterSpeed>},
    {"SetCharacterSpeedEx", script::script_command<&SetCharacterSpeedEx>},
    {"SetCharacterTransparency", script::script_command<&SetCharacterTransparency>},
    {"SetCharacterView", script::script_command<&SetCharacterView>},
    {"SetCharacterViewEx", script::script_command<&SetCharacterViewEx>},
    {"SetCharacterViewOffset", script::script_command<&SetCharacterViewOffset>},
    {"SetFrameSound", script::script_command<&SetFrameSound>},
    {"SetPlayerCharacter", script::script_command<&SetPlayerCharacter>},
    {"SetTalkingColor", script::script_command<&SetTalkingColor>},
    {"StopMoving", script::script_command<&StopMoving>},
};

}  // namespace

script::ScriptCommandTable character_script_commands() { return kCharacterCommands; }

}  // namespace world
