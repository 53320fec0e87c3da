/*
 * Runs one frame of the game world: timers count down, room objects move, each character that is
 * on takes its step, and exact followers are then copied onto their leaders. A character's path
 * depends on `walking`: 0 stands or animates, 1 to 999 is a move list slot being walked, and 1000
 * or more is a turn with the slot kept underneath. `wait` holds back the next picture, and a
 * negative `idle_left` marks a running idle animation. Walking steps can end in a bump, a turn or
 * a stop, and what a character did decides whether its following and idle countdown go on.
 */
#include "world/characters_update.h"

#include <allegro.h>

#include <cstdlib>

#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/game_records.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "platform/random.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "world/areas.h"
#include "world/character_commands.h"
#include "world/move_list.h"
#include "world/objects.h"
#include "world/room.h"
#include "world/speech_animation.h"
#include "world/walking.h"

namespace world {

// Raised when a walk ends and cleared at the end of the update, so idle countdowns handled in
// between tick at once instead of waiting for their 40-frame beat.
int any_character_stopped = 0;

namespace {

// The turning ring, clockwise on the screen: down, down-left, left, up-left,
// up, up-right, right, down-right.
constexpr int kRing[8] = {0, 6, 1, 7, 3, 5, 2, 4};
constexpr int kFrameSoundPriority = 2;

bool debug_mode() { return script::play_state.debug_mode != 0; }
// Zero while no characters are loaded, so loops and index checks built on it never touch a null
// array.
int character_count() { return script::characters ? data::game_definition.character_count : 0; }
// The per-character arrays in the play state have a fixed size; a character past their end goes
// without a pending position, zoom or recorded drawn size.
bool has_side_slot(int n) { return n >= 0 && n < script::kPlayStateCharacterSlots; }

// Position of a loop in the ring, not its number: loop 2 gives 6. A loop outside the ring counts
// as position 0, facing down.
int loop_order_index(int loop) {
  for (int i = 0; i < 8; i++)
    if (kRing[i] == loop) return i;
  return 0;
}

// The view, loop and frame fields come from scripts and saved games: every
// lookup is bounded by the loaded views.
const data::View* view_of(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size()) return nullptr;
  return &data::views[static_cast<size_t>(view)];
}
// A null view has no loops. The frame lookups below go through this count first, so they accept a
// null view without a check of their own.
int loop_count(const data::View* v) {
  if (!v) return 0;
  return v->loop_count < 0 ? 0 : v->loop_count > data::kMaxLoops ? data::kMaxLoops : v->loop_count;
}
int frame_count(const data::View* v, int loop) {
  if (loop < 0 || loop >= loop_count(v)) return 0;
  int n = v->frame_counts[loop];
  return n < 0 ? 0 : n > data::kMaxFrames ? data::kMaxFrames : n;
}
// Null for a view, loop or frame out of range; callers test the pointer instead of the indices.
const data::ViewFrame* frame_at(const data::View* v, int loop, int frame) {
  if (frame < 0 || frame >= frame_count(v, loop)) return nullptr;
  return &v->frames[loop][frame];
}
// A frame with sprite -1 is a marker, not a picture: the animation carries on in the next loop.
bool is_run_on(const data::View* v, int loop, int frame) {
  const data::ViewFrame* f = frame_at(v, loop, frame);
  return f && f->sprite == -1;
}
// For an empty loop this asks for frame -1, which is out of range and gives false.
bool loop_ends_with_run_on(const data::View* v, int loop) { return is_run_on(v, loop, frame_count(v, loop) - 1); }
int frame_delay(const data::View* v, int loop, int frame) {
  const data::ViewFrame* f = frame_at(v, loop, frame);
  return f ? f->delay : 0;
}

// Both ends are included: 50 gives 0 to 50. The 64-bit sum keeps max + 1 from overflowing.
int random_up_to(int max) { return static_cast<int>(platform::random_next() % (static_cast<int64_t>(max) + 1)); }

// Completes a half-shown step: the character jumps to the stored end of the step and the entry is
// cleared, so that it is used once.
void put_on_pending_position(int n, data::Character& c) {
  if (!has_side_slot(n) || script::play_state.pending_x[n] == kNoPendingPosition) return;
  c.x = script::play_state.pending_x[n];
  c.y = script::play_state.pending_y[n];
  script::play_state.pending_x[n] = kNoPendingPosition;
}

// Rounds 16.16 fixed point to the nearest integer, halves upwards: 1.5 becomes 2 and -1.5 becomes
// -1.
int fixed_to_int(int32_t v) { return (v >> 16) + ((v & 0x8000) >> 15); }

// A turn in progress: one ring position per animation step.
void turning_step(data::Character& c) {
  if (c.wait >= 1) {
    c.wait--;
    return;
  }
  const data::View* v = view_of(c.view);
  const int loops = loop_count(v);
  const bool anticlockwise = c.walking >= 10000;
  // The turn passes the loops it was counted on: diagonal ones only where
  // diagonals are used (a view of all eight loops without flag 8), so that
  // a view of five to seven loops ends its turn on the loop it turned to.
  const bool diagonals = diagonal_loop_mode(c) != 1;
  int pos = loop_order_index(c.loop);
  // At most once round the ring: a view without any ring loop keeps its loop.
  for (int tries = 0; tries < 8; tries++) {
    // Seven places forward on a ring of eight is one place back, without a negative remainder.
    pos = (pos + (anticlockwise ? 7 : 1)) % 8;
    const int loop = kRing[pos];
    if (loop >= loops || (loop >= 4 && !diagonals)) continue;
    c.loop = static_cast<int16_t>(loop);
    break;
  }
  // Each step takes 1000 off. From 12003, two anticlockwise steps on slot 3, the first leaves
  // 11003 and the second 10003; the remainder below 1000 then drops the direction mark too, and
  // the walk resumes with slot 3.
  c.walking = static_cast<int16_t>(c.walking - 1000);
  if (c.walking % 10000 < 1000) c.walking = static_cast<int16_t>(c.walking % 10000);
  else c.wait = c.anim_speed;
}

// One step of an animation or of the idle animation of a standing character
// whose wait has run out. False when lip sync chose the frame (the follow and
// idle steps are then skipped).
bool animation_step(int n, data::Character& c) {
  const data::View* v = view_of(c.view);
  const int old_frame = c.frame, old_loop = c.loop;
  const bool speaking = speaking_character() == n;
  if (speaking && data::game_option(data::kOptionTextLipSync)) {
    int delay = 0;
    int frame = next_lipsync_frame(&delay);
    c.wait = delay - 1;
    // The mouth closes at the end of the text as it does without lip sync.
    if (!speech_voice_playing() && script::play_state.close_mouth_time > 0 &&
        script::play_state.text_time_left < script::play_state.close_mouth_time)
      frame = 0;
    if (frame != c.frame) play_frame_sound(c.view, c.loop, frame);
    c.frame = static_cast<int16_t>(frame);
    return false;
  }
  const bool repeat = (c.animating & 2) != 0;
  if (!(c.animating & 4)) {
    c.frame++;
  } else if (--c.frame < 0) {
    // Going backwards past frame 0 enters the previous loop if that one runs on into this. Its
    // last entry is the marker, so a loop of 5 entries is entered at frame 3.
    if (c.loop > 0 && loop_ends_with_run_on(v, c.loop - 1)) {
      c.loop--;
      c.frame = static_cast<int16_t>(frame_count(v, c.loop) >= 2 ? frame_count(v, c.loop) - 2 : 0);
    } else if (!repeat) {
      c.frame++;
      c.animating = 0;
    } else {
      // A repeating backward animation restarts at the very end of the sequence: from the last
      // frame here, the markers are followed forward until a loop ends in a real picture.
      c.frame = static_cast<int16_t>(frame_count(v, c.loop) - 1);
      while (is_run_on(v, c.loop, c.frame) && c.loop + 1 < loop_count(v)) {
        c.loop++;
        c.frame = static_cast<int16_t>(frame_count(v, c.loop) - 1);
      }
      if (c.frame < 0) c.frame = 0;
    }
  }
  // Comes after the advance so that it overrides the frame just chosen: near the end of the text
  // the mouth rests on frame 0 and the animation stops.
  if (speaking && !speech_voice_playing() && script::play_state.close_mouth_time > 0 &&
      script::play_state.text_time_left < script::play_state.close_mouth_time) {
    c.animating = 0;
    c.frame = 0;
  }
  const int frames = frame_count(v, c.loop);
  if (c.frame < frames && is_run_on(v, c.loop, c.frame)) {
    if (c.loop + 1 >= loop_count(v)) base::shutdown_with_message("!Animating character tried to overrun last loop in view");
    c.loop++;
    c.frame = 0;
  } else if (c.frame >= frames) {
    if (!repeat) {
      c.animating = 0;
      c.frame = static_cast<int16_t>(frames > 0 ? frames - 1 : 0);
      // An idle animation has come to its end. With an idle time of 0 it starts over for good;
      // otherwise the character gets its own view back and the countdown begins again.
      if (c.idle_left < 0) {
        if (c.idle_time == 0) {
          c.frame = 0;
        } else {
          release_character_view(n);
          c.idle_left = c.idle_time;
        }
      }
    } else {
      c.frame = 0;
      // Repeating goes back to the first loop of the sequence, not just to the start of the last
      // one, unless the game has turned that off.
      if (!script::play_state.no_multiloop_rewind)
        while (c.loop > 0 && loop_ends_with_run_on(v, c.loop - 1)) c.loop--;
    }
  }
  // Looked up again, because releasing the idle view above may have changed the view.
  const data::View* now = view_of(c.view);
  // The cast to unsigned keeps a negative `animating` from giving a negative delay. A value of
  // 0x0502 means repeat, with 5 frames added to the frame's own delay.
  const int extra = c.idle_left < 0 ? c.anim_speed + 5 : static_cast<uint16_t>(c.animating) >> 8;
  c.wait = frame_delay(now, c.loop, c.frame) + extra;
  if (c.frame != old_frame || c.loop != old_loop) play_frame_sound(c.view, c.loop, c.frame);
  return true;
}

// A walk in progress in the displayed room. Returns the idle state.
int walking_step(int n, data::Character& c, int idle) {
  const bool moves_on_frames = data::game_option(data::kOptionMoveOnAnimationFrames);
  if (c.wait < 1 || !moves_on_frames) {
    const int steps = movement_steps_this_frame(n);
    // A character shown halfway must stand at its true position before it steps again, or the path
    // would drift. On a zero step the position is left alone, since movement_steps_this_frame has
    // dealt with it.
    if (steps != 0) put_on_pending_position(n, c);
    const int old_x = c.x, old_y = c.y;
    for (int i = 0; i < std::abs(steps); i++) {
      if (character_move_step(n)) break;
      // A step may end the walk or begin a turn; a second step in the same frame would then use a
      // value that is no longer a slot.
      if (c.walking == 0 || c.walking >= 1000) break;
    }
    // A negative count means one full step shown in two parts. From x 100 to 106 the character
    // appears at 103 and 106 is kept as pending.
    if (steps < 0 && has_side_slot(n)) {
      script::play_state.pending_x[n] = static_cast<int16_t>(c.x);
      script::play_state.pending_y[n] = static_cast<int16_t>(c.y);
      c.x = old_x + (c.x - old_x) / 2;
      c.y = old_y + (c.y - old_y) / 2;
    } else if (steps > 0 && has_side_slot(n)) {
      script::play_state.pending_x[n] = kNoPendingPosition;
    }
    if (!moves_on_frames) c.walk_counter++;
  }
  const data::View* v = view_of(c.view);
  const int frames = frame_count(v, c.loop);
  // Frame 0 is the standing picture, so the walking cycle wraps to frame 1.
  if (c.frame >= frames) c.frame = 1;
  // The walk ended in the steps above. stop_moving also puts a half-shown last step onto its real
  // end point.
  if (c.walking < 1) {
    any_character_stopped = 1;
    idle = 1;
    c.wait = 0;
    stop_moving(n);
    play_frame_sound(c.view, c.loop, 0);
  } else if (c.wait < 1) {
    if (moves_on_frames) c.walk_counter++;
    // The wait after a bump is over, so this character can block others again.
    c.flags &= ~data::kCharacterBumpWait;
    c.frame++;
    if (c.frame >= frames || is_run_on(v, c.loop, c.frame)) c.frame = 1;
    c.wait = c.anim_speed + frame_delay(v, c.loop, c.frame);
    play_frame_sound(c.view, c.loop, c.frame);
  } else {
    c.wait--;
  }
  return idle;
}

// The last walk to its leader that a follower could not start: where both
// stood, in which room and on which frame.
struct FailedFollow {
  bool set = false;
  int x = 0, y = 0, leader_x = 0, leader_y = 0, room = 0, frame = 0;
};
FailedFollow failed_follows[script::kPlayStateCharacterSlots];
constexpr int kFollowRetryFrames = 40;

// True while a new search would repeat the failed one: same places, same room, and fewer than 40
// frames ago. A loop counter that has gone back gives a negative age, which counts as expired.
bool follow_failed_recently(int n, const data::Character& c, const data::Character& leader) {
  if (!has_side_slot(n)) return false;
  const FailedFollow& f = failed_follows[n];
  if (!f.set || f.x != c.x || f.y != c.y || f.leader_x != leader.x || f.leader_y != leader.y || f.room != c.room)
    return false;
  const int age = room_host().loop_counter() - f.frame;
  return age >= 0 && age < kFollowRetryFrames;
}

// Call right after walk_character: a `walking` still at 0 means that no walk began, and the
// attempt is recorded. A walk that did start clears the record.
void note_follow_walk(int n, const data::Character& c, const data::Character& leader) {
  if (!has_side_slot(n)) return;
  FailedFollow& f = failed_follows[n];
  if (c.walking != 0) {
    f.set = false;
    return;
  }
  f = FailedFollow{true, c.x, c.y, leader.x, leader.y, c.room, room_host().loop_counter()};
}

void place_following(int n, data::Character& c, int& idle) {
  data::Character& leader = script::characters[c.following];
  // A negative room number is a delay: -5 takes five calls to reach 0, and the follower then
  // appears at the entry point in the leader's room.
  if (c.room < 0) {
    if (++c.room == 0) {
      c.room = leader.room;
      c.x = script::play_state.entry_x;
      c.y = script::play_state.entry_y;
    }
    return;
  }
  // Low byte eagerness, high byte distance: 0x0A61 is distance 10 and eagerness 97.
  const int eagerness = static_cast<uint16_t>(c.follow_info) & 0xFF;
  const int distance = static_cast<uint16_t>(c.follow_info) >> 8;
  // A higher eagerness makes the follower act less often: at 97 only draws of 97 to 100 pass, 4 in
  // 101, while at 0 it acts on each call.
  if (random_up_to(100) < eagerness) return;
  if (c.room == leader.room) {
    if (std::abs(leader.x - c.x) > distance + 30 || std::abs(leader.y - c.y) > distance + 30 || eagerness == 0) {
      const int r1 = random_up_to(50) - 25;
      const int r2 = random_up_to(50) - 25;
      // The distance is added on the side the random offset points to, so the goal is not on top
      // of the leader. With distance 10 and the leader at x 100, an offset of -5 gives 85.
      const int x = leader.x + r1 + (r1 < 0 ? -distance : distance);
      const int y = leader.y + r2;
      // Characters walk only in the displayed room. A follower that found
      // no way to its leader does not search again while neither of them
      // has moved, for a while: an eager follower would otherwise search on
      // every frame.
      if (c.room == displayed_room && !follow_failed_recently(n, c, leader)) {
        walk_character(n, x, y, false);
        note_follow_walk(n, c, leader);
      }
      // Set even when no walk began, so a follower left too far behind does not drift into its
      // idle animation.
      idle = 0;
    }
    return;
  }
  c.prev_room = c.room;
  c.room = leader.room;
  const data::RoomDefinition& room = data::current_room;
  const int ex = script::play_state.entry_x, ey = script::play_state.entry_y;
  // An entry point within 8 of an edge means the leader came in from there. The follower starts
  // beyond that edge and walks in: in a room 320 wide, entry x 315 starts it at 328. The top edge
  // starts just inside instead.
  if (ex > room.width - 8) {
    c.x = room.width + 8, c.y = ey;
  } else if (ex < 8) {
    c.x = -8, c.y = ey;
  } else if (ey > room.height - 8) {
    c.x = ex, c.y = room.height + 8;
  } else if (ey < room.top + 8) {
    c.x = ex, c.y = room.top + 1;
  } else {
    // The entry point is away from the edges, so there is nowhere to walk in from; the follower
    // waits out the delay as a negative room number.
    c.room = -script::play_state.follower_reappear_delay;
    return;
  }
  if (c.room == displayed_room) walk_character(n, ex, ey, true);
  idle = 0;
}

// Counts down to the idle animation and starts it on reaching -1. Activity or a locked view resets
// the count; a running idle animation is left alone by the first test, before its own view lock
// could matter.
void idle_countdown(int n, data::Character& c, int idle) {
  if (c.room != displayed_room || c.idle_view <= 0 || c.idle_left < 0) return;
  if (idle == 0 || (c.flags & data::kCharacterViewLocked)) {
    c.idle_left = c.idle_time;
    return;
  }
  if (room_host().loop_counter() % 40 != 0 && !any_character_stopped) return;
  if (--c.idle_left != -1) return;
  if (debug_mode()) base::debug_message("%.20s: Now idle (view %d)", c.script_name, c.idle_view + 1);
  const int previous_loop = c.loop;
  set_character_view(n, c.idle_view + 1);
  c.idle_left = -2;
  const data::View* v = view_of(c.view);
  int loops = loop_count(v);
  // Loops 4 to 7 are left out unless they hold usable walking diagonals.
  if (loops > 4 && diagonal_loop_mode(c) != 0) loops = 4;
  int loop = previous_loop;
  if (c.idle_time < 1 || previous_loop < loops) {
    if (loop >= loops || loop < 0) loop = 0;
  } else if (loops <= 0) {
    loop = 0;
  } else {
    // The old direction does not exist in the idle view, so a random loop is drawn, but not one
    // that merely continues the loop before it. Loop 0 is accepted at once, so the search can end.
    do {
      loop = static_cast<int>(platform::random_next() % loops);
    } while (loop != 0 && loop_ends_with_run_on(v, loop - 1));
  }
  animate_character(n, loop, c.anim_speed + 5, c.idle_time == 0 ? 1 : 0, true, 0);
  // Clears the repeat bit and speed just set: animation_step recognises idling by `idle_left` and
  // handles its end in the branch for animations that do not repeat.
  c.animating = 0;
}

// One character that is on (step 4 of the update).
void update_character(int n, data::Character& c, int* exact_followers, int& exact_count) {
  int idle = 0;
  if (c.walking >= 1000) {
    turning_step(c);
    return;
  }
  const data::View* v = view_of(c.view);
  // The view may have changed since the last frame, and the new one may have fewer loops.
  if (v && (c.loop >= loop_count(v) || c.loop < 0)) c.loop = 0;
  bool follow_and_idle = true;
  if (c.room != displayed_room) {
    idle = 1;
  } else if (c.walking == 0) {
    if (c.animating == 0 && c.idle_left >= 0) {
      idle = 1;
    } else {
      if (c.idle_left < 0) idle = 1;
      if (c.wait < 1) follow_and_idle = animation_step(n, c);
      else c.wait--;
    }
  } else if (c.walking > 0 && c.walking < 1000) {
    idle = walking_step(n, c, idle);
  }
  if (!follow_and_idle) return;
  if (c.following >= 0 && c.following < character_count()) {
    if (c.follow_info == kExactFollower) {
      // Exact followers are only collected here. Copying waits until all characters have moved, or
      // a follower handled before its leader would be one frame behind.
      if (exact_count >= kMaxExactFollowers) base::shutdown_with_message("too many sheep");
      exact_followers[exact_count++] = n;
    } else if (idle == 1 && data::current_room.options[data::kRoomOptionPlayerHidden] == 0) {
      place_following(n, c, idle);
    }
  }
  idle_countdown(n, c, idle);
}

}  // namespace

