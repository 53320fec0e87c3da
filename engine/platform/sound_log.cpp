/*
 * Keeps one log callback in a shared atomic and, while it is set, has ALSA call a handler that
 * formats each error into a single line and passes it on.
 */
#include "platform/sound_log.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

std::atomic<SoundLogFn> g_log{nullptr};

void report(const char* file, int line, const char* function, int err, const char* format, ...) {
  SoundLogFn log = g_log.load();
  if (!log) return;
  char text[512];
  int n = std::snprintf(text, sizeof text, "ALSA lib %s:%d:(%s) ", file ? file : "?", line, function ? function : "?");
  // When the prefix fails or would fill the buffer it is dropped, so the size left for the message
  // cannot go negative.
  if (n < 0 || n >= static_cast<int>(sizeof text)) n = 0;
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text + n, sizeof text - static_cast<size_t>(n), format ? format : "", ap);
  va_end(ap);
  if (err != 0) {
    size_t used = std::strlen(text);
    std::snprintf(text + used, sizeof text - used, ": %s", snd_strerror(err));
  }
  log(text);
}

}  // namespace

void route_sound_library_errors(SoundLogFn log) {
  g_log.store(log);
  snd_lib_error_set_handler(log ? report : nullptr);
}

}  // namespace platform
