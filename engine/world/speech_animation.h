// Speech animation, blinking and text timing: who is talking in the room, the
// frames of a talking character, the speech portrait beside the text with the
// speaker's blinking drawn over it, and the timers of the texts on screen.
// The text display (ui) starts a speech and fills the state below; the
// per-frame update of the characters runs the two steps at its end.
#pragma once

#include <string>

namespace world {

// ---- The speech state, started and ended by the text display.
// The speech portrait beside a text and the frame it shows.
struct SpeechPortrait {
  int overlay = -1;  // its screen overlay (an index into the overlay list), -1 none
  int view = 0;      // 0-based
  int loop = 0;
  int frame = 0;
  int wait = 0;
  int talking = 0;     // 1 speech, 0 thought
  int character = -1;  // the speaker, -1 none
};
extern SpeechPortrait speech_portrait;
// Shows `character`'s portrait in screen overlay `overlay`: loop 0, frame 0
// of `view` (0-based) for `first_wait` frames.
void start_speech_portrait(int overlay, int view, int first_wait, bool thought, int character);
// No portrait any more (its overlay is removed by the caller).
void end_speech_portrait();
// The character whose own view is lip-synced in the room, -1 none.
extern int speaking_character_number;
// The text lip sync reads, and the position in it.
extern std::string lipsync_text;
extern int lipsync_position;
// Frames each letter adds to a lip-synced frame (set with a text's time).
extern int lipsync_time_per_letter;

// What the text timing asks the input layer: 1 when the speech clip has
// finished (recorded into and played back from replays). The engine installs
// the input layer's answer; asked before that, it is a fatal error.
extern int (*speech_done_query)();

// The character whose speech is shown in the room now, -1 none.
int speaking_character();
// True while a voice clip plays on the speech channel.
bool speech_voice_playing();
// The frame of the game's lip-sync letters that matches the text at
// `position` (which moves past the match, or by 1 without one); the game's
// default frame when nothing matches.
int match_lipsync_letters(const std::string& text, int& position);
// The next lip-synced frame of loop `loop` of view `view` (0-based), with
// the frames it stays in `delay`.
int next_lipsync_frame(int view, int loop, int* delay);
// The same for the speaking character's view and loop.
int next_lipsync_frame(int* delay);
// Each frame: the time-outs of screen overlays and the text timer.
void update_overlay_and_text_timers();
// Each frame: the speech portrait's talking and blinking frames.
void update_speech_portrait();

// No speech: everything above back to its start values.
void reset_speech_state();

}  // namespace world
