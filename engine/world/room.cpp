/*
 * Carries the game from one room to another and keeps what each room remembers between visits.
 * NewRoom decides whether a change happens at once or is left as a request to a dialog, the event
 * queue, the inventory window or the running script. change_room then runs the leaving events,
 * leave_current_room writes the loaded record's counters, variables and script data into the
 * room's RoomState, and load_and_enter_room reads the next room and puts its saved state back. The
 * loaded record is data::current_room, while current_room_state and current_room_objects point at
 * the lasting state, so saving must come before the next load. Work outside the world code goes
 * through the RoomHost, which must be installed first.
 */
#include "world/room.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "audio/ambient.h"
#include "audio/channels.h"
#include "audio/music.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/compiled_script.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/overlays.h"
#include "gfx/raw_drawing.h"
#include "gfx/render.h"
#include "gfx/scaler.h"
#include "gfx/sprite_cache.h"
#include "gfx/transitions.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_instance.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "script/system_info.h"
#include "world/areas.h"
#include "world/characters_update.h"
#include "world/objects.h"

namespace world {

int displayed_room = kNoRoomYet;
RoomState* current_room_state = nullptr;
// Points into current_room_state->objects, so the two pointers must be changed together.
RoomObject* current_room_objects = nullptr;
// Set to kRoomEntered by each load and raised to kRoomEnteredFirstTime by first_visit, so the
// order of those two assignments matters.
int new_room_state = 0;
// The thousands choose the edge and the rest is the position along it; 0 means no edge. It is used
// by one entry and then cleared.
int new_room_edge_code = 0;
// Pixels of the walkable mask as the room file gave them, copied before rebuild_walkable_mask
// works on the loaded one.
BITMAP* walkable_mask_saved = nullptr;
BITMAP* route_scratch_mask = nullptr;

namespace {

// leave_current_room clears the play state's arrays with the room format's limits, so a difference
// between these constants would overrun an array or leave flags uncleared.
static_assert(script::kBackgroundFrameSlots == data::kMaxBackgroundFrames, "a modified flag per background frame");
static_assert(script::kWalkableAreaSwitches == data::kMaxWalkableAreas, "a switch per walkable area");

// Not owned. It is null until set_room_host is called, and H() ends the game if a room change
// comes before that.
RoomHost* host = nullptr;
std::vector<std::string>* step_trace = nullptr;

RoomHost& H() {
  if (!host) base::shutdown_with_message("room change: no room host installed");
  return *host;
}

// "name a b ..." into the step trace, when one is kept.
void trace_step(const char* name, std::initializer_list<int> values = {}) {
  if (!step_trace) return;
  std::string line = name;
  for (int v : values) line += " " + std::to_string(v);
  step_trace->push_back(std::move(line));
}

bool debug_mode() { return script::play_state.debug_mode != 0; }

void plugin_event(int code, int data) {
  trace_step("plugin", {code, data});
  base::plugin_event_hook(code, data);
}

void dispatch_room_on_event(int event, int data) {
  trace_step("on_event", {event, data});
  script::dispatch_on_event(event, data);
}

// The room change owns the instances it takes away here and frees them
// itself (later, when a run of them still waits).
void clear_room_script_instances() {
  // This only forgets the pointers. Callers that still have to free the instances must copy them
  // first, as leave_current_room does.
  script::room_script_instance = nullptr;
  script::room_script_fork = nullptr;
  script::room_fork_has_rep_exec = 0;
}

// Height in game units of the sprite that an object starts with; 0 for a
// number the sprite file lacks.
int sprite_height_in_units(int sprite) {
  // Both limits are checked because the height table is indexed directly. A sprite 60 pixels high
  // with a vertical multiplier of 2 gives 30 units.
  if (!gfx::sprite_cache.in_range(sprite) || sprite >= gfx::kMaxSprites) return 0;
  int my = gfx::resolution_multiplier_y;
  return gfx::sprite_height[sprite] / (my > 0 ? my : 1);
}

// Instances left behind by a room change while a run of them was still
// waiting below a blocking command; freed once that run has returned.
// The compiled script goes with them, so that it outlives its instances.
struct RetiredScript {
  script::ScriptInstance* instance;
  script::ScriptInstance* fork;
  std::unique_ptr<data::CompiledScript> script;
};
std::vector<RetiredScript> retired_scripts;

// A null instance counts as idle, so a room script without a fork needs no separate check.
bool instance_busy(const script::ScriptInstance* s) { return s && s->busy; }

void free_instances(script::ScriptInstance* instance, script::ScriptInstance* fork) {
  if (fork) free_script_instance(fork);
  if (instance) free_script_instance(instance);
}

// Replaces `copy` with an 8-bit bitmap the size of `from`, or with null when there is no mask. The
// pixels are not copied; a caller that needs them must blit them itself.
void recreate_mask_copy(BITMAP*& copy, BITMAP* from) {
  if (copy) destroy_bitmap(copy);
  copy = from ? create_bitmap_ex(8, from->w, from->h) : nullptr;
  if (from && !copy) base::shutdown_with_message("!load_room: not enough memory to copy the walkable areas");
}

// Destroys `old` and returns a cleared replacement that the caller owns, so the old pointer must
// be overwritten with the result.
BITMAP* blank_bitmap(BITMAP* old) {
  if (old) destroy_bitmap(old);
  BITMAP* b = create_bitmap_ex(8, 320, 200);
  if (!b) base::shutdown_with_message("!load_room: not enough memory to load room background");
  clear_bitmap(b);
  return b;
}

// A point outside the mask, or a missing mask, counts as area 0, which is not walkable. The edge
// search can therefore probe any coordinate.
int walkable_at(int x, int y) {
  BITMAP* m = data::current_room.walkable_mask;
  if (!m || x < 0 || y < 0 || x >= m->w || y >= m->h) return 0;
  return m->line[y][x];
}

// Walks along the edge from `pos` (x along a horizontal edge, y along a
// vertical one), lower candidate first, for the nearest walkable point.
void search_along_edge(int& pos, int fixed, bool horizontal, int low_limit, int high_limit) {
  auto walkable = [&](int p) { return horizontal ? walkable_at(p, fixed) > 0 : walkable_at(fixed, p) > 0; };
  if (walkable(pos)) return;
  // The two candidates move outwards one step at a time. From 50 with 48 and 52 walkable the order
  // is 49, 51, 48, so the result is 48.
  int lower = pos - 1, higher = pos + 1;
  for (;;) {
    // The limits themselves are excluded. When one side reaches its limit the other goes on alone,
    // and if both run out `pos` keeps its value although it is not walkable.
    bool can_lower = lower > low_limit, can_higher = higher < high_limit;
    if (!can_lower && !can_higher) return;
    if (can_lower && walkable(lower)) {
      pos = lower;
      return;
    }
    if (can_higher && walkable(higher)) {
      pos = higher;
      return;
    }
    if (can_lower) lower--;
    if (can_higher) higher++;
  }
}

void first_visit(RoomState& state, const data::RoomDefinition& room) {
  state.object_count = room.object_count;
  clear_room_script_data(state);
  for (int i = 0; i < room.object_count; i++) {
    const data::RoomObjectStart& start = room.objects[i];
    RoomObject& o = state.objects[i];
    // The record may hold values from before a ResetRoom. It is zeroed first, so the fields not
    // set below start at 0.
    std::memset(&o, 0, sizeof o);
    o.x = start.x;
    // The room file gives the top edge; the record holds the bottom.
    o.y = start.y + sprite_height_in_units(start.sprite);
    o.sprite = start.sprite;
    o.on = static_cast<uint8_t>(start.on);
    // No view: update_room_objects animates an object only when its view is 0 or more.
    o.view = -1;
    // Not moving: only values above 0 are taken as a move list slot.
    o.moving = -1;
    // Any negative baseline in the room file is stored as -1, so the state has a single value for
    // "none set".
    o.baseline = static_cast<int16_t>(room.object_baselines[i] >= 0 ? room.object_baselines[i] : -1);
  }
  for (int i = 0; i < 15; i++) state.walkbehind_baselines[i] = room.walkbehind_baselines[i];
  std::memset(state.reserved, 0, sizeof state.reserved);
  std::memset(state.hotspot_enabled, 1, sizeof state.hotspot_enabled);
  std::memset(state.region_enabled, 1, sizeof state.region_enabled);
  state.visited = 1;
  new_room_state = kRoomEnteredFirstTime;
}

void restore_script_data(script::ScriptInstance* instance, const RoomState& state) {
  if (!instance || state.script_data_size <= 0) return;
  // The saved bytes are a plain image of the script's global data, so they only fit a script whose
  // data has exactly the same size.
  if (state.script_data_size != instance->global_data_size)
    base::shutdown_with_message("room script data segment size has changed");
  const std::vector<uint8_t>& data = room_script_data(state);
  if (data.size() < static_cast<size_t>(state.script_data_size) ||
      !script::ScriptMemory::valid(instance->global_data, static_cast<uint32_t>(state.script_data_size)))
    base::shutdown_with_message("room script data segment size has changed");
  std::memcpy(script::script_memory().host(instance->global_data), data.data(), static_cast<size_t>(state.script_data_size));
  // The image was saved with its internal pointers turned into offsets. They must become pointers
  // again before the script runs.
  refix_data_pointers(instance);
}

}  // namespace

void set_room_host(RoomHost* h) { host = h; }
RoomHost& room_host() { return H(); }
void set_room_step_trace(std::vector<std::string>* trace) { step_trace = trace; }

void set_up_letterbox(data::RoomDefinition& room) {
  RoomHost& h = H();
  if (!h.letterbox_wanted() || !gfx::real_screen) return;
  // Noted before `screen` and the back buffer are replaced below; afterwards the comparison could
  // no longer tell which one was being drawn to.
  const bool on_display = gfx::draw_target == screen;
  const bool on_back_buffer = !on_display && gfx::draw_target == gfx::back_buffer;
  const int my = gfx::resolution_multiplier_y > 0 ? gfx::resolution_multiplier_y : 1;
  BITMAP* display = gfx::real_screen;
  // With a multiplier of 2 on a display 480 lines high, a room 240 units high fills the display.
  // One of 200 units gives 400 lines, so it gets black bars of 40 lines at the top and bottom.
  if (room.height * my >= display->h) {
    screen = display;
    gfx::screen_height = display->h;
    gfx::gfx_screen_height = 240 * my;
  } else {
    const int bar = 20 * my;
    rectfill(display, 0, 0, display->w - 1, bar - 1, 0);
    rectfill(display, 0, display->h - bar, display->w - 1, display->h - 1, 0);
    // A mode that came out no taller than the game screen has no band.
    if (gfx::letterbox_screen) screen = gfx::letterbox_screen;
    gfx::screen_height = gfx::gfx_screen_height = 200 * my;
  }
  // The back buffer must match the new screen height. The old one is destroyed only after the new
  // one exists, and the drawing target is then moved off the freed bitmap.
  if (gfx::back_buffer && gfx::back_buffer->h != gfx::screen_height) {
    BITMAP* fresh = create_bitmap_ex(bitmap_color_depth(gfx::back_buffer), gfx::screen_width, gfx::screen_height);
    if (!fresh) base::shutdown_with_messagef("Unable to create a %d x %d back buffer", gfx::screen_width, gfx::screen_height);
    clear_bitmap(fresh);
    destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = fresh;
  }
  if (on_display) gfx::draw_target = screen;
  else if (on_back_buffer) gfx::draw_target = gfx::back_buffer;
  h.screen_size_changed();
}

void apply_room_palette(data::RoomDefinition& room) {
  RGB* game = gfx::game_palette();
  const int frames = std::clamp<int>(room.frame_count, 0, data::kMaxBackgroundFrames);
  for (int i = 0; i < PAL_SIZE; i++) {
    // Each palette entry has one owner. The room's entries go into the game palette, and the
    // game's own entries overwrite those in every background frame's palette, so that switching
    // frames leaves them unchanged.
    if (data::game_definition.palette_uses[i] == kPaletteFromRoom) {
      game[i] = room.palette[i];
    } else {
      for (int f = 0; f < frames; f++) room.frame_palettes[f][i] = game[i];
    }
  }
}

void prepare_smooth_scaling_palette() {
  if (!gfx::smooth_scaling_wanted) return;
  if (script::play_state.disable_antialiasing != 0) return;
  // The scaler's 8-bit averages find their palette entries through the
  // library's RGB table, built from the palette limited to its 6-bit range.
  RGB* pal = gfx::game_palette();
  for (int i = 0; i < PAL_SIZE; i++) {
    pal[i].r = std::min<unsigned char>(pal[i].r, 63);
    pal[i].g = std::min<unsigned char>(pal[i].g, 63);
    pal[i].b = std::min<unsigned char>(pal[i].b, 63);
  }
  // Static because rgb_map keeps pointing at it after the function returns.
  static RGB_MAP table;
  create_rgb_table(&table, pal, nullptr);
  rgb_map = &table;
}

std::string room_file_name(int room) {
  // Room 0 has a file name of its own; room 12, for example, is "room12.zol".
  if (room == 0) return "intro.zol";
  char name[32];
  std::snprintf(name, sizeof name, "room%d.zol", room);
  return name;
}

void run_room_event(int event) {
  // The event runs on the loaded record, whose counters go into the room's
  // state whenever the state is written (leaving, saving).
  trace_step("room event", {event});
  script::set_interaction_target("room", 0);
  script::run_interaction_event(*data::current_room.room_interaction, event, -1, false);
}

// Copies from the loaded record to the state, the opposite way to restore_times_run on entry. It
// must run while data::current_room still holds the room that current_room_state belongs to.
void sync_room_interaction_counts() {
  if (!current_room_state) return;
  RoomState& s = *current_room_state;
  copy_interaction_counts(s.room_interaction, *data::current_room.room_interaction);
  for (int i = 0; i < data::kMaxHotspots; i++) copy_interaction_counts(s.hotspot_interactions[i], *data::current_room.hotspot_interactions[i]);
  for (int i = 0; i < data::kMaxRoomObjects; i++) copy_interaction_counts(s.object_interactions[i], *data::current_room.object_interactions[i]);
  for (int i = 0; i < data::kMaxRegions; i++) copy_interaction_counts(s.region_interactions[i], *data::current_room.region_interactions[i]);
}

void save_room_script_data() {
  if (!current_room_state) return;
  RoomState& s = *current_room_state;
  // Cleared before anything else, so a room without a script instance does not keep data from an
  // earlier save.
  clear_room_script_data(s);
  script::ScriptInstance* instance = script::room_script_instance;
  if (!instance) return;
  int32_t size = instance->global_data_size;
  if (size <= 0 || !script::ScriptMemory::valid(instance->global_data, static_cast<uint32_t>(size))) {
    // Nothing can be copied, so no positive size may be recorded: restore_script_data takes a size
    // of 0 or less as "nothing saved".
    s.script_data_size = size > 0 ? 0 : size;
    return;
  }
  // The buffer has 10 spare bytes, but the size recorded is the true one. This is why
  // restore_script_data compares the size exactly and only asks that the buffer be long enough.
  std::vector<uint8_t> data(static_cast<size_t>(size) + 10, 0);
  // The data's pointers into itself are kept as offsets, so that they stay
  // right wherever the next instance's data lands.
  unfix_data_pointers(instance);
  std::memcpy(data.data(), script::script_memory().host(instance->global_data), static_cast<size_t>(size));
  // The live data needs its pointers back at once, since a run of this instance may still be
  // waiting and will continue with it.
  refix_data_pointers(instance);
  set_room_script_data(s, std::move(data), size);
}

void release_retired_room_scripts() {
  // The index advances only past entries that stay. After an erase the next entry has moved into
  // position i and must be looked at too.
  for (size_t i = 0; i < retired_scripts.size();) {
    auto& r = retired_scripts[i];
    if (instance_busy(r.instance) || instance_busy(r.fork)) {
      i++;
      continue;
    }
    free_instances(r.instance, r.fork);
    retired_scripts.erase(retired_scripts.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

size_t retired_room_script_count() { return retired_scripts.size(); }

void leave_current_room() {
  // A negative number means that no room has been shown yet, so there is nothing to save or free.
  if (displayed_room < 0) return;
  RoomHost& h = H();
  trace_step("exit transition");
  gfx::room_exit_transition();
  if (gfx::draw_target) clear_to_color(gfx::draw_target, 0);
  if (current_room_state) {
    // The objects' state outlives the room. A slot number left here would make update_room_objects
    // resume the move from that list on the next visit.
    for (int i = 0; i < current_room_state->object_count && i < kRoomStateObjects; i++) current_room_objects[i].moving = 0;
  }
  if (!script::play_state.ambient_sounds_persist) audio::stop_ambient_sound(1);
  trace_step("abort scripts");
  script::abort_running_scripts();
  h.clear_event_queue();

  // Kept in locals because clear_room_script_instances sets the globals to null before the
  // instances are freed or retired.
  script::ScriptInstance* instance = script::room_script_instance;
  script::ScriptInstance* fork = script::room_script_fork;
  if (instance) {
    // Must come before the pointers are cleared, as it finds the instance through
    // room_script_instance.
    save_room_script_data();
    clear_room_script_instances();
    // A run of the old room's script may still wait below a blocking command
    // (a conversation or the inventory window changed the room from inside
    // it); its instance is freed only once that run has returned.
    if (instance_busy(instance) || instance_busy(fork)) {
      // The compiled script moves out of data::current_room as well; otherwise loading the next
      // room could replace it while the waiting run still needs it.
      retired_scripts.push_back({instance, fork, std::move(data::current_room.script)});
    } else {
      free_instances(instance, fork);
    }
  } else if (current_room_state) {
    clear_room_script_data(*current_room_state);
  }
  // Also frees instances retired by earlier room changes whose runs have returned by now.
  release_retired_room_scripts();

  std::memset(script::play_state.walkable_area_enabled, 1, data::kMaxWalkableAreas);
  script::play_state.bg_frame = 0;
  script::play_state.bg_frame_locked = 0;
  script::play_state.viewport_locked = 0;
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  gfx::free_raw_drawing_copy();
  for (int i = 0; i < data::kMaxBackgroundFrames; i++) script::play_state.bg_frame_modified[i] = 0;

  if (current_room_state) {
    // Only the first kRoomStateVariables values have a place in the state; entry restores the same
    // number, and further variables start again from the room file.
    size_t n = data::current_room.local_variables.size();
    for (size_t i = 0; i < n && i < kRoomStateVariables; i++)
      current_room_state->interaction_variable_values[i] = data::current_room.local_variables[i].value;
    sync_room_interaction_counts();
  }

  for (int i = 0; i < data::game_definition.character_count && script::characters; i++) {
    gfx::invalidate_character_image(i);
    if (i < script::kPlayStateCharacterSlots) script::play_state.pending_x[i] = kNoPendingPosition;
  }
  gfx::free_object_image_caches();
}

// `code` is an edge in thousands plus a position: 4075 is the top edge at x 75, and 2000 is the
// right edge at its middle. The tests run from the highest edge down, so each needs only a lower
// bound. The player ends one unit inside the edge.
void place_player_at_edge(data::Character& player, int code) {
  const data::RoomDefinition& r = data::current_room;
  int x = player.x, y = player.y;
  bool horizontal;  // along the top or bottom edge
  if (code >= 4000) {
    script::play_state.entered_edge = 3;
    y = r.top + 1;
    x = code % 1000;
    player.loop = 0;
    horizontal = true;
  } else if (code >= 3000) {
    script::play_state.entered_edge = 2;
    y = r.bottom - 1;
    x = code % 1000;
    player.loop = 3;
    horizontal = true;
  } else if (code >= 2000) {
    script::play_state.entered_edge = 1;
    x = r.right - 1;
    y = code % 1000;
    player.loop = 1;
    horizontal = false;
  } else if (code >= 1000) {
    script::play_state.entered_edge = 0;
    x = r.left + 1;
    y = code % 1000;
    player.loop = 2;
    horizontal = false;
  } else {
    return;  // codes 1 to 999 place nothing
  }
  if (horizontal) {
    // Position 0 stands for the middle of the room. Others are first brought at least 3 units
    // inside the edges, then moved to the nearest walkable point.
    if (x == 0) x = r.width / 2;
    if (x <= r.left) x = r.left + 3;
    if (x >= r.right) x = r.right - 3;
    search_along_edge(x, y, true, r.left, r.right);
  } else {
    if (y == 0) y = r.height / 2;
    if (y <= r.top) y = r.top + 3;
    if (y >= r.bottom) y = r.bottom - 3;
    search_along_edge(y, x, false, r.top, r.bottom);
  }
  player.x = x;
  player.y = y;
}

void load_and_enter_room(int room, data::Character* player) {
  RoomHost& h = H();
  h.begin_room_load();
  script::play_state.room_changes++;
  set_color_depth(8);  // the room's masks are read as 8-bit bitmaps
  // Set before the file is read, so code called during the load already sees the new number.
  displayed_room = room;

  std::string name = room_file_name(room);
  // The two bitmaps are handed to load_room as valid blank ones, and the bitmaps of the previous
  // room are freed here.
  data::current_room.walkbehind_mask = blank_bitmap(data::current_room.walkbehind_mask);
  data::current_room.frames[0] = blank_bitmap(data::current_room.frames[0]);
  base::program_pointer = 200;
  load_room(name.c_str(), data::current_room);
  // The load runs through in one call, so the sound channels are polled between its slow steps.
  audio::poll_sound_channels();
  base::program_pointer = 201;

  script::play_state.room_width = data::current_room.width;
  script::play_state.room_height = data::current_room.height;
  script::play_state.bg_frame_speed = data::current_room.frame_speed;
  script::play_state.bg_frame_delay = data::current_room.frame_speed;
  gfx::convert_room_backgrounds(data::current_room, audio::poll_sound_channels);
  audio::poll_sound_channels();
  base::program_pointer = 202;
  world::set_up_letterbox(data::current_room);
  // Must follow set_up_letterbox, which may change the screen height for this room.
  script::system_info.viewport_height = gfx::screen_height / std::max(1, gfx::resolution_multiplier_y);
  trace_step("game height", {script::system_info.viewport_height});
  h.reset_mouse_bounds();
  base::program_pointer = 203;
  new_room_state = kRoomEntered;

  // The route finder's scratch mask needs only the size; the saved mask also gets the pixels,
  // before rebuild_walkable_mask runs.
  recreate_mask_copy(route_scratch_mask, data::current_room.walkable_mask);
  recreate_mask_copy(walkable_mask_saved, data::current_room.walkable_mask);
  base::program_pointer = 204;
  if (walkable_mask_saved)
    blit(data::current_room.walkable_mask, walkable_mask_saved, 0, 0, 0, 0, walkable_mask_saved->w, walkable_mask_saved->h);
  world::rebuild_walkable_mask();
  gfx::fit_room_to_screen(data::current_room);
  // Ends the 8-bit depth set at the start, which the mask copies above still needed.
  if (gfx::display_depth > 0) set_color_depth(gfx::display_depth);

  base::program_pointer = 205;
  if (player) {
    // Reset before room_state_for chooses a record: should it return the spare one, visited is 0
    // and the room is treated as new. Without a player the spare record is left as it is.
    spare_room_state.visited = 0;
    clear_room_script_data(spare_room_state);
    std::memset(spare_room_state.hotspot_enabled, 1, sizeof spare_room_state.hotspot_enabled);
    std::memset(spare_room_state.region_enabled, 1, sizeof spare_room_state.region_enabled);
  }
  current_room_state = &room_state_for(room);
  RoomState& state = *current_room_state;
  // On a return the saved counters and variables go into the freshly loaded record. On a first
  // visit the state is filled from the record instead.
  if (state.visited > 0) {
    restore_times_run(*data::current_room.room_interaction, state.room_interaction);
    for (int i = 0; i < data::kMaxHotspots; i++) restore_times_run(*data::current_room.hotspot_interactions[i], state.hotspot_interactions[i]);
    for (int i = 0; i < data::kMaxRoomObjects; i++) restore_times_run(*data::current_room.object_interactions[i], state.object_interactions[i]);
    for (int i = 0; i < data::kMaxRegions; i++) restore_times_run(*data::current_room.region_interactions[i], state.region_interactions[i]);
    size_t n = data::current_room.local_variables.size();
    for (size_t i = 0; i < n && i < kRoomStateVariables; i++)
      data::current_room.local_variables[i].value = state.interaction_variable_values[i];
  } else {
    first_visit(state, data::current_room);
  }
  // A saved state's object count comes from a file too.
  if (state.object_count < 0 || state.object_count > kRoomStateObjects) state.object_count = 0;
  // Makes the state agree with the record in both cases, so a first visit also starts with the
  // record's counters.
  sync_room_interaction_counts();
  current_room_objects = state.objects;
  base::program_pointer = 206;

  world::apply_room_palette(data::current_room);
  base::program_pointer = 210;
  // Needs the merged palette from apply_room_palette, as the colour table is built from it.
  world::prepare_smooth_scaling_palette();
  base::program_pointer = 211;

  if (player) {
    // The player's previous room as it stood before this entry.
    const int previous = player->prev_room;
    // Only followers that are in no room (a negative number) are placed here; those already in a
    // room keep it.
    for (int i = 0; i < data::game_definition.character_count && script::characters; i++) {
      data::Character& c = script::characters[i];
      if (c.following < 0 || c.following >= data::game_definition.character_count || c.room >= 0) continue;
      data::Character& leader = script::characters[c.following];
      // player->room is still the old room here. If the player goes from 5 back to 3, a waiting
      // follower is put in 3; if the player goes on to 7, it is put in 5. The player's rooms must
      // therefore be updated after this loop.
      c.room = (&leader == player && previous == room) ? room : leader.room;
    }
    gfx::viewport_x = 0;
    gfx::viewport_y = 0;
    player->prev_room = player->room;
    player->room = room;
    player->walking = 0;
    for (int i = 0; i < data::game_definition.character_count && script::characters; i++) world::stop_moving(i);
  }

  clear_room_script_instances();
  if (!h.no_script_option() && data::current_room.holds_script) {
    script::create_room_script_instance(data::current_room.script.get());
    // Runs after the instance is created, so the saved globals replace the script's starting
    // values.
    restore_script_data(script::room_script_instance, state);
  }

  base::program_pointer = 207;
  script::play_state.entered_edge = -1;
  // Only codes above 0 are used, and the code is cleared afterwards so that the next entry does
  // not repeat it.
  if (player && new_room_edge_code > 0) place_player_at_edge(*player, new_room_edge_code);
  new_room_edge_code = 0;
  if (player) {
    script::play_state.entry_x = player->x;
    script::play_state.entry_y = player->y;
    const data::RoomDefinition& r = data::current_room;
    // Covers a player placed on or beyond an edge by coordinates, as NewRoomEx can do. The right
    // and left edges are tested first, so a corner counts as one of them. An edge set by
    // place_player_at_edge stays, since that position lies just inside.
    if (player->x >= r.right) script::play_state.entered_edge = 1;
    else if (player->x <= r.left) script::play_state.entered_edge = 0;
    else if (player->y >= r.bottom) script::play_state.entered_edge = 2;
    else if (player->y <= r.top) script::play_state.entered_edge = 3;
  }

  // With 0 or less the music is left as it was.
  if (data::current_room.options[data::kRoomOptionStartMusic] > 0) {
    trace_step("music", {data::current_room.options[data::kRoomOptionStartMusic]});
    audio::play_music(data::current_room.options[data::kRoomOptionStartMusic]);
  }
  base::program_pointer = 208;

  if (player) {
    bool hidden = data::current_room.options[data::kRoomOptionPlayerHidden] != 0;
    player->on = hidden ? 0 : 1;
    h.set_cursor_mode_enabled(0, !hidden);
    if (!(player->flags & data::kCharacterViewLocked)) {
      int view = data::current_room.options[data::kRoomOptionPlayerView];
      // The room option is 1-based: 5 selects view 4, and 0 gives the player the normal view. A
      // locked view is left alone.
      player->view = view > 0 ? view - 1 : player->normal_view;
      player->frame = 0;
    }
  }

  // The light table belongs to the room's palette: made again for each room.
  color_map = nullptr;
  world::rebuild_light_table();
  audio::update_music_volume();
  gfx::dirty_all();
  // Objects merged on an earlier visit were drawn into backgrounds that have since been read
  // afresh, so they are drawn again. This needs the object pointer and the converted backgrounds
  // from above.
  for (int i = 0; i < state.object_count; i++)
    if (current_room_objects[i].on == 2) world::merge_object(i);

  script::play_state.frame_countdown = -1;
  script::play_state.region_under_player = 0;
  h.flush_input();
  // An 8-bit game shows its palette with the transition in.
  if (data::game_definition.color_depth > 1) h.restore_game_palette();
  base::program_pointer = 220;
  audio::poll_sound_channels();
  if (debug_mode()) base::debug_message("Now in room %d", room);
  data::guis_changed = 1;
  plugin_event(base::kPluginEnterRoom, room);
}

void change_room(int room, data::Character* player) {
  H().end_skip_until_character_stops();
  // The leaving events run while the old room is still loaded, so scripts can use its objects and
  // displayed_room still names it.
  run_room_event(kRoomEventPlayerLeaves);
  dispatch_room_on_event(kOnEventLeaveRoom, displayed_room);
  plugin_event(base::kPluginLeaveRoom, displayed_room);
  // A player following a character who is not in the new room stops following.
  if (player && player->following >= 0 && player->following < data::game_definition.character_count && script::characters &&
      script::characters[player->following].room != room)
    player->following = -1;
  leave_current_room();
  load_and_enter_room(room, player);
}

void NewRoom(int room) {
  RoomHost& h = H();
  if (debug_mode()) base::debug_message("Room change requested to room %d", room);
  h.end_skip_until_character_stops();
  script::forbid_in_rep_exec_always();
  if (script::play_state.dialog_request_state != 0) {
    // 1 means that a dialog is running with no request pending. The room is stored with 100 added,
    // so room 7 becomes 107; any other value shows that a request is already waiting, and a second
    // one ends the game.
    if (script::play_state.dialog_request_state == 1) {
      script::play_state.dialog_request_state = room + 100;
      return;
    }
    base::shutdown_with_message("!NewRoom: two NewRoom/RunDialog/StopDialog requests within dialog");
  }
  // The entering of the current room is still in progress, so the change goes through the event
  // queue.
  if (h.in_enters_screen()) {
    h.queue_event(kEventNewRoom, room, -1000, 0);
    return;
  }
  if (h.inventory_window_open()) {
    h.inventory_window_new_room(room);
    return;
  }
  // With no script running, the change is complete when this returns. Inside a script it is only
  // recorded, and the statements after NewRoom still run in the old room.
  if (script::in_script_count == 0) {
    change_room(room, script::player_character);
    return;
  }
  // The running script carries the change out when it returns.
  script::ExecutingScript& level = script::request_record();
  // A negative new_room means that no change is requested at this script level.
  if (level.new_room >= 0) base::shutdown_with_message("!NewRoom: requested 2 room changes within one script");
  level.new_room = room;
}

void NewRoomEx(int room, int x, int y) {
  // An edge code left from before would make place_player_at_edge override the coordinates given
  // here.
  new_room_edge_code = 0;
  if (script::player_character) {
    // The position changes at once, even when NewRoom only records the request and the old room
    // stays on screen for a while.
    script::player_character->x = x;
    script::player_character->y = y;
  }
  NewRoom(room);
}

void ResetRoom(int room) {
  // The displayed room's record is in use, and leaving the room would write its state again.
  if (room == displayed_room) base::shutdown_with_message("!ResetRoom: cannot reset current room");
  if (room < 0 || room >= kMaxRoomStates || !room_states) base::shutdown_with_message("!ResetRoom: invalid room number");
  RoomState& s = room_states[room];
  if (s.visited) clear_room_script_data(s);
  // Enough for a reset: the next entry goes through first_visit, which refills the record from the
  // room file.
  s.visited = 0;
  if (debug_mode()) base::debug_message("Room %d reset to original state", room);
}

int HasPlayerBeenInRoom(int room) {
  // An invalid number is answered with 0 here, while HasBeenToRoom ends the game for it. The
  // displayed room itself counts as visited, since first_visit sets the flag on entry.
  if (room < 0 || room >= kMaxRoomStates || !room_states) return 0;
  return room_states[room].visited ? 1 : 0;
}

int HasBeenToRoom(int room) {
  if (room < 0 || room >= kMaxRoomStates || !room_states)
    base::shutdown_with_message("!HasBeenToRoom: invalid room number specified");
  return room_states[room].visited ? 1 : 0;
}

int SetRestartPoint() {
  H().save_game_slot(999, "restart game position");
  return 0;  // the save command gives no result
}

void CallRoomScript(int value) {
  script::forbid_in_rep_exec_always();
  if (script::in_script_count == 0) base::shutdown_with_message("!CallRoomScript: not inside a script???");
  script::play_state.room_script_call_done = 0;
  // The call is only queued on the running script's record, which is why a script must be running;
  // $on_call has not run yet when this returns.
  script::request_record().queue_script_call("$on_call", value, 0);
}

}  // namespace world