int character_effective_y(const data::Character& c) { return c.y - c.z; }

namespace {
int frame_sprite_size(int n, bool width) {
  const data::Character& c = script::characters[n];
  const data::ViewFrame* f = frame_at(view_of(c.view), c.loop, c.frame);
  if (!f || f->sprite < 0 || f->sprite >= gfx::kMaxSprites) return 0;
  return width ? gfx::sprite_width[f->sprite] : gfx::sprite_height[f->sprite];
}
}  // namespace

// The size recorded in the play state comes first; a record of 0 falls back to the size of the
// current sprite, and a missing sprite to 0. The height works the same way.
int character_drawn_width(int n) {
  if (has_side_slot(n) && script::play_state.char_drawn_width[n] > 0) return script::play_state.char_drawn_width[n];
  return frame_sprite_size(n, true);
}

int character_drawn_height(int n) {
  if (has_side_slot(n) && script::play_state.char_drawn_height[n] > 0) return script::play_state.char_drawn_height[n];
  return frame_sprite_size(n, false);
}

// Area number at the character's feet, 0 for none. On a 0 it also tries two pixels right, left,
// down and up, in that order, so a character standing right on an edge still has an area.
int walkable_area_under_character(const data::Character& c) {
  BITMAP* m = data::current_room.walkable_mask;
  if (!m) return 0;
  int x = c.x, y = c.y;
  if (x >= m->w) x = m->w - 1;
  else if (x < 0) x = 0;
  else if (y >= m->h) y = m->h - 1;
  else if (y < 0) y = 1;
  // Only one axis is moved inside: the other may still lie outside.
  auto at = [m](int px, int py) { return px < 0 || py < 0 || px >= m->w || py >= m->h ? 0 : int{m->line[py][px]}; };
  int r = at(x, y);
  if (r == 0) {
    if (r < 1) r = at(x + 2, y);
    if (r < 1) r = at(x - 2, y);
    if (r < 1) r = at(x, y + 2);
    if (r < 1) r = at(x, y - 2);
  }
  return r < 0 ? 0 : r;
}

