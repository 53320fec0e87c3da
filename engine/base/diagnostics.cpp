// The debug console ring, the two logs and the plug-in hook points.
#include "base/diagnostics.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/fatal.h"

namespace base {

DebugConsoleLine debug_console_lines[kDebugConsoleSlots];
int debug_console_head = 0;
int debug_console_tail = 0;
int warnings_log_fresh = 1;

namespace {

DiagnosticsContextFn g_context = nullptr;
bool console_shown = false;

}  // namespace

// Nothing here calls `fn`; it is kept and asked afresh for each report, so the answers follow the
// engine's state at that moment.
void set_diagnostics_context(DiagnosticsContextFn fn) { g_context = fn; }
// Before a function is installed the default context is returned: debug mode off, room -1, empty
// location.
DiagnosticsContext diagnostics_context() { return g_context ? g_context() : DiagnosticsContext(); }

void debug_message(const char* format, ...) {
  DebugConsoleLine& slot = debug_console_lines[debug_console_head];
  va_list ap;
  va_start(ap, format);
  // The bound is the slot's: a longer text is cut, never written past it.
  std::vsnprintf(slot.text, sizeof slot.text, format, ap);
  va_end(ap);
  const DiagnosticsContext where = diagnostics_context();
  std::snprintf(slot.location, sizeof slot.location, "%s", where.script_location);
  debug_console_head = (debug_console_head + 1) % kDebugConsoleSlots;
  // Head equal to tail has to mean an empty ring, so when the head catches up the tail gives up
  // its oldest line. One slot therefore stays free: after five messages head is 5 and tail 0; the
  // sixth moves head to 0 and tail to 1, leaving slots 1 to 5 on show.
  if (debug_console_head == debug_console_tail) debug_console_tail = (debug_console_tail + 1) % kDebugConsoleSlots;
}

int debug_console_visible(const DebugConsoleLine* out[kDebugConsoleSlots - 1]) {
  int n = 0;
  // The pointers lead into the ring itself, so a later message can overwrite the text behind them.
  for (int i = debug_console_tail; i != debug_console_head; i = (i + 1) % kDebugConsoleSlots) out[n++] = &debug_console_lines[i];
  return n;
}

void clear_debug_console() {
  std::memset(debug_console_lines, 0, sizeof debug_console_lines);
  debug_console_head = debug_console_tail = 0;
}

bool debug_console_shown() { return console_shown; }
void set_debug_console_shown(bool shown) { console_shown = shown; }

void debug_warning(const char* format, ...) {
  const DiagnosticsContext where = diagnostics_context();
  // Leaving here keeps warnings_log_fresh as it was, so the log of an earlier run is emptied only
  // by a warning that is really written.
  if (!where.debug_mode) return;
  char text[600];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  FILE* f = std::fopen("warnings.log", warnings_log_fresh ? "wt" : "at");
  if (!f) return;
  // Cleared only after the file has opened; if opening fails, the next warning still starts the
  // file anew.
  warnings_log_fresh = 0;
  std::fprintf(f, "(in room %d): %s\n", where.room, text);
  std::fclose(f);
}

void write_log_line(const char* text) {
  FILE* f = std::fopen("mw.log", "at");
  if (!f) return;
  std::fprintf(f, "%s\n", text);
  std::fclose(f);
}

void plugin_startup_hook() {}
void plugin_shutdown_hook() {}
intptr_t plugin_event_hook(int, intptr_t) { return 0; }
const char* plugin_debug_line_hook(const char*, int) { return nullptr; }
int plugin_channel_finished_hook(int) { return 0; }

}  // namespace base
