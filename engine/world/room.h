// Rooms as places: leaving the displayed room and entering another in a fixed
// order of steps, the state that a room keeps while the player is elsewhere
// (world/room_state.h), entry points and edges, and the room commands.
//
// The room change calls the parts below it directly (script runs, the
// drawing layer and the renderer's caches, sound, characters and objects);
// what only the core and the interface can answer it asks through RoomHost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/room_file.h"
#include "world/room_state.h"

namespace data {
struct Character;
}  // namespace data

namespace world {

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

// The questions of the room change that only the parts above the world can
// answer: the core's event queue, cutscenes, start-up options, saved games
// and palette, and the interface's inventory window, cursors, mouse and
// input. Everything else the room change reaches directly. The core installs
// the engine's host; tests install a fake.
class RoomHost {
 public:
  virtual ~RoomHost() = default;

  // ---- The core.
  // First step of a room load: the once-per-room warning about waits in the
  // enters-screen event may be given again.
  virtual void begin_room_load() = 0;
  // Ends a running SkipUntilCharacterStops.
  virtual void end_skip_until_character_stops() = 0;
  // Runs game frames until the watched value satisfies wait kind `kind` of
  // the game frame (2: an int16 at most 0), as a blocking command does.
  virtual void run_cycles_until(int kind, const void* watched) = 0;
  // Frames since the game started.
  virtual int loop_counter() = 0;
  // True while the room's enters-screen event runs.
  virtual bool in_enters_screen() = 0;
  virtual void queue_event(int type, int data1, int data2, int data3) = 0;
  virtual void clear_event_queue() = 0;
  // The start-up option "-noscript".
  virtual bool no_script_option() = 0;
  // Saves the game into `slot`.
  virtual void save_game_slot(int slot, const char* description) = 0;
  // Applies the whole game palette to the display.
  virtual void restore_game_palette() = 0;
  // The setup's letterbox setting (the game asks for the letterboxed mode).
  virtual bool letterbox_wanted() = 0;

  // ---- The interface.
  virtual bool inventory_window_open() = 0;
  // Hands a room change to the open inventory window (done when it closes).
  virtual void inventory_window_new_room(int room) = 0;
  // The mouse bounds back to the whole screen.
  virtual void reset_mouse_bounds() = 0;
  // The game screen changed its height or its place on the display (the
  // letterbox switch): the mouse follows it.
  virtual void screen_size_changed() = 0;
  virtual void set_cursor_mode_enabled(int mode, bool enabled) = 0;
  // Reads away the pending keys and mouse clicks.
  virtual void flush_input() = 0;
};

// The host in use; the caller keeps ownership and it must outlive its use.
// Null removes it: a room change without a host ends the game.
void set_room_host(RoomHost* host);
RoomHost& room_host();

// The steps of the room change that reach other parts and whose order the
// room change keeps, appended to `trace` as they happen ("room event 8",
// "on_event 1 3", "plugin 128 3", "exit transition", "abort scripts",
// "music 4"). For tests; null (the default) records nothing.
void set_room_step_trace(std::vector<std::string>* trace);

// Room changes.
void change_room(int room, data::Character* player);
void leave_current_room();
void load_and_enter_room(int room, data::Character* player);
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
void place_player_at_edge(data::Character& player, int edge_code);

// Steps of the room load.
// The letterbox switch, only with the setup's letterbox setting: a room at
// least as tall as the display (in screen pixels) gets the whole display,
// with a game screen of the display's height (the drawing layer's copy 240
// units high); a lower one gets the band of 200 units between two black
// bars. The back buffer follows the new height, and the draw target follows
// the display or back buffer it was on.
void set_up_letterbox(data::RoomDefinition& room);
// Palette usage of a colour that each room supplies.
constexpr int kPaletteFromRoom = 2;
// The game palette takes the room's colour wherever the game marks the
// colour as the room's; every other colour of every background frame's
// palette becomes the game palette's.
void apply_room_palette(data::RoomDefinition& room);
// With the setup's smooth scaling on (and not switched off by the game), the
// game palette held to 63 per component and the library's
// colour lookup table built from it for the 8-bit smooth scaler.
void prepare_smooth_scaling_palette();

// The room commands (bound by name in the script interface).
void NewRoom(int room);
void NewRoomEx(int room, int x, int y);
void ResetRoom(int room);
int HasPlayerBeenInRoom(int room);
int SetRestartPoint();
void CallRoomScript(int value);
// The interaction interpreter's form: a room outside 0 to 299 is fatal.
int HasBeenToRoom(int room);

}  // namespace world
