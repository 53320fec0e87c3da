#include "world/character_commands.h"

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/game_records.h"
#include "data/room_file.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "world/characters_update.h"
#include "world/room.h"
#include "world/walking.h"

namespace world {

namespace {

// The game frame's wait for an int16 to become 0 or below.
constexpr int kWaitInt16AtMostZero = 2;

bool debug_mode() { return script::play_state.debug_mode != 0; }

bool character_valid(int n) { return script::characters && n >= 0 && n < data::game_definition.character_count; }

data::Character& character_or_fatal(int n, const char* message) {
  if (!character_valid(n)) base::shutdown_with_message(message);
  return script::characters[n];
}

const data::View* view_of(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size()) return nullptr;
  return &data::views[static_cast<size_t>(view)];
}
int loop_count(const data::View* v) { return v ? (v->loop_count > data::kMaxLoops ? data::kMaxLoops : v->loop_count) : 0; }
int frame_count(const data::View* v, int loop) {
  if (loop < 0 || loop >= loop_count(v)) return 0;
  const int n = v->frame_counts[loop];
  return n < 0 ? 0 : n > data::kMaxFrames ? data::kMaxFrames : n;
}

int view_count() {
  const int n = data::game_definition.view_count;
  const int loaded = static_cast<int>(data::views.size());
  return n < loaded ? n : loaded;
}

void end_idle_animation(int n, data::Character& c) {
  if (c.idle_left >= 0) return;
  release_character_view(n);
  c.idle_left = c.idle_time;
}

void wait_until_stopped(data::Character& c) { room_host().run_cycles_until(kWaitInt16AtMostZero, &c.walking); }

}  // namespace

void set_character_view(int n, int view) {
  data::Character& c = character_or_fatal(n, "!SetCharacterView: invalid character specified");
  if (view < 1 || view > view_count())
    base::shutdown_with_messagef("!SetCharacterView: invalid view number (You said %d, max is %d)", view,
                                 data::game_definition.view_count);
  if (debug_mode()) base::debug_message("%.20s: View locked to %d", c.script_name, view);
  end_idle_animation(n, c);
  stop_moving(n);
  c.view = view - 1;
  c.animating = 0;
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
    if ((c.flags & data::kCharacterNoDiagonal) && loops > 4) loops = 4;
    if (c.loop >= loops || c.loop < 0) c.loop = 0;
  }
  c.animating = 0;
  c.idle_left = c.idle_time;
  c.pic_x_offset = c.pic_y_offset = 0;
  any_character_stopped = 1;
}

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
  v = view_of(c.view);
  if (loop < 0 || loop >= loop_count(v)) base::shutdown_with_message("!AnimateCharacter: invalid loop number specified");
  stop_moving(n);
  c.animating = static_cast<int16_t>(1 | (repeat ? 2 : 0) | (backwards ? 4 : 0) | (speed << 8));
  c.loop = static_cast<int16_t>(loop);
  int frame = 0;
  if (backwards) {
    const int frames = frame_count(v, loop);
    frame = frames - 1;
    if (frame > 0 && v->frames[loop][frame].sprite == -1) frame--;
    if (frame < 0) frame = 0;
  }
  c.frame = static_cast<int16_t>(frame);
  const int delay = frame < frame_count(v, loop) ? v->frames[loop][frame].delay : 0;
  c.wait = speed + delay;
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
  if (to.x <= 0) return;
  walk_character(n, to.x, to.y, false);
  wait_until_stopped(c);
}

namespace {

const script::ScriptCommand kCharacterCommands[] = {
    {"MoveCharacter", script::script_command<&MoveCharacter>},
    {"MoveCharacterBlocking", script::script_command<&MoveCharacterBlocking>},
    {"MoveCharacterDirect", script::script_command<&MoveCharacterDirect>},
    {"MoveCharacterToHotspot", script::script_command<&MoveCharacterToHotspot>},
    {"StopMoving", script::script_command<&StopMoving>},
};

}  // namespace

script::ScriptCommandTable character_script_commands() { return kCharacterCommands; }

}  // namespace world
