// The game frame, blocking waits and the frame timer. game_frame runs one
// frame: it polls the sound, checks that nothing blocks where it must not,
// runs and queues the per-frame script events, performs the queued events,
// updates the world, draws, and waits for the frame timer. There are no
// threads: a script that calls a blocking command stays suspended in that
// call while run_cycles_until runs frames on the same stack, and waits nest.
#pragma once

#include <cstdint>

namespace core {

// Wait kinds: what the watched value (a field of the caller's record, which
// must not move while the wait runs) must become for the wait to end.
enum WaitKind : int {
  kWaitNone = 0,
  kWaitInt16AtMostZero = 2,  // Wait, WaitKey, WaitMouseKey; blocking walks
  kWaitByteZero = 3,         // a blocking object animation
  kWaitNoTextOverlay = 4,    // a text window shown as an overlay (no value)
  kWaitInt16Negative = 5,
  kWaitInt32Negative = 6,    // (kinds 5 and 6: accepted, used by no command)
  kWaitInt16Zero = 7,        // a blocking character animation
  kWaitTextTime = 8,         // int32 below 0: blocking speech on PlayState::text_time_left
  // A blocking object animation on the world::RoomObject watched: ends when
  // it stops animating, or when it is turned off or merged (it is then no
  // longer animated).
  kWaitObjectAnimation = 9,
};

struct WaitCondition {
  int kind = kWaitNone;
  const void* watched = nullptr;
  int restriction = 0;  // 3 for every wait that run_cycles_until starts
};
extern WaitCondition wait_condition;

extern int game_speed_fps;   // 40 at start
extern int frame_period_ms;  // 1000 / game_speed_fps
extern int loop_counter;     // frames since the game started
extern int frame_new_room_state;
extern int in_enters_screen;
extern int enters_screen_wait_warned;
extern int fps_second, fps_frame_mark, frames_per_second_shown;
extern int step_debug_on, step_debug_key_latch, step_debug_pause;

constexpr int kMinGameSpeed = 10;
constexpr int kMaxGameSpeed = 1000;

void game_frame();
// One frame of a blocking command: -1 when the wait in force has just ended.
int game_cycle_with_wait();
// Runs frames until the condition holds; the wait in force is put back after.
void run_cycles_until(int kind, const void* watched);
void enter_blocking_wait(int kind, const void* watched, int unused);
void render_frame();
void run_room_entry_event();
// Sets the speed and (re-)installs the frame timer with its period. A speed
// outside 10..1000 (a script's or a saved game's 0 among them) is clamped.
void set_game_speed(int fps);

// ---- The single-step script debugger (debug mode only): Scroll Lock toggles
// the mode, Left Shift runs one line, Right Shift runs on.
void poll_step_debugger_keys();
// The script machine's per-line hook while the mode is on.
void script_debug_line_hook(const void* instance, int32_t line);
// "Not in a script", "Global script", "Room %d script" or "Unknown script".
void script_location_name(const void* instance, char* out, int size);
void draw_script_debug_panel(const void* instance, int32_t line);

// Everything above back to its start values (speed 40 without installing
// the timer, no wait, counters 0).
void reset_game_frame();

}  // namespace core
