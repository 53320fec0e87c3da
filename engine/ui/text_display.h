// Text display and speech: the blocking message box of Display and its
// relatives, the title-bar box, room and global messages with their
// inventory and global-int tokens, and characters' speech and thought (the
// talking view animated in the room, or a portrait beside the text). Every
// box is built with the text windows of ui/text_window.h and shown as a
// screen overlay.
#pragma once

#include <string>

namespace ui {

// What the text display asks of the core above it. The engine installs its
// own; tests a fake.
class TextHost {
 public:
  virtual ~TextHost() = default;
  // Frames a second.
  virtual int game_speed() = 0;
  // Runs game frames until the wait of `kind` on `watched` ends.
  virtual void run_cycles_until(int kind, const void* watched) = 0;
  // One game frame (DisplayAtY after a speech).
  virtual void run_game_frame() = 0;
  // Draws and presents one frame without running the game.
  virtual void render_frame() = 0;
  virtual void end_skip_until_character_stops() = 0;
  // A key read by a box's own loop, for the cutscene-skip keys.
  virtual void check_cutscene_skip_key(int key) = 0;
};
void set_text_host(TextHost* host);  // null: none
// The host in use; without one the text display ends the game.
TextHost& text_host();

// Display modes.
constexpr int kDisplayAsOverlay = 0;  // a text overlay, game frames run until it goes
constexpr int kDisplayOwnLoop = 1;    // the box's own loop until it is dismissed
constexpr int kDisplayScriptOverlay = 2;  // left as a script overlay; returns its id
// Shrink modes.
constexpr int kKeepWidth = 0;
constexpr int kShrinkToText = 1;
constexpr int kShrinkKeepRight = 2;
// x = -1 centres the box on the screen; x below -1 centres it on -x; y below
// 0 centres it vertically.
constexpr int kCentreOnScreen = -1;

// The box: returns the overlay's id in modes 2 and 100+, else 0. Speech
// colour 0: plain text in a text window; above 0: speech without a window in
// that colour; below 0: speech in a text-window GUI in colour -c.
int show_text_window_message(int x, int y, int width, const char* text, int mode, int font, int speech_colour,
                             bool thought, int shrink);
// The box in the speech font (speech colour not 0) or the normal font, with
// the voice prefix ("&12 ") handled.
int display_with_voice(int x, int y, int width, const char* text, int mode, int speech_colour, bool thought,
                       int shrink);
// Character `character` says or thinks `text`; x, y and width -1 for their
// defaults.
int show_character_speech(const char* text, bool apply_time, int character, int x, int y, int width, bool thought);
int show_character_speech_simple(const char* text, bool apply_time, int character);

// "@IN<n>@" (the player's count of item n) and "@GI<n>@" (global int n)
// expanded; at most limit - 3 characters are kept.
std::string expand_message_tokens(const char* text, size_t limit);
// Message n (room messages below 500, global ones 500..999), translated and
// expanded; the empty text for one that does not exist unless it must.
std::string get_message_by_number(int n, bool must_exist);
std::string global_message_text(int n);

// The box of the debugging screens and the engine's own messages: Display of
// the text as it is (on the error stream while no box can be drawn).
void display_message(const char* text);

extern int speech_was_shown;
extern int speech_shown_in_dialog;
extern int display_after_speech;

// Clears the flag that marks speech as just finished (each presented frame
// does).
void clear_speech_just_finished();

// The voice clips of speech (the audio part plays them).
void start_speech_voice(int character, int clip);
int stop_speech_voice();

// Back to the state at program start.
void reset_text_display();

}  // namespace ui