// 0: diagonals for walking and turning. 1: none. 2: all eight loops exist but loop 4 has fewer
// than two frames, so diagonals appear in turns but not in walks.
int diagonal_loop_mode(const data::Character& c) {
  const data::View* v = view_of(c.view);
  if (loop_count(v) < 8 || (c.flags & data::kCharacterNoDiagonal)) return 1;
  if (frame_count(v, 4) < 2) return 2;
  return 0;
}

bool view_has_vertical_loops(const data::Character& c) {
  const data::View* v = view_of(c.view);
  return frame_count(v, 0) > 0 && frame_count(v, 3) > 0;
}

// Chooses the loop from the direction of the current stage. The larger axis decides, and a
// diagonal is taken when the smaller one exceeds half of it: (4, -3) gives loop 5, up-right, but
// (4, 2) stays with loop 2, right.
int choose_direction_loop(const MoveList& list, data::Character& c) {
  const int stage = list.onstage < 0 ? 0 : list.onstage >= kMaxMovePoints ? kMaxMovePoints - 1 : list.onstage;
  const int dx = fixed_to_int(list.xpermove[stage]), dy = fixed_to_int(list.ypermove[stage]);
  const int mode = diagonal_loop_mode(c);
  const bool diagonals = mode == 0;
  int loop;
  if (!(view_has_vertical_loops(c) && std::abs(dx) < std::abs(dy))) {
    const bool diagonal = diagonals && std::abs(dy) > std::abs(dx) / 2;
    if (dx > 0) loop = diagonal ? (dy < 0 ? 5 : 4) : 2;
    else loop = diagonal ? (dy < 0 ? 7 : 6) : 1;
  } else {
    const bool diagonal = diagonals && std::abs(dx) > std::abs(dy) / 2;
    if (dy < 0) loop = diagonal ? (dx < 0 ? 7 : 5) : 3;
    else loop = diagonal ? (dx < 0 ? 6 : 4) : 0;
  }
  // Either shows the new loop at once or leaves `c.loop` alone and stores a turn, which
  // turning_step plays before the walk goes on.
  if (!data::game_option(data::kOptionGradualTurning) || (c.flags & data::kCharacterTurnsAtOnce) ||
      (c.loop >= 4 && (c.flags & data::kCharacterNoDiagonal)))
    c.loop = static_cast<int16_t>(loop);
  else
    turn_character_gradually(c, loop, mode);
  return loop;
}

