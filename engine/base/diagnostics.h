// How the engine reports trouble short of a fatal error, and the fixed places
// where an add-on could hook in:
// - the debug console: a ring of 6 lines, of which the last 5 are shown;
// - "warnings.log": debug-mode warnings of this run only;
// - "mw.log": lines appended by the sprite cache's error reports;
// - the plug-in hooks, which answer "not handled" (no add-on is ever loaded).
// The fatal exit itself and ProgressGuard are in base/fatal.h.
#pragma once

#include <cstdint>
#include <cstdio>

namespace base {

// ---- Debug console.
constexpr int kDebugConsoleSlots = 6;
constexpr int kDebugTextSize = 100;     // 99 characters and a NUL
constexpr int kDebugLocationSize = 12;  // "G 123" and the like

struct DebugConsoleLine {
  char text[kDebugTextSize];
  char location[kDebugLocationSize];
};
static_assert(sizeof(DebugConsoleLine) == 112, "a console line is 112 bytes");

// What the reports say about where the engine stands: whether the game runs
// in debug mode, the room shown (-1 none) and the running script's location
// ("G 12" global script line 12, "R " the room's script, "? " another one;
// empty when no script runs). The core installs the one function that
// answers; until then there is no debug mode, no room and no script.
struct DiagnosticsContext {
  bool debug_mode = false;
  int room = -1;
  char script_location[kDebugLocationSize] = "";
};
using DiagnosticsContextFn = DiagnosticsContext (*)();
void set_diagnostics_context(DiagnosticsContextFn fn);
DiagnosticsContext diagnostics_context();

extern DebugConsoleLine debug_console_lines[kDebugConsoleSlots];
extern int debug_console_head;  // the slot written next
extern int debug_console_tail;  // the oldest line shown

// Formats the text (cut to 99 characters, formatting straight into the slot
// with its bound), stores it in the head slot with the script location of the
// diagnostics context and moves the ring on. Stored whether or not
// debug mode is on. Formats are the engine's own: text from scripts reaches
// here as a %s argument.
void debug_message(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The lines shown, oldest first (at most 5); returns their number.
int debug_console_visible(const DebugConsoleLine* out[kDebugConsoleSlots - 1]);
void clear_debug_console();
// Whether the console is shown (the backquote key toggles it in debug mode;
// it is drawn only while the game's debug mode is on). Hidden at start.
bool debug_console_shown();
void set_debug_console_shown(bool shown);

// ---- Logs. Both never fail the caller: a file that cannot be opened is skipped.
extern int warnings_log_fresh;  // 1 until the first warning of the run
// Only in the game's debug mode: "(in room %d): %s\n" into "warnings.log",
// emptied by the first warning of the run. The text is cut to 599 characters.
void debug_warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Appends "text\n" to "mw.log".
void write_log_line(const char* text);

// ---- Plug-in hook points. No add-on is loaded, so every answer is "not
// handled" and every caller takes its normal path.
enum PluginEvent : int {
  kPluginKeyPress = 0x1,          // data: the key; non-zero consumes it
  kPluginMouseClick = 0x2,        // data: button + 1; non-zero consumes it
  kPluginPostScreenDraw = 0x4,    // before the cursor and the debug console
  kPluginPreScreenDraw = 0x8,     // after the background, before the sprites
  kPluginSaveGame = 0x10,         // data: the open file, between the end markers
  kPluginRestoreGame = 0x20,      // data: the open file, after the game checks
  kPluginLeaveRoom = 0x80,        // data: the room
  kPluginEnterRoom = 0x100,       // data: the room
  kPluginTransitionIn = 0x200,    // non-zero skips the transition
  kPluginTransitionOut = 0x400,   // non-zero skips the transition
  kPluginFinalScreenDraw = 0x800, // non-zero skips the copy to the display
  kPluginTranslateText = 0x1000,  // data: the text; non-zero replaces it
};
void plugin_startup_hook();
void plugin_shutdown_hook();
intptr_t plugin_event_hook(int event, intptr_t data);
// Reached only with an external debugger attached, which never happens.
const char* plugin_debug_line_hook(const char* script_name, int line);
int plugin_channel_finished_hook(int channel);

}  // namespace base
