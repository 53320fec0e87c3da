// Rooms as places: leaving the displayed room and entering another in a fixed
// order of steps, the state that a room keeps while the player is elsewhere
// (world/room_state.h), entry points and edges, and the room commands.
//
// The steps that belong to other parts of the engine (script runs, the event
// queue, transitions, overlays, music, characters, the renderer, the cursor)
// are reached through RoomHost; the game installs the real one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/room_file.h"
#include "world/room_state.h"

class NewInteraction;
struct ScriptInstance;
struct Character;

// displayed_room below 0: no room is loaded; -10 before the first one.
constexpr int kNoRoomYet = -10;

// new_room_state values.
constexpr int kRoomEntered = 1;
constexpr int kRoomEnteredFirstTime = 2;
constexpr int kRoomRestored = 3;  // set by the saved-game reader

// Room interaction events.
constexpr int kRoomEventPlayerLeaves = 8;
// on_event codes.
constexpr int kOnEventLeaveRoom = 1;
// Plug-in hook codes.
constexpr int kPluginLeaveRoom = 0x80;
constexpr int kPluginEnterRoom = 0x100;
// The queued event of a room change (type 5, data room, -1000, 0).
constexpr int kEventNewRoom = 5;
// A character's pending half-step position: none.
constexpr int kNoPendingPosition = 30000;

extern int displayed_room;
extern RoomState* current_room_state;
extern RoomObject* current_room_objects;
extern int new_room_state;
extern int new_room_edge_code;
// An 8-bit copy of the walkable mask as loaded, and a scratch bitmap of its
// size for the route finder's caller.
extern BITMAP* walkable_mask_saved;
extern BITMAP* route_scratch_mask;

// The game state record's fields that the room change reads and writes. They
// live in the game state record once it binds them; until then in the room
// change's own copy.
struct RoomPlayFields {
  int32_t* room_width;
  int32_t* room_height;
  int32_t* bg_frame_speed;
  int32_t* bg_frame_delay;
  int32_t* bg_frame;
  int32_t* bg_frame_locked;
  int32_t* bg_frame_modified;       // 5 entries
  uint8_t* walkable_area_enabled;   // 16 entries
  int16_t* viewport_locked;
  int32_t* entry_x;
  int32_t* entry_y;
  int32_t* entered_edge;
  int32_t* room_changes;
  int32_t* ambient_sounds_persist;
  int32_t* disable_antialiasing;
  int32_t* frame_countdown;
  int32_t* region_under_player;
  int32_t* room_script_call_done;
  int32_t* dialog_request_state;
};
void bind_room_play_fields(const RoomPlayFields& fields);
const RoomPlayFields& room_play_fields();

// What the room change needs from the rest of the engine. The defaults are
// placeholders until those parts are built: they do nothing and report
// "not so" (no script running, no inventory window, ...).
class RoomHost {
 public:
  virtual ~RoomHost() = default;

  // First step of a room load: the once-per-room warning about waits in the
  // enters-screen event may be given again.
  virtual void begin_room_load() {}
  // Diagnostics.
  virtual bool debug_mode() { return false; }
  virtual void debug_message(const std::string& /*text*/) {}
  virtual void plugin_event(int /*code*/, int /*data*/) {}