// Adds the turn to `walking` the shorter way round; half a turn goes clockwise. From loop 0 to
// loop 2 is two places back on the ring: 12000 is added with diagonals, 11000 without, as the
// diagonal is not counted.
void turn_character_gradually(data::Character& c, int target_loop, int diagonal_mode) {
  const int a = loop_order_index(c.loop), b = loop_order_index(target_loop);
  const bool anticlockwise = (a < b && b - a > 4) || (b < a && a - b < 4);
  int walking = c.walking % 1000;
  if (diagonal_mode == 2) diagonal_mode = 0;
  const int loops = loop_count(view_of(c.view));
  int steps = 0;
  for (int p = a; p != b;) {
    p = (p + (anticlockwise ? 7 : 1)) % 8;
    const int loop = kRing[p];
    if (loop < loops && (loop < 4 || diagonal_mode == 0)) steps++;
  }
  // Without a step to show there is no turn (and no direction to keep).
  if (steps > 0) walking += (anticlockwise ? 10000 : 0) + 1000 * steps;
  c.walking = static_cast<int16_t>(walking);
}

// Spreads scaled walking speed over a cycle of up to four counts: zoom 170 gives 1, 2, 2, 2 steps,
// or 175 percent, and zoom 60 gives 0, 1, 1, 1. Below 60, -1 asks for a step shown in halves,
// whose second half is placed here on a later count.
int movement_steps_this_frame(int n) {
  data::Character& c = script::characters[n];
  const int zoom = has_side_slot(n) ? script::play_state.char_zoom[n] : 100;
  if (zoom == 100 || !(c.flags & data::kCharacterScaleMoveSpeed)) return 1;
  while (c.walk_counter < 0) c.walk_counter = static_cast<int16_t>(c.walk_counter + 12000);
  const int f = c.walk_counter;
  if (zoom >= 170) return f % 4 == 0 ? 1 : 2;
  if (zoom >= 140) return f % 2 == 1 ? 2 : 1;
  if (zoom >= 115) return f % 4 == 3 ? 2 : 1;
  if (zoom >= 80) return 1;
  if (zoom >= 60) return f % 4 == 0 ? 0 : 1;
  if (zoom >= 30) {
    if (f % 2 == 1) return -1;
    put_on_pending_position(n, c);
    return 0;
  }
  if (f % 4 == 3) return -1;
  if (f % 4 == 1) put_on_pending_position(n, c);
  return 0;
}

