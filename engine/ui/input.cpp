// The input layer and the replay machinery.
#include "ui/input.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "audio/speech.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/stream.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/random.h"
#include "script/play_state.h"
#include "ui/mouse.h"
#include "ui/replay_file.h"
#include "ui/text_display.h"
#include "ui/text_window.h"
#include "world/room.h"

namespace ui {

// Gives the engine its keyboard, mouse, wheel and speech-end queries, and lets a session be
// recorded and replayed through those same queries. While recording, a query answers from the live
// device and appends what it saw to the shared replay buffer, stamped with the current replay
// timestamp. During playback the same query answers from the record at the buffer's position, and
// only when type and stamp both match. Frame counting, appending and consuming each raise the
// timestamp by one, so recording and playback stay in step only if the engine makes the same
// queries in the same order. An environment must be installed before the replay clock, recording
// or playback is used.
ReplayBuffer replay_buffer;
// The last state recorded or replayed for each key. Recording compares against it to store changes
// only; playback returns it until a record changes it.
int8_t known_key_states[kKnownKeyCount];
int known_mouse_button_states[kMouseButtonCount];
int replay_seconds = 0;
// Loop counter value at which the current replay second began; it moves on in steps of 40.
int replay_seconds_base = 0;
char replay_file_name[256] = "record.dat";
int start_recording_requested = 0;
// Wheel position at the last query that saw it move; the wheel query reports the direction
// relative to it.
int last_mouse_wheel = 0;

namespace {

// Borrowed pointer, not deleted here. It is null until set_input_environment and again after
// reset_input_layer.
InputEnvironment* g_env = nullptr;

// The length is bounded by the array size, so a name that fills the whole field without a
// terminator is not read past its end.
std::string game_name() {
  return std::string(data::game_definition.game_name, strnlen(data::game_definition.game_name, sizeof data::game_definition.game_name));
}

// unique_ptr does not call its deleter for a null pointer, so a failed open never reaches fclose.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// May be null; callers test it and then treat the keyboard as having no input.
platform::KeySource* keys() { return platform::key_source(); }

// Stricter than the playback flag alone, which is already set before open_replay_playback has
// loaded any records. Queries using this test fall through to the live device in that gap.
bool playing_with_buffer() { return script::play_state.playback && replay_buffer.present; }

// Does no bounds check. Callers must first establish that the word exists, usually through
// replay_record_matches.
int16_t word_at(int offset) { return replay_buffer.words[static_cast<size_t>(replay_buffer.position + offset)]; }

// Counts at most one second per call and moves the base by 40 instead of to the current count, so
// the remainder is kept. With base 100 and counter 145 a second is added and the base becomes 140.
void tick_replay_clock() {
  if (input_environment().loop_counter() >= replay_seconds_base + 40) {
    replay_seconds++;
    replay_seconds_base += 40;
  }
}

// Any op that is neither the poll nor in the range kMouseMove to kMouseHide does nothing.
void run_mouse_op(int op) {
  if (op == kInputMousePoll)
    mouse_poll();
  else if (op >= kMouseMove && op <= kMouseHide)
    mouse_draw(op);
}

// Runs a pointer operation with live polling, as a replayed position needs.
void run_mouse_op_unsuspended(int op) {
  // Playback keeps polling suspended, so the flag is lifted for this one operation and then put
  // back to whatever it was.
  int saved = mouse_polling_suspended;
  mouse_polling_suspended = 0;
  run_mouse_op(op);
  mouse_polling_suspended = saved;
}

void set_replay_file_name(const std::string& name) {
  snprintf(replay_file_name, sizeof replay_file_name, "%s", name.c_str());
}

}  // namespace

void set_input_environment(InputEnvironment* env) { g_env = env; }

InputEnvironment& input_environment() {
  if (!g_env) base::shutdown_with_message("The input layer was used before the engine installed its environment");
  return *g_env;
}

// ---------------------------------------------------------------- key codes

int key_code_from_raw(int raw) {
  // A non-zero low byte is the character itself. Otherwise the next byte is a key index: raw
  // 0x2F00 has index 47 and gives 359 (F1), and raw 0 gives 300.
  int ch = raw & 0xff;
  if (ch != 0) return ch;
  int index = (raw >> 8) & 0xff;
  if (index >= 47 && index <= 56) return 359 + (index - 47);  // F1..F10
  switch (index) {
    case 57: return 433;  // F11
    case 58: return 434;  // F12
    case 82: case 41: return 375;  // Left, keypad 4
    case 83: case 43: return 377;  // Right, keypad 6
    case 84: case 45: return 372;  // Up, keypad 8
    case 85: case 39: return 380;  // Down, keypad 2
    case 38: return 379;
    case 40: return 381;
    case 42: return 376;
    case 44: return 371;
    case 46: return 373;
    default: return 300 + index;
  }
}

// The reverse of key_code_from_raw for special keys, extended to letters, digits and a few control
// characters. 'C' gives 3 and '5' gives 32. Lowercase letters give 0, meaning no key.
int key_index_for_code(int code) {
  int index;
  if (code < 300) {
    if (code >= 'A' && code <= 'Z') return code - 'A' + 1;
    if (code >= '0' && code <= '9') return code - '0' + 27;
    switch (code) {
      case 9: return 64;
      case 13: return 67;
      case 32: return 75;
      case 27: return 59;
      default: return 0;
    }
  }
  if (code >= 359 && code <= 368) return 47 + (code - 359);
  switch (code) {
    case 433: index = 57; break;
    case 434: index = 58; break;
    // Arrow codes yield the main arrow key, although the keypad key produces the same code.
    // keypad_twin_of supplies the other index.
    case 375: index = 82; break;
    case 377: index = 83; break;
    case 372: index = 84; break;
    case 380: index = 85; break;
    case 379: index = 38; break;
    case 381: index = 40; break;
    case 376: index = 42; break;
    case 371: index = 44; break;
    case 373: index = 46; break;
    default:
      if (code >= 403 && code <= 407) {
        index = 103 + (code - 403);
      } else {
        index = code - 300;
      }
  }
  // A script's code beyond the key table names no key.
  if (index <= 0 || index >= kKnownKeyCount) return 0;
  return index;
}

// Lets a caller that tests an arrow key by index test its keypad counterpart as well; 0 means the
// key has none.
int keypad_twin_of(int index40) {
  switch (index40) {
    case 82: return 41;
    case 83: return 43;
    case 84: return 45;
    case 85: return 39;
    default: return 0;
  }
}

// Number of values after the two header words, stamp and type. The append and advance counts used
// by the queries must agree with this table; -1 marks an unknown type.
int replay_record_values(int type) {
  switch (type) {
    case kReplayClick: return 3;
    case kReplayMove: case kReplayButton: case kReplayKeyState: return 2;
    case kReplayKeyRead: case kReplayWheel: return 1;
    case kReplayKeyWaiting: case kReplaySpeechDone: case kReplayEnd: return 0;
    default: return -1;
  }
}

// Takes a key from the source, so the key is consumed. Without a source the raw value is 0 and the
// result is 300. Alt+X shuts down only once a room is displayed.
int read_key_translated() {
  platform::KeySource* ks = keys();
  int code = key_code_from_raw(ks ? ks->readkey() : 0);
  if (code == kKeyAltX && world::displayed_room >= 0) base::shutdown_with_message("!|");
  return code;
}

// ---------------------------------------------------------- replay machinery

bool replay_record_matches(int type) {
  if (!playing_with_buffer()) return false;
  int values = replay_record_values(type);
  if (values < 0) return false;
  const ReplayBuffer& b = replay_buffer;
  // The whole record must lie inside the buffer before any word is read. A key-state record at
  // position 10 has 2 + 2 words, so the buffer needs at least 14.
  if (b.position < 0 || static_cast<size_t>(b.position) + 2 + values > b.words.size()) return false;
  return word_at(0) == script::play_state.replay_timestamp && word_at(1) == type;
}

void count_replay_frame() { script::play_state.replay_timestamp++; }

long modal_loop_passes = 0;

// For loops that run inside the main loop: their passes age the timestamp exactly as ordinary
// frames do, and are also tallied separately.
void count_modal_replay_frame() {
  count_replay_frame();
  modal_loop_passes++;
}

void replay_append(int type, int count, const int16_t* values) {
  ReplayBuffer& b = replay_buffer;
  // Without a buffer the call does nothing, and the timestamp does not move either.
  if (!b.present || count < 0 || count > 3) return;
  size_t need = static_cast<size_t>(b.position) + 2 + count;
  if (need > b.words.size()) b.words.resize(need + kReplayGrowWords);
  b.words[b.position] = script::play_state.replay_timestamp;
  b.words[b.position + 1] = static_cast<int16_t>(type);
  for (int i = 0; i < count; i++) b.words[b.position + 2 + i] = values[i];
  b.position += count + 2;
  // Grows ahead of need, once 100 or fewer words remain past the new position. The vector is
  // therefore longer than the data, and position marks where the records end.
  if (static_cast<size_t>(b.position) + 100 >= b.words.size()) b.words.resize(b.words.size() + kReplayGrowWords);
  // Gives the next record its own stamp. A key-waiting record at 10 is followed by its key-read
  // record at 11, and replay_advance makes the same step during playback.
  script::play_state.replay_timestamp++;
}

// `words` covers the whole record, header included, so a key read passes 3. The following record
// is inspected at once, and playback may end here and empty the buffer; callers must copy their
// values out first.
void replay_advance(int words) {
  ReplayBuffer& b = replay_buffer;
  b.position += words;
  script::play_state.replay_timestamp++;
  size_t size = b.words.size();
  if (b.position < 0 || static_cast<size_t>(b.position) >= size) {
    replay_stop_playback();
    return;
  }
  // A record cut off by the end of the data ends the playback as the end
  // record does; the values of a cut record are never read.
  if (static_cast<size_t>(b.position) + 1 >= size) {
    replay_stop_playback();
    return;
  }
  int type = word_at(1);
  int values = replay_record_values(type);
  // An end record stops playback as soon as it is next, without waiting for its stamp. An unknown
  // type does not stop it here, but it will never match a query either.
  if (type == kReplayEnd || (values >= 0 && static_cast<size_t>(b.position) + 2 + values > size)) replay_stop_playback();
}

// Drops the records and lets the mouse be polled live again. Offsets into the buffer are invalid
// afterwards.
void replay_stop_playback() {
  script::play_state.playback = 0;
  replay_buffer.words.clear();
  replay_buffer.words.shrink_to_fit();
  replay_buffer.present = false;
  replay_buffer.position = 0;
  mouse_polling_suspended = 0;
}

// ------------------------------------------------------------- the queries

int input_getch() {
  if (script::play_state.playback) {
    // A key read cannot be answered with "nothing yet", so a missing record here means the replay
    // has diverged and the program stops.
    if (!replay_record_matches(kReplayKeyRead)) base::shutdown_with_message("out of sync in playback in getch");
    int code = word_at(2);
    replay_advance(3);
    return code;
  }
  int code = read_key_translated();
  if (script::play_state.recording) {
    int16_t v = static_cast<int16_t>(code);
    replay_append(kReplayKeyRead, 1, &v);
  }
  return code;
}

int input_kbhit() {
  platform::KeySource* ks = keys();
  if (playing_with_buffer()) {
    // The player's keys do nothing during playback, except that Escape
    // ends it (and Alt+X still aborts, inside read_key_translated).
    if (ks && ks->keypressed()) {
      // The live key is consumed even when it is not Escape, so it cannot leak into the game after
      // playback ends.
      if (read_key_translated() == kKeyEscape) {
        replay_stop_playback();
        return 0;
      }
    }
    if (replay_record_matches(kReplayKeyWaiting)) {
      replay_advance(2);
      return 1;
    }
    return 0;
  }
  int waiting = (ks && ks->keypressed()) ? 1 : 0;
  if (script::play_state.recording && waiting) replay_append(kReplayKeyWaiting, 0, nullptr);
  return waiting;
}

int input_key_state(int index40) {
  // Key numbers come from scripts and replays: outside the table is no key.
  if (index40 < 0 || index40 >= kKnownKeyCount) return 0;
  if (script::play_state.playback) {
    // The record must name this very key. A record for another key stays in place for the query it
    // belongs to, and this one returns the remembered state.
    if (replay_record_matches(kReplayKeyState) && word_at(2) == index40) {
      known_key_states[index40] = static_cast<int8_t>(word_at(3) & 0xff);
      replay_advance(4);
    }
    return known_key_states[index40];
  }
  platform::KeySource* ks = keys();
  int live = ks ? ks->key_state(index40) : 0;
  // Only changes are stored. Recording starts with -1 in the table, so the first query of a key
  // stores its state even when it is up.
  if (script::play_state.recording && live != known_key_states[index40]) {
    int16_t v[2] = {static_cast<int16_t>(index40), static_cast<int16_t>(live)};
    replay_append(kReplayKeyState, 2, v);
    known_key_states[index40] = static_cast<int8_t>(live);
  }
  return live;
}

// Works like input_key_state, with its own table: changes are recorded, and playback repeats the
// last replayed state between records.
int input_mouse_button_state(int button) {
  if (button < 0 || button >= kMouseButtonCount) return 0;
  if (script::play_state.playback) {
    if (replay_record_matches(kReplayButton) && word_at(2) == button) {
      known_mouse_button_states[button] = word_at(3);
      replay_advance(4);
    }
    return known_mouse_button_states[button];
  }
  int live = mouse_button_down(button);
  if (script::play_state.recording && live != known_mouse_button_states[button]) {
    int16_t v[2] = {static_cast<int16_t>(button), static_cast<int16_t>(live)};
    replay_append(kReplayButton, 2, v);
    known_mouse_button_states[button] = live;
  }
  return live;
}

int input_mouse_click() {
  if (playing_with_buffer()) {
    const ReplayBuffer& b = replay_buffer;
    int16_t now = script::play_state.replay_timestamp;
    // A record whose stamp lies behind the current one was never consumed.
    // Stamps are compared by their 16-bit difference, so the wrap from 32767
    // to -32768 is no gap.
    if (b.position >= 0 && static_cast<size_t>(b.position) < b.words.size() && now <= 32765) {
      // With the clock at 100, a record stamped 98 gives -2 and stops the program, while one
      // stamped 105 gives 5 and just waits. Across the wrap, 32760 against -32766 gives 10.
      int16_t behind = static_cast<int16_t>(static_cast<uint16_t>(word_at(0)) - static_cast<uint16_t>(now));
      if (behind < 0) base::shutdown_with_message("Playback error: out of sync");
    }
    // The replay clock advances from this query alone, in playback and in recording, so
    // replay_seconds relies on clicks being polled regularly.
    tick_replay_clock();
    if (!replay_record_matches(kReplayClick)) return -1;
    int button = word_at(2), x = word_at(3), y = word_at(4);
    mouse_set_position(x, y);
    run_mouse_op_unsuspended(5);
    replay_advance(5);  // may end the playback; the values were read first
    return button;
  }
  int button = mouse_button_pressed();
  if (script::play_state.recording) {
    if (button >= 0) {
      int16_t v[3] = {static_cast<int16_t>(button), static_cast<int16_t>(mouse_x), static_cast<int16_t>(mouse_y)};
      replay_append(kReplayClick, 3, v);
    }
    tick_replay_clock();
  }
  return button;
}

void input_mouse_update(int op) {
  if (playing_with_buffer()) {
    if (replay_record_matches(kReplayMove)) {
      int x = word_at(2), y = word_at(3);
      mouse_set_position(x, y);
      run_mouse_op_unsuspended(op);
      replay_advance(4);
    } else {
      // No move is due, so the operation runs with polling left suspended and no new position is
      // set from the replay.
      run_mouse_op(op);
    }
    return;
  }
  // The operation may move the pointer, so the old position is taken first and a record is written
  // only if it differs afterwards.
  int old_x = mouse_x, old_y = mouse_y;
  run_mouse_op(op);
  if (script::play_state.recording && (mouse_x != old_x || mouse_y != old_y)) {
    int16_t v[2] = {static_cast<int16_t>(mouse_x), static_cast<int16_t>(mouse_y)};
    replay_append(kReplayMove, 2, v);
  }
}

int input_mouse_wheel() {
  if (playing_with_buffer()) {
    if (!replay_record_matches(kReplayWheel)) return 0;
    int v = word_at(2);
    replay_advance(3);
    return v;
  }
  int result = 0;
  if (data::game_option(data::kOptionMouseWheel)) {
    int z = mouse_wheel_position();
    if (z != last_mouse_wheel) {
      // Only the direction is reported, not the distance: going from 3 to 7 returns 1 once, and
      // the next query returns 0 if the wheel rests.
      result = z > last_mouse_wheel ? 1 : -1;
      last_mouse_wheel = z;
    }
  }
  if (script::play_state.recording && result != 0) {
    int16_t v = static_cast<int16_t>(result);
    replay_append(kReplayWheel, 1, &v);
  }
  return result;
}

int input_speech_done() {
  // Playback does not ask the audio layer. The clip counts as finished at the recorded stamp, so
  // differences in sound timing cannot shift the replay.
  if (script::play_state.playback) {
    if (!replay_record_matches(kReplaySpeechDone)) return 0;
    replay_advance(2);
    return 1;
  }
  if (!audio::speech_clip_done()) return 0;
  if (script::play_state.recording) replay_append(kReplaySpeechDone, 0, nullptr);
  return 1;
}

// ------------------------------------------------------ recording, playback

void init_replay_recording() {
  if (script::play_state.playback) {
    script::play_state.playback = 0;
    script::play_state.recording = 0;
    base::shutdown_with_message("!playback and recording of replay selected simultaneously");
  }
  // Seeds the generator from the stored seed, which also goes into the replay header, so playback
  // can start the same random sequence.
  platform::random_seed(script::play_state.random_seed);
  script::play_state.replay_timestamp = 0;
  replay_buffer.words.assign(kReplayGrowWords, 0);
  replay_buffer.present = true;
  replay_buffer.position = 0;
  // Sets every byte to -1, a state meaning unknown, so the first live state of each key differs
  // and is recorded.
  memset(known_key_states, -1, sizeof known_key_states);
  // The button states start unknown too, so that the first query of each
  // is recorded whatever state an earlier recording left.
  for (int& s : known_mouse_button_states) s = -1;
  replay_seconds_base = input_environment().loop_counter();
  replay_seconds = 0;
}

bool start_replay_recording() {
  start_recording_requested = 0;
  // The starting state is saved first. If that fails, no buffer is set up and recording stays off.
  if (!input_environment().write_game_state(kReplayStartStateFile)) return false;
  init_replay_recording();
  // Set last, because queries append as soon as they see this flag and the buffer has to exist by
  // then.
  script::play_state.recording = 1;
  return true;
}

// Reduces typed text to a bare name: any path is dropped, then everything from the first dot.
// "demos/walk.final.txt" becomes "walk.qvr", and an empty result becomes "Untitled.qvr".
std::string replay_output_name(const std::string& typed) {
  std::string name = typed;
  size_t cut = name.find_last_of("/\\:");
  if (cut != std::string::npos) name = name.substr(cut + 1);
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  if (name.empty()) name = "Untitled";
  // Leaves room for the four-character extension and the terminator: 251 + 4 + 1 = 256.
  if (name.size() > sizeof replay_file_name - 5) name.resize(sizeof replay_file_name - 5);
  return name + ".qvr";
}

void stop_replay_recording() {
  if (!script::play_state.recording) return;
  // The end record must go in while the buffer is still present. The flag is cleared before the
  // prompts below, so input queried while they are open is not recorded.
  replay_append(kReplayEnd, 0, nullptr);
  script::play_state.recording = 0;

  std::string description, typed;
  // Without a terminal nobody can answer the prompts: the defaults are used.
  if (isatty(STDIN_FILENO)) {
    if (!input_text_window("Enter replay description:", description, 99)) description.clear();
    if (!input_text_window("Enter replay filename:", typed, sizeof replay_file_name - 1)) typed.clear();
  }
  if (description.size() > 99) description.resize(99);
  set_replay_file_name(replay_output_name(typed));

  std::vector<uint8_t> start_state;
  bool with_start = false;
  // The state saved at the start is embedded in the replay file. If it cannot be opened or read in
  // full, the replay is written as format 2 without it.
  if (FILE* tmp = platform::open_ci(kReplayStartStateFile, "rb")) {
    data::DataReader in(tmp, -1, kReplayStartStateFile);
    start_state.resize(static_cast<size_t>(in.size()));
    try {
      if (!start_state.empty()) in.read(start_state.data(), start_state.size());
      with_start = true;
    } catch (const data::DataError&) {
      with_start = false;
    }
    fclose(tmp);
  }

  ReplayHeader h;
  h.version = kReplayEngineVersion;
  h.format = with_start ? 3 : 2;
  h.game_name = game_name();
  h.game_id = data::game_definition.unique_id;
  h.length = replay_seconds;
  h.description = description;
  h.seed = script::play_state.random_seed;
  // Copies only up to position, leaving out the spare words that replay_append keeps at the end.
  std::vector<int16_t> words(replay_buffer.words.begin(), replay_buffer.words.begin() + replay_buffer.position);
  data::DataWriter out;
  write_replay_file(out, h, words, with_start ? &start_state : nullptr);
  FilePtr f(platform::open_ci(replay_file_name, "wb"));
  // A failed write is only reported on stderr; the recording is released below in either case.
  if (!f || fwrite(out.data().data(), 1, out.size(), f.get()) != out.size())
    fprintf(stderr, "Unable to write the replay file %s\n", replay_file_name);
  if (with_start) platform::remove_ci(kReplayStartStateFile);
  replay_buffer.words.clear();
  replay_buffer.words.shrink_to_fit();
  replay_buffer.present = false;
  replay_buffer.position = 0;
}

// Expects the playback flag to be set already. True means a saved start state was restored. False
// covers both failure and a replay without such a state; the playback flag tells them apart, since
// it stays set in the second case.
bool open_replay_playback() {
  if (!script::play_state.playback) return false;
  FilePtr f(platform::open_ci(replay_file_name, "rb"));
  if (!f) {
    script::play_state.playback = 0;
    return false;
  }
  InputEnvironment& env = input_environment();
  data::DataReader in(f.get(), -1, replay_file_name);
  ReplayReader reader(in);
  ReplayHeader h;
  bool signature_ok = false;
  try {
    signature_ok = reader.signature();
  } catch (const data::DataError&) {
    signature_ok = false;  // shorter than the signature
  }
  if (!signature_ok) {
    display_message("ERROR: Invalid recorded data file");
    script::play_state.playback = 0;
    return false;
  }
  bool restored = false;
  try {
    // The reader is used in file order: signature, version, format, game, seed, records, start
    // state. Each step continues where the previous one stopped.
    reader.version(h);
    if (h.version.empty() || h.version[0] != '2') base::shutdown_with_message("!Replay file is from an old version of QAV");
    if (strcmp(h.version.c_str(), kReplayOldestVersion) < 0)
      base::shutdown_with_message("!Replay file was recorded with an older incompatible version");
    if (h.version != kReplayEngineVersion) {
      char text[200];
      snprintf(text, sizeof text,
               "Warning! replay is from a different version of QAV (%s) - it may not work properly.",
               h.version.c_str());
      int saved_option = data::game_definition.options[data::kOptionDisplayAsSpeech];
      // Playback is off while the warning shows, so queries made meanwhile answer from live input
      // instead of a buffer that is not loaded yet.
      script::play_state.playback = 0;
      data::game_definition.options[data::kOptionDisplayAsSpeech] = 0;
      display_message(text);
      data::game_definition.options[data::kOptionDisplayAsSpeech] = saved_option;
      script::play_state.playback = 1;
      platform::random_seed(script::play_state.random_seed);
      // Frames counted while the warning was open would otherwise put the clock ahead of the
      // recorded stamps.
      script::play_state.replay_timestamp = 0;
    }
    reader.format(h);
    if (h.format < kReplayFormatMin || h.format > kReplayFormatMax)
      base::shutdown_with_message("!Unsupported Replay file version");
    reader.game(h);
    // Formats below 2 skip this check. From 2 on, both the name and the unique id must match.
    if (h.format >= 2 && (h.game_name != game_name() || h.game_id != data::game_definition.unique_id))
      base::shutdown_with_messagef("!This replay is meant for the game '%s' and will not work correctly with this game.",
                             h.game_name.c_str());
    reader.seed(h);
    script::play_state.random_seed = h.seed;
    replay_buffer.words = reader.records(h);
    replay_buffer.present = true;
    replay_buffer.position = 0;
    // Seeds again, now with the seed from the file, after the header has been accepted.
    platform::random_seed(script::play_state.random_seed);
    // From here the pointer follows the recorded positions. replay_stop_playback clears this
    // again.
    mouse_polling_suspended = 1;
    replay_seconds = 0;
    replay_seconds_base = env.loop_counter();
    if (reader.has_start_state(h) == 1) {
      // The restore reads from the FILE itself, so the stream is first moved to where the reader
      // stands, at the start of the embedded state.
      if (fseeko(f.get(), reader.position(), SEEK_SET) != 0 ||
          !env.restore_game_state(f.get(), replay_file_name))
        base::shutdown_with_message("!Error running replay... could be incorrect game version");
      // Taken again because restoring may change the loop counter, and a stale base would distort
      // the replay seconds.
      replay_seconds_base = env.loop_counter();
      restored = true;
    }
  } catch (const data::DataError& e) {
    replay_stop_playback();
    base::shutdown_with_messagef("!Replay file is damaged: %s", e.what());
  }
  return restored;
}

int script_StartRecording() {
  base::shutdown_with_message("!StartRecording: not et suppotreD");
}

// Returns the layer to its starting values. The environment is dropped too, so it must be
// installed again before the next use.
void reset_input_layer() {
  replay_buffer = ReplayBuffer();
  memset(known_key_states, 0, sizeof known_key_states);
  for (int& s : known_mouse_button_states) s = 0;
  replay_seconds = replay_seconds_base = 0;
  set_replay_file_name("record.dat");
  start_recording_requested = 0;
  last_mouse_wheel = 0;
  script::play_state.recording = script::play_state.playback = 0;
  script::play_state.replay_timestamp = 0;
  script::play_state.random_seed = 0;
  g_env = nullptr;
}

}  // namespace ui
