#include "world/room.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/render.h"
#include "data/compiled_script.h"
#include "script/script_instance.h"
#include "script/script_memory.h"
#include "script/characters.h"

int displayed_room = kNoRoomYet;
RoomState* current_room_state = nullptr;
RoomObject* current_room_objects = nullptr;
int new_room_state = 0;
int new_room_edge_code = 0;
BITMAP* walkable_mask_saved = nullptr;
BITMAP* route_scratch_mask = nullptr;

namespace {

// The fields' own storage until the game state record binds them.
struct OwnFields {
  int32_t room_width = 0, room_height = 0, bg_frame_speed = 0, bg_frame_delay = 0, bg_frame = 0, bg_frame_locked = 0;
  int32_t bg_frame_modified[kMaxBackgroundFrames] = {};
  uint8_t walkable_area_enabled[kMaxWalkableAreas] = {};
  int16_t viewport_locked = 0;
  int32_t entry_x = 0, entry_y = 0, entered_edge = 0, room_changes = 0;
  int32_t ambient_sounds_persist = 0, disable_antialiasing = 0, frame_countdown = 0, region_under_player = 0;
  int32_t room_script_call_done = 0, dialog_request_state = 0;
} own;

RoomPlayFields fields = {
    &own.room_width,      &own.room_height,        &own.bg_frame_speed,        &own.bg_frame_delay,
    &own.bg_frame,        &own.bg_frame_locked,    own.bg_frame_modified,      own.walkable_area_enabled,
    &own.viewport_locked, &own.entry_x,            &own.entry_y,               &own.entered_edge,
    &own.room_changes,    &own.ambient_sounds_persist, &own.disable_antialiasing, &own.frame_countdown,
    &own.region_under_player, &own.room_script_call_done, &own.dialog_request_state,
};

RoomHost default_host;
RoomHost* host = &default_host;

// Instances left behind by a room change while a run of them was still
// waiting below a blocking command; freed once that run has returned.
// The compiled script goes with them, so that it outlives its instances.
struct RetiredScript {
  ScriptInstance* instance;
  ScriptInstance* fork;
  std::unique_ptr<CompiledScript> script;
};
std::vector<RetiredScript> retired_scripts;

bool instance_busy(const ScriptInstance* s) { return s && s->busy; }

void free_instances(ScriptInstance* instance, ScriptInstance* fork) {
  if (fork) free_script_instance(fork);
  if (instance) free_script_instance(instance);
}

void recreate_mask_copy(BITMAP*& copy, BITMAP* from) {
  if (copy) destroy_bitmap(copy);
  copy = from ? create_bitmap_ex(8, from->w, from->h) : nullptr;
  if (from && !copy) shutdown_with_message("!load_room: not enough memory to copy the walkable areas");
}

BITMAP* blank_bitmap(BITMAP* old) {
  if (old) destroy_bitmap(old);
  BITMAP* b = create_bitmap_ex(8, 320, 200);
  if (!b) shutdown_with_message("!load_room: not enough memory to load room background");
  clear_bitmap(b);
  return b;
}

int walkable_at(int x, int y) {
  BITMAP* m = current_room.walkable_mask;
  if (!m || x < 0 || y < 0 || x >= m->w || y >= m->h) return 0;
  return m->line[y][x];
}

// Walks along the edge from `pos` (x along a horizontal edge, y along a
// vertical one), lower candidate first, for the nearest walkable point.
void search_along_edge(int& pos, int fixed, bool horizontal, int low_limit, int high_limit) {
  auto walkable = [&](int p) { return horizontal ? walkable_at(p, fixed) > 0 : walkable_at(fixed, p) > 0; };
  if (walkable(pos)) return;
  int lower = pos - 1, higher = pos + 1;
  for (;;) {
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

void first_visit(RoomState& state, const RoomDefinition& room) {
  state.object_count = room.object_count;
  clear_room_script_data(state);
  int my = host->multiplier_y();
  for (int i = 0; i < room.object_count; i++) {
    const RoomObjectStart& start = room.objects[i];
    RoomObject& o = state.objects[i];
    std::memset(&o, 0, sizeof o);
    o.x = start.x;
    // The room file gives the top edge; the record holds the bottom.
    o.y = start.y + host->sprite_height(start.sprite) / (my > 0 ? my : 1);
    o.sprite = start.sprite;
    o.on = static_cast<uint8_t>(start.on);
    o.view = -1;
    o.moving = -1;
    o.baseline = static_cast<int16_t>(room.object_baselines[i] >= 0 ? room.object_baselines[i] : -1);
  }
  for (int i = 0; i < 15; i++) state.walkbehind_baselines[i] = room.walkbehind_baselines[i];
  std::memset(state.reserved, 0, sizeof state.reserved);
  std::memset(state.hotspot_enabled, 1, sizeof state.hotspot_enabled);
  std::memset(state.region_enabled, 1, sizeof state.region_enabled);
  state.visited = 1;
  new_room_state = kRoomEnteredFirstTime;
}

void restore_script_data(ScriptInstance* instance, const RoomState& state) {
  if (!instance || state.script_data_size <= 0) return;
  if (state.script_data_size != instance->global_data_size)
    shutdown_with_message("room script data segment size has changed");
  const std::vector<uint8_t>& data = room_script_data(state);
  if (data.size() < static_cast<size_t>(state.script_data_size) ||
      !ScriptMemory::valid(instance->global_data, static_cast<uint32_t>(state.script_data_size)))
    shutdown_with_message("room script data segment size has changed");
  std::memcpy(script_memory().host(instance->global_data), data.data(), static_cast<size_t>(state.script_data_size));
  refix_data_pointers(instance);
}

}  // namespace

void bind_room_play_fields(const RoomPlayFields& f) { fields = f; }

// The renderer's image caches and walk-behind table.
void RoomHost::free_object_images() { gfx::free_object_image_caches(); }
void RoomHost::free_character_image(int character) { gfx::invalidate_character_image(character); }
void RoomHost::fit_room_to_screen(RoomDefinition& room) { gfx::fit_room_to_screen(room); }
const RoomPlayFields& room_play_fields() { return fields; }

void set_room_host(RoomHost* h) { host = h ? h : &default_host; }
RoomHost& room_host() { return *host; }

std::string room_file_name(int room) {
  if (room == 0) return "intro.zol";
  char name[32];
  std::snprintf(name, sizeof name, "room%d.zol", room);
  return name;
}

void run_room_event(int event) {
  // The event runs on the loaded record, whose counters go into the room's
  // state whenever the state is written (leaving, saving).
  host->run_interaction_event(*current_room.room_interaction, event);
}

void sync_room_interaction_counts() {
  if (!current_room_state) return;
  RoomState& s = *current_room_state;
  copy_interaction_counts(s.room_interaction, *current_room.room_interaction);
  for (int i = 0; i < kMaxHotspots; i++) copy_interaction_counts(s.hotspot_interactions[i], *current_room.hotspot_interactions[i]);
  for (int i = 0; i < kMaxRoomObjects; i++) copy_interaction_counts(s.object_interactions[i], *current_room.object_interactions[i]);
  for (int i = 0; i < kMaxRegions; i++) copy_interaction_counts(s.region_interactions[i], *current_room.region_interactions[i]);
}

void save_room_script_data() {
  if (!current_room_state) return;
  RoomState& s = *current_room_state;
  clear_room_script_data(s);
  ScriptInstance* instance = host->room_script_instance();
  if (!instance) return;
  int32_t size = instance->global_data_size;
  if (size <= 0 || !ScriptMemory::valid(instance->global_data, static_cast<uint32_t>(size))) {
    s.script_data_size = size > 0 ? 0 : size;
    return;
  }
  std::vector<uint8_t> data(static_cast<size_t>(size) + 10, 0);
  // The data's pointers into itself are kept as offsets, so that they stay
  // right wherever the next instance's data lands.
  unfix_data_pointers(instance);
  std::memcpy(data.data(), script_memory().host(instance->global_data), static_cast<size_t>(size));
  refix_data_pointers(instance);
  set_room_script_data(s, std::move(data), size);
}

void release_retired_room_scripts() {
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
  if (displayed_room < 0) return;
  host->room_exit_transition();
  host->clear_draw_target();
  if (current_room_state) {
    for (int i = 0; i < current_room_state->object_count && i < kRoomStateObjects; i++) current_room_objects[i].moving = 0;
  }
  if (!*fields.ambient_sounds_persist) host->stop_ambient_sound();
  host->abort_running_scripts();
  host->clear_event_queue();

  ScriptInstance* instance = host->room_script_instance();
  ScriptInstance* fork = host->room_script_fork();
  if (instance) {
    save_room_script_data();
    host->set_room_script_instances(nullptr, nullptr);
    // A run of the old room's script may still wait below a blocking command
    // (a conversation or the inventory window changed the room from inside
    // it); its instance is freed only once that run has returned.
    if (instance_busy(instance) || instance_busy(fork)) {
      retired_scripts.push_back({instance, fork, std::move(current_room.script)});
    } else {
      free_instances(instance, fork);
    }
  } else if (current_room_state) {
    clear_room_script_data(*current_room_state);
  }
  release_retired_room_scripts();

  std::memset(fields.walkable_area_enabled, 1, kMaxWalkableAreas);
  *fields.bg_frame = 0;
  *fields.bg_frame_locked = 0;
  *fields.viewport_locked = 0;
  host->remove_all_overlays();
  host->free_raw_drawing_copy();
  for (int i = 0; i < kMaxBackgroundFrames; i++) fields.bg_frame_modified[i] = 0;

  if (current_room_state) {
    size_t n = current_room.local_variables.size();
    for (size_t i = 0; i < n && i < kRoomStateVariables; i++)
      current_room_state->interaction_variable_values[i] = current_room.local_variables[i].value;
    sync_room_interaction_counts();
  }

  for (int i = 0; i < game_definition.character_count && characters; i++) {
    host->free_character_image(i);
    host->set_pending_position_none(i);
  }
  host->free_object_images();
}

void place_player_at_edge(Character& player, int code) {
  const RoomDefinition& r = current_room;
  int x = player.x, y = player.y;
  bool horizontal;  // along the top or bottom edge
  if (code >= 4000) {
    *fields.entered_edge = 3;
    y = r.top + 1;
    x = code % 1000;
    player.loop = 0;
    horizontal = true;
  } else if (code >= 3000) {
    *fields.entered_edge = 2;
    y = r.bottom - 1;
    x = code % 1000;
    player.loop = 3;
    horizontal = true;
  } else if (code >= 2000) {
    *fields.entered_edge = 1;
    x = r.right - 1;
    y = code % 1000;
    player.loop = 1;
    horizontal = false;
  } else if (code >= 1000) {
    *fields.entered_edge = 0;
    x = r.left + 1;
    y = code % 1000;
    player.loop = 2;
    horizontal = false;
  } else {
    return;  // codes 1 to 999 place nothing
  }
  if (horizontal) {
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

void load_and_enter_room(int room, Character* player) {
  RoomHost& h = *host;
  h.begin_room_load();
  ++*fields.room_changes;
  set_color_depth(8);  // the room's masks are read as 8-bit bitmaps
  displayed_room = room;

  std::string name = room_file_name(room);
  current_room.walkbehind_mask = blank_bitmap(current_room.walkbehind_mask);
  current_room.frames[0] = blank_bitmap(current_room.frames[0]);
  program_pointer = 200;
  load_room(name.c_str(), current_room);
  room_load_poll_sound();
  program_pointer = 201;

  *fields.room_width = current_room.width;
  *fields.room_height = current_room.height;
  *fields.bg_frame_speed = current_room.frame_speed;
  *fields.bg_frame_delay = current_room.frame_speed;
  h.convert_background_frames(current_room);
  room_load_poll_sound();
  program_pointer = 202;
  h.set_up_letterbox(current_room);
  h.reset_mouse_bounds();
  program_pointer = 203;
  new_room_state = kRoomEntered;

  recreate_mask_copy(route_scratch_mask, current_room.walkable_mask);
  recreate_mask_copy(walkable_mask_saved, current_room.walkable_mask);
  program_pointer = 204;
  if (walkable_mask_saved)
    blit(current_room.walkable_mask, walkable_mask_saved, 0, 0, 0, 0, walkable_mask_saved->w, walkable_mask_saved->h);
  h.rebuild_walkable_mask();
  h.fit_room_to_screen(current_room);
  h.set_display_color_depth();

  program_pointer = 205;
  if (player) {
    spare_room_state.visited = 0;
    clear_room_script_data(spare_room_state);
    std::memset(spare_room_state.hotspot_enabled, 1, sizeof spare_room_state.hotspot_enabled);
    std::memset(spare_room_state.region_enabled, 1, sizeof spare_room_state.region_enabled);
  }
  current_room_state = &room_state_for(room);
  RoomState& state = *current_room_state;
  if (state.visited > 0) {
    restore_times_run(*current_room.room_interaction, state.room_interaction);
    for (int i = 0; i < kMaxHotspots; i++) restore_times_run(*current_room.hotspot_interactions[i], state.hotspot_interactions[i]);
    for (int i = 0; i < kMaxRoomObjects; i++) restore_times_run(*current_room.object_interactions[i], state.object_interactions[i]);
    for (int i = 0; i < kMaxRegions; i++) restore_times_run(*current_room.region_interactions[i], state.region_interactions[i]);
    size_t n = current_room.local_variables.size();
    for (size_t i = 0; i < n && i < kRoomStateVariables; i++)
      current_room.local_variables[i].value = state.interaction_variable_values[i];
  } else {
    first_visit(state, current_room);
  }
  // A saved state's object count comes from a file too.
  if (state.object_count < 0 || state.object_count > kRoomStateObjects) state.object_count = 0;
  sync_room_interaction_counts();
  current_room_objects = state.objects;
  program_pointer = 206;

  h.apply_room_palette(current_room);
  program_pointer = 210;
  program_pointer = 211;

  if (player) {
    int previous = player->room;
    for (int i = 0; i < game_definition.character_count && characters; i++) {
      Character& c = characters[i];
      if (c.following < 0 || c.following >= game_definition.character_count || c.room >= 0) continue;
      Character& leader = characters[c.following];
      c.room = (&leader == player && previous == room) ? room : leader.room;
    }
    player->prev_room = player->room;
    player->room = room;
    player->walking = 0;
    for (int i = 0; i < game_definition.character_count && characters; i++) h.stop_moving(i);
  }

  h.set_room_script_instances(nullptr, nullptr);
  if (!h.no_script_option() && current_room.script) {
    h.create_room_script_instance(current_room.script.get());
    restore_script_data(h.room_script_instance(), state);
  }

  program_pointer = 207;
  *fields.entered_edge = -1;
  if (player && new_room_edge_code > 0) place_player_at_edge(*player, new_room_edge_code);
  new_room_edge_code = 0;
  if (player) {
    *fields.entry_x = player->x;
    *fields.entry_y = player->y;
    const RoomDefinition& r = current_room;
    if (player->x >= r.right) *fields.entered_edge = 1;
    else if (player->x <= r.left) *fields.entered_edge = 0;
    else if (player->y >= r.bottom) *fields.entered_edge = 2;
    else if (player->y <= r.top) *fields.entered_edge = 3;
  }

  if (current_room.options[kRoomOptionStartMusic] > 0) h.play_music(current_room.options[kRoomOptionStartMusic]);
  program_pointer = 208;

  if (player) {
    bool hidden = current_room.options[kRoomOptionPlayerHidden] != 0;
    player->on = hidden ? 0 : 1;
    h.set_cursor_mode_enabled(0, !hidden);
    if (!(player->flags & kCharacterViewLocked)) {
      int view = current_room.options[kRoomOptionPlayerView];
      player->view = view > 0 ? view - 1 : player->normal_view;
      player->frame = 0;
    }
  }

  h.rebuild_light_table();
  h.update_music_volume();
  h.dirty_all();
  for (int i = 0; i < state.object_count; i++)
    if (current_room_objects[i].on == 2) h.merge_object(i);

  *fields.frame_countdown = -1;
  *fields.region_under_player = 0;
  h.flush_input();
  h.restore_game_palette();
  program_pointer = 220;
  room_load_poll_sound();
  if (h.debug_mode()) h.debug_message("Now in room " + std::to_string(room));
  h.set_guis_changed();
  h.plugin_event(kPluginEnterRoom, room);
}

void change_room(int room, Character* player) {
  host->end_skip_until_character_stops();
  run_room_event(kRoomEventPlayerLeaves);
  host->dispatch_on_event(kOnEventLeaveRoom, displayed_room);
  host->plugin_event(kPluginLeaveRoom, displayed_room);
  if (player && player->following >= 0 && player->following < game_definition.character_count && characters &&
      characters[player->following].room != room)
    player->following = -1;
  leave_current_room();
  load_and_enter_room(room, player);
}

void NewRoom(int room) {
  if (host->debug_mode()) host->debug_message("Room change requested to room " + std::to_string(room));
  host->end_skip_until_character_stops();
  host->forbid_in_rep_exec_always("NewRoom");
  int32_t& dialog = *fields.dialog_request_state;
  if (dialog != 0) {
    if (dialog == 1) {
      dialog = room + 100;
      return;
    }
    shutdown_with_message("!NewRoom: two NewRoom/RunDialog/StopDialog requests within dialog");
  }
  if (host->in_enters_screen()) {
    host->queue_event(kEventNewRoom, room, -1000, 0);
    return;
  }
  if (host->inventory_window_open()) {
    host->inventory_window_new_room(room);
    return;
  }
  if (host->in_script_count() == 0) {
    change_room(room, player_character);
    return;
  }
  if (!host->request_new_room(room)) shutdown_with_message("!NewRoom: requested 2 room changes within one script");
}

void NewRoomEx(int room, int x, int y) {
  new_room_edge_code = 0;
  if (player_character) {
    player_character->x = x;
    player_character->y = y;
  }
  NewRoom(room);
}

void ResetRoom(int room) {
  if (room == displayed_room) shutdown_with_message("!ResetRoom: cannot reset current room");
  if (room < 0 || room >= kMaxRoomStates || !room_states) shutdown_with_message("!ResetRoom: invalid room number");
  RoomState& s = room_states[room];
  if (s.visited) clear_room_script_data(s);
  s.visited = 0;
  if (host->debug_mode()) host->debug_message("Room " + std::to_string(room) + " reset to original state");
}

int HasPlayerBeenInRoom(int room) {
  if (room < 0 || room >= kMaxRoomStates || !room_states) return 0;
  return room_states[room].visited ? 1 : 0;
}

int HasBeenToRoom(int room) {
  if (room < 0 || room >= kMaxRoomStates || !room_states)
    shutdown_with_message("!HasBeenToRoom: invalid room number specified");
  return room_states[room].visited ? 1 : 0;
}

int SetRestartPoint() { return host->save_game_slot(999, "restart game position") ? 1 : 0; }

void CallRoomScript(int value) {
  host->forbid_in_rep_exec_always("CallRoomScript");
  if (host->in_script_count() == 0) shutdown_with_message("!CallRoomScript: not inside a script???");
  *fields.room_script_call_done = 0;
  host->queue_script_call("$on_call", 2, value, 0);
}