// Takes one step along the move list and returns true if another character stopped it.
bool character_move_step(int n) {
  data::Character& c = script::characters[n];
  const int old_x = c.x, old_y = c.y;
  int slot = c.walking;
  if (slot < 1 || slot >= kMoveListSlots) {
    // A slot number written by a script: the walk ends.
    c.walking = 0;
    return false;
  }
  int x = c.x, y = c.y;
  const int result = movelist_move(slot, x, y);
  c.x = x, c.y = y;
  // Must come before choose_direction_loop, which may add a turn to the slot number; written
  // afterwards it would wipe out the turn.
  c.walking = static_cast<int16_t>(slot);
  if (result == 2) choose_direction_loop(move_lists[slot], c);
  const int blocker = find_blocking_character(n);
  if (blocker < 0) return false;
  const data::Character& b = script::characters[blocker];
  c.wait = 30;
  // Slow walkers need longer to get out of the way: a blocker of speed 1 makes the wait 50 frames
  // instead of 30.
  if (b.walk_speed < 5) c.wait += (5 - b.walk_speed) * 5;
  c.flags |= data::kCharacterBumpWait;
  c.frame = 0;
  if (c.walking > 0 && c.walking < 1000 && move_lists[c.walking].onpart > 0) {
    // Takes the step back in both the list and the position, so that the same step is tried again
    // later.
    move_lists[c.walking].onpart--;
    c.x = old_x, c.y = old_y;
  }
  if (debug_mode()) base::debug_message("%.20s: Bumped into %.20s, waiting for them to move", c.script_name, b.script_name);
  return true;
}

