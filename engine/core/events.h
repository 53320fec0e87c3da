// The event queue, pause and cutscenes. Input handling, the world update and
// the game frame never run game scripts in the middle of their work: they
// post events, and the frame performs them once, after drawing. A room change
// performed by one event drops the rest of that frame's events.
#pragma once

#include "ui/gui_runtime.h"

namespace core {

// Event types.
constexpr int kEventRunScript = 1;     // data1 function (1 repeatedly_execute, 2 on_key_press,
                                       // 3 on_mouse_click), data2 its argument or -1000 for none
constexpr int kEventInteraction = 2;   // data1 block (1 hotspot, 2 room), data2 hotspot, data3 event
constexpr int kEventTransitionIn = 3;
constexpr int kEventGuiClick = 4;      // data1 GUI, data2 control
constexpr int kEventNewRoom = 5;       // data1 room
constexpr int kNoScriptArgument = -1000;
constexpr int kBlockHotspot = 1;
constexpr int kBlockRoom = 2;
// Room events.
constexpr int kRoomFirstTimeEnters = 4;
constexpr int kRoomEntersBeforeFadeIn = 5;
constexpr int kRoomRepeatedly = 6;
constexpr int kRoomEntersAfterFadeIn = 7;

struct QueuedEvent {
  int type;
  int data1;
  int data2;
  int data3;
  int player_number;  // the player character when the event was posted
};

constexpr int kEventQueueSlots = 15;
constexpr int kMaxQueuedEvents = 14;  // between two runs of the queue
extern QueuedEvent event_queue[kEventQueueSlots];
extern int event_queue_count;
extern int event_list_running;

// Appends an event stamped with the player's number; the 15th of a frame is
// the internal error "too many events posted".
void queue_event(int type, int data1, int data2, int data3);
void process_event(const QueuedEvent& e);
// Performs the entries in order (on a copy) unless a list is running
// already; stops after the event whose run loaded a room.
void process_event_list(int count, const QueuedEvent* entries);
// Performs the queue, then empties it: events posted meanwhile are dropped.
void run_queued_events();

// ---- Pause. Above 0 the world update is off.
using ui::pause_level;
using ui::script_PauseGame;
using ui::script_UnPauseGame;
int script_IsGamePaused();

// ---- Cutscenes. Skip modes: 1 Escape, 2 any key, 3 a click, 4 a key or a
// click, 5 Escape or the right button.
void script_StartCutscene(int skip_mode);
// 1 when the cutscene was skipped, else 0.
int script_EndCutscene();
void script_SkipUntilCharacterStops(int character);
void end_skipping();
// Ends a running SkipUntilCharacterStops (every blocking wait and
// StartCutscene call it, and StopMoving when that character stops).
void end_skip_until_char_stops();
void clear_music_after_skip();
// Applies the whole game palette to the display.
void restore_game_palette();

// The event queue, the pause level and the list guard back to a game's start.
void reset_events();

}  // namespace core