  // Script runs and events.
  virtual void forbid_in_rep_exec_always(const char* /*command*/) {}
  virtual void end_skip_until_character_stops() {}
  virtual int in_script_count() { return 0; }
  // Stores a room change in the running script's request; false when one is
  // already stored.
  virtual bool request_new_room(int /*room*/) { return true; }
  // Queues a script call on the running script, run when it returns.
  virtual void queue_script_call(const char* /*name*/, int /*argc*/, int32_t /*arg1*/, int32_t /*arg2*/) {}
  virtual bool in_enters_screen() { return false; }
  virtual void queue_event(int /*type*/, int /*data1*/, int /*data2*/, int /*data3*/) {}
  virtual void clear_event_queue() {}
  virtual void abort_running_scripts() {}
  virtual void dispatch_on_event(int /*event*/, int /*data*/) {}
  // Runs an interaction event (no fallback, not a dry run) with the current
  // interaction block named "room".
  virtual void run_interaction_event(NewInteraction& /*record*/, int /*event*/) {}
  // The room script's instance and fork (owned by the script runs).
  virtual ScriptInstance* room_script_instance() { return nullptr; }
  virtual ScriptInstance* room_script_fork() { return nullptr; }
  virtual void set_room_script_instances(ScriptInstance* /*instance*/, ScriptInstance* /*fork*/) {}
  // Creates both from the room's script (or ends the game).
  virtual void create_room_script_instance(CompiledScript* /*script*/) {}
  virtual bool no_script_option() { return false; }  // "-noscript"
  virtual bool save_game_slot(int /*slot*/, const char* /*description*/) { return false; }

  // The inventory window.
  virtual bool inventory_window_open() { return false; }
  virtual void inventory_window_new_room(int /*room*/) {}

  // Drawing.
  virtual void room_exit_transition() {}
  virtual void clear_draw_target() {}
  virtual void remove_all_overlays() {}
  virtual void free_raw_drawing_copy() {}
  virtual void free_object_images();
  virtual void free_character_image(int character);
  virtual void convert_background_frames(RoomDefinition& /*room*/) {}
  virtual void set_up_letterbox(RoomDefinition& /*room*/) {}
  // The walk-behind mask stretched to the room's screen size with its column
  // table, the backgrounds stretched when the room's resolution differs from
  // the multiplier, and the check that the background covers the screen.
  virtual void fit_room_to_screen(RoomDefinition& room);
  virtual void rebuild_walkable_mask() {}
  virtual void set_display_color_depth() {}
  // The game palette takes the colours the room supplies, the frames take
  // the rest; then the smooth-scaling colour table when that is on.
  virtual void apply_room_palette(RoomDefinition& /*room*/) {}
  virtual void rebuild_light_table() {}
  virtual void dirty_all() {}
  virtual void restore_game_palette() {}
  virtual void set_guis_changed() {}
  virtual int multiplier_x() { return 1; }
  virtual int multiplier_y() { return 1; }
  // Height in screen pixels of a sprite; 0 for a number the sprite file lacks.
  virtual int sprite_height(int /*sprite*/) { return 0; }

  // Objects and characters.
  virtual void merge_object(int /*object*/) {}
  virtual void stop_moving(int /*character*/) {}
  virtual void set_pending_position_none(int /*character*/) {}

  // Sound.
  virtual void stop_ambient_sound() {}
  virtual void play_music(int /*music*/) {}
  virtual void update_music_volume() {}

  // Input and the cursor.
  virtual void reset_mouse_bounds() {}
  virtual void set_cursor_mode_enabled(int /*mode*/, bool /*enabled*/) {}
  virtual void flush_input() {}
};

// The host in use (a default RoomHost until one is installed); null puts the
// default back. The host must outlive its use.
void set_room_host(RoomHost* host);
RoomHost& room_host();

// Room changes.
void change_room(int room, Character* player);
void leave_current_room();
void load_and_enter_room(int room, Character* player);
void save_room_script_data();
// Copies the counters of the loaded room's interactions into its state.
void sync_room_interaction_counts();
void run_room_event(int event);
// Frees the room script instances that were left while a run of them still
// waited below a blocking command, once that run has returned.
void release_retired_room_scripts();
size_t retired_room_script_count();
// "room%d.zol", "intro.zol" for room 0.
std::string room_file_name(int room);
// Places the player at the edge that new_room_edge_code names.
void place_player_at_edge(Character& player, int edge_code);

// The room commands (bound by name in the script interface).
void NewRoom(int room);
void NewRoomEx(int room, int x, int y);
void ResetRoom(int room);
int HasPlayerBeenInRoom(int room);
int SetRestartPoint();
void CallRoomScript(int value);
// The interaction interpreter's form: a room outside 0 to 299 is fatal.
int HasBeenToRoom(int room);