int find_blocking_character(int n) {
  const data::Character& c = script::characters[n];
  if (c.flags & data::kCharacterNotSolid) return -1;
  for (int i = 0; i < character_count(); i++) {
    const data::Character& o = script::characters[i];
    if (i == n || o.on != 1 || o.room != displayed_room || (o.flags & data::kCharacterNotSolid)) continue;
    // Only a walking character blocks here, and not one that is itself waiting after a bump;
    // otherwise two that meet could wait for each other forever.
    if (o.walking == 0 || (o.flags & data::kCharacterBumpWait)) continue;
    if (inside_blocking_rectangle(i, c)) return i;
  }
  return -1;
}

// The columns the feet cover, in room coordinates: the drawn width less 4, centred on x and cut to
// the mask. A width of 24 at x 100 with multiplier 1 gives 20 columns from 90.
void character_foot_columns(int other, int* left, int* width) {
  const data::Character& b = script::characters[other];
  const int mx = gfx::resolution_multiplier_x > 0 ? gfx::resolution_multiplier_x : 1;
  int w = character_drawn_width(other) / mx - 4;
  int l = b.x - w / 2;
  if (l < 0) {
    w += l;
    l = 0;
  }
  if (route_scratch_mask && l + w > route_scratch_mask->w) w = route_scratch_mask->w - l;
  *left = l;
  *width = w;
}

