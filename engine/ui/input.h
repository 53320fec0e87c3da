// The input layer: the single gate for every key and mouse query of the
// engine, and for "has the speech clip finished". Its replay state is the
// game state record's (play_state.recording, playback, replay_timestamp,
// random_seed). It turns raw keys into the
// engine key codes that scripts see, and records all of this input into a
// replay, stamped with a frame counter, or plays a replay back so that a
// recorded game runs again exactly.
//
// Engine key codes: the character of a key that gives one (1 to 255); else
// 300 plus the 4.0 key index, with the function keys, cursor keys and keypad
// remapped (F1..F10 359..368, F11 433, F12 434, Left 375, Right 377, Up 372,
// Down 380, keypad 1/3/5/7/9 379/381/376/371/373).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ui {

constexpr int kKeyAltX = 324;
constexpr int kKeyF12 = 434;
constexpr int kKeyEscape = 27;

// The engine code of a raw key (4.0 key index in the high byte, character in
// the low byte); the Alt+X rule is not applied here.
int key_code_from_raw(int raw);
// The 4.0 key index that IsKeyPressed tests for an engine code; 0 for a code
// that names no key (lower-case letters and other characters among them).
int key_index_for_code(int code);
// The keypad twin of a cursor key index (82..85), else 0.
int keypad_twin_of(int index40);

// Replay record types and the number of values each carries.
enum ReplayRecordType {
  kReplayClick = 1,        // button (0 left, 1 right, 2 both), x, y
  kReplayMove = 2,         // x, y
  kReplayButton = 3,       // button, new state
  kReplayKeyWaiting = 4,   // -
  kReplayKeyRead = 5,      // engine key code
  kReplayKeyState = 6,     // 4.0 key index, new state
  kReplayWheel = 7,        // +1 up, -1 down
  kReplaySpeechDone = 8,   // -
  kReplayEnd = 111,        // -
};
// The values of a record type; -1 for a type no record has.
int replay_record_values(int type);

constexpr int kReplayGrowWords = 10000;
constexpr int kKnownKeyCount = 115;
constexpr int kMouseButtonCount = 3;

// What the input layer asks of the core above it: the game frame's loop
// counter, and writing or restoring the running game's state for a
// recording's start. The core installs its own; asked before that, it is a
// fatal error.
class InputEnvironment {
 public:
  virtual ~InputEnvironment() = default;
  virtual int loop_counter() = 0;
  // Writes the running game's state, as a saved game without description,
  // into `path`; false when it cannot.
  virtual bool write_game_state(const std::string& path) = 0;
  // Restores the game from a saved state that begins at the file's current
  // position; false on failure.
  virtual bool restore_game_state(FILE* file, const std::string& name) = 0;
};
void set_input_environment(InputEnvironment* env);  // null: taken away again
InputEnvironment& input_environment();

// The record buffer: int16 words [stamp, type, values...].
struct ReplayBuffer {
  std::vector<int16_t> words;  // size() is the capacity
  bool present = false;
  int position = 0;
};
extern ReplayBuffer replay_buffer;

extern int8_t known_key_states[kKnownKeyCount];
extern int known_mouse_button_states[kMouseButtonCount];
extern int replay_seconds;
extern int replay_seconds_base;
extern char replay_file_name[256];
extern int start_recording_requested;
extern int last_mouse_wheel;

constexpr char kReplayStartStateFile[] = "~replay.tmp";

// The raw key source: blocks for a key and returns its engine code. Alt+X
// while a room is shown ends the game at once ("!|").
int read_key_translated();

// The recorded queries: live while not playing back (recorded when
// recording), taken from the replay while playing back.
int input_getch();
int input_kbhit();
int input_key_state(int index40);
int input_mouse_button_state(int button);
int input_mouse_click();
constexpr int kInputMousePoll = 5;
void input_mouse_update(int op);  // 5 polls; 0, 1, 2 move, show, hide the pointer
int input_mouse_wheel();
int input_speech_done();

// Adds 1 to the stamp; every loop that reads input once per shown frame calls
// this (or advances the stamp itself) once per pass.
void count_replay_frame();
// The same for the loops that wait on their own, without game frames (boxes,
// dialogs, conversations, the inventory window); these passes are also
// counted in modal_loop_passes, which the test input timeline adds to the
// game's frames.
void count_modal_replay_frame();
extern long modal_loop_passes;
void replay_append(int type, int count, const int16_t* values);
void replay_advance(int words);
void replay_stop_playback();
// True when playback is on, the record at the position is whole, carries the
// current stamp and is of `type`.
bool replay_record_matches(int type);

void init_replay_recording();
// Starts a recording in the middle of a game, with the running game saved as
// its start state. The game frame calls it when start_recording_requested is
// set and no script runs (a running script's stack cannot be saved). False
// when the start state could not be written; nothing is recorded then.
bool start_replay_recording();
// Ends a recording and writes its file; nothing happens unless recording.
void stop_replay_recording();
// The file name a recording is written to, from what the player typed: the
// last component only, cut at its first "."; empty is "Untitled"; ".qvr" is
// appended.
std::string replay_output_name(const std::string& typed);
// The reader, run by start-up when playback is set; true when a start state
// was restored (a room is then shown).
bool open_replay_playback();

// Script command StartRecording: always a script error.
int script_StartRecording();

// Back to the state at program start (tests and a new engine run): the
// replay fields of the game state record included, and no environment.
void reset_input_layer();

}  // namespace ui
