// The debug console ring, the two logs, the rep-exec-always guard and the
// plug-in hook points.
#include "core/diagnostics.h"

#include <cstdarg>
#include <cstring>

#include "core/fatal.h"
#include "core/frame_env.h"
#include "script/compiled_script.h"

namespace core {

// This ring and its indexes belong to namespace core and are separate from the ones of the same
// names in base: a message stored in one does not appear in the other.
DebugConsoleLine debug_console_lines[kDebugConsoleSlots];
int debug_console_head = 0;
int debug_console_tail = 0;
int warnings_log_fresh = 1;

namespace {

// Writes the kind of the running script and its line, such as "R 40", or an empty string when no
// script runs.
void location_text(char* out) {
  const char* prefix = nullptr;
  // Each kind must either set the prefix or return, because a null prefix must not reach the %s
  // below; a new kind needs its own case.
  switch (frame_env().running_script_kind()) {
    case ScriptKind::kNone:
      out[0] = 0;
      return;
    case ScriptKind::kGlobal:
      prefix = "G ";
      break;
    case ScriptKind::kRoom:
      prefix = "R ";
      break;
    case ScriptKind::kOther:
      prefix = "? ";
      break;
  }
  std::snprintf(out, kDebugLocationSize, "%s%d", prefix, current_script_line);
}

}  // namespace

void debug_message(const char* format, ...) {
  DebugConsoleLine& slot = debug_console_lines[debug_console_head];
  va_list ap;
  va_start(ap, format);
  // The bound is the slot's: a longer text is cut, never written past it.
  std::vsnprintf(slot.text, sizeof slot.text, format, ap);
  va_end(ap);
  // The location is taken at the time of the message, so it still names the right script line when
  // the console is drawn later.
  location_text(slot.location);
  debug_console_head = (debug_console_head + 1) % kDebugConsoleSlots;
  // The ring is full when the head reaches the tail; the oldest line is dropped so that equal
  // indexes keep meaning empty.
  if (debug_console_head == debug_console_tail) debug_console_tail = (debug_console_tail + 1) % kDebugConsoleSlots;
}

int debug_console_visible(const DebugConsoleLine* out[kDebugConsoleSlots - 1]) {
  int n = 0;
  // Runs from the oldest line up to, but not including, the slot written next.
  for (int i = debug_console_tail; i != debug_console_head; i = (i + 1) % kDebugConsoleSlots) out[n++] = &debug_console_lines[i];
  return n;
}

void clear_debug_console() {
  std::memset(debug_console_lines, 0, sizeof debug_console_lines);
  debug_console_head = debug_console_tail = 0;
}

void debug_warning(const char* format, ...) {
  // Outside debug mode nothing is formatted and the file is not touched.
  if (*frame_play_fields().debug_mode == 0) return;
  char text[600];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  FILE* f = std::fopen("warnings.log", warnings_log_fresh ? "wt" : "at");
  if (!f) return;
  // Later warnings append from here on; a failed open never gets this far, so the next try still
  // empties the file.
  warnings_log_fresh = 0;
  std::fprintf(f, "(in room %d): %s\n", frame_env().displayed_room(), text);
  std::fclose(f);
}

void write_log_line(const char* text) {
  FILE* f = std::fopen("mw.log", "at");
  if (!f) return;
  std::fprintf(f, "%s\n", text);
  std::fclose(f);
}

void forbid_in_rep_exec_always() {
  // Returns normally unless repeatedly_execute_always is running; then the game ends, so code
  // after the call can count on not being inside it.
  if (frame_env().in_rep_exec_always()) shutdown_with_message("!This command cannot be used within repeatedly_execute_always");
}

void plugin_startup_hook() {}
void plugin_shutdown_hook() {}
intptr_t plugin_event_hook(int, intptr_t) { return 0; }
const char* plugin_debug_line_hook(const char*, int) { return nullptr; }
int plugin_channel_finished_hook(int) { return 0; }

}  // namespace core