// The rectangle is flat, from 2 above the feet to 3 below. A foot width of 0 or less contains no
// point, so very narrow characters do not block.
bool inside_blocking_rectangle(int other, const data::Character& c) {
  const data::Character& b = script::characters[other];
  int left = 0, w = 0;
  character_foot_columns(other, &left, &w);
  return left <= c.x && c.x < left + w && b.y - 2 <= c.y && c.y <= b.y + 3;
}

void play_frame_sound(int view, int loop, int frame) {
  const data::ViewFrame* f = frame_at(view_of(view), loop, frame);
  if (f && f->sound > 0) audio::play_sound_on_free_channel(f->sound, kFrameSoundPriority);
}

void stop_moving(int n) {
  if (n < 0 || n >= character_count()) return;
  data::Character& c = script::characters[n];
  if (script::play_state.skip_until_char_stops == n) room_host().end_skip_until_character_stops();
  // Before the walkable area check, so that it works from the true position and not from a
  // half-shown step.
  put_on_pending_position(n, c);
  if (c.walking > 0 && c.walking < 1000) {
    const bool direct = c.walking < kMoveListSlots && move_lists[c.walking].direct;
    // A direct walk may end outside the walkable areas, so its end point is left as it is.
    if (!direct && c.room == displayed_room) move_to_walkable_area(n);
    if (debug_mode()) base::debug_message("%.20s: stop moving", c.script_name);
    c.idle_left = c.idle_time;
    any_character_stopped = 1;
  }
  c.walking = 0;
  c.frame = 0;
}

void update_objects_and_characters() {
  script::PlayState& s = script::play_state;
  base::program_pointer = 20;
  if (s.frame_countdown > 0) s.frame_countdown--;
  // Timers stop at 1, which keeps one that has run down distinct from one holding 0.
  for (int i = 0; i < script::kScriptTimerCount; i++)
    if (s.script_timers[i] > 1) s.script_timers[i]--;
  update_room_objects();
  base::program_pointer = 21;
  // The view of the walkable area wins over that of the room, and both over the normal view. The
  // first two are 1-based with 0 for none, so an area view of 7 becomes view 6.
  if (data::Character* p = script::player_character; p && !(p->flags & data::kCharacterViewLocked)) {
    const int area = walkable_area_under_character(*p);
    const int area_view = area > 0 && area < data::kMaxWalkableAreas ? data::current_room.walkable_views[area] : 0;
    const int room_view = data::current_room.options[data::kRoomOptionPlayerView];
    p->view = area_view > 0 ? area_view - 1 : room_view > 0 ? room_view - 1 : p->normal_view;
  }
  base::program_pointer = 22;
  int exact_followers[kMaxExactFollowers];
  int exact_count = 0;
  for (int i = 0; i < character_count(); i++) {
    data::Character& c = script::characters[i];
    if (c.on == 1) update_character(i, c, exact_followers, exact_count);
  }
  for (int k = 0; k < exact_count; k++) {
    data::Character& c = script::characters[exact_followers[k]];
    const data::Character& leader = script::characters[c.following];
    c.x = leader.x, c.y = leader.y, c.z = leader.z;
    c.room = leader.room, c.prev_room = leader.prev_room;
    // One above or below the leader's baseline keeps the drawing order of the two fixed although
    // they share a position.
    c.baseline = static_cast<int16_t>(data::character_baseline(leader) + ((c.flags & data::kCharacterBehindLeader) ? -1 : 1));
  }
  base::program_pointer = 23;
  any_character_stopped = 0;
  update_overlay_and_text_timers();
  base::program_pointer = 24;
  update_speech_portrait();
  base::program_pointer = 25;
}

}  // namespace world
