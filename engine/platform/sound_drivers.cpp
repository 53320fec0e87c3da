// Driver presence through the graphics library's detection.
#include "platform/sound_drivers.h"

#include <allegro.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {
namespace {

// The library's detection answers for an identifier it has no driver of with
// the voices of its "no sound" driver, which reads as found; so the identifier
// is first looked up in the system's own driver list.
bool listed(const _DRIVER_INFO* list, int id) {
  for (; list != nullptr && list->id != 0; list++) {
    if (list->id == id) return true;
  }
  return false;
}

// The sound libraries report failed probes on stderr, which is the terminal
// the console draws on; it is quiet for the length of the probe.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = dup(2);
    const int null_fd = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null_fd >= 0) dup2(null_fd, 2);
    if (null_fd >= 0) close(null_fd);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// `none` is the kind's "no driver" identifier; the list is the system's own,
// or the library's default one when the system has none.
bool present(int id, int none, _DRIVER_INFO* (*system_list)(void), const _DRIVER_INFO* default_list,
             int (*detect)(int)) {
  if (id == -1 || id == none) return true;
  if (system_driver == nullptr) return false;
  if (!listed(system_list ? system_list() : default_list, id)) return false;
  QuietStderr quiet;
  return detect(id) > 0;
}

}  // namespace

bool digital_driver_present(int id) {
  return present(id, DIGI_NONE, system_driver ? system_driver->digi_drivers : nullptr, _digi_driver_list,
                 detect_digi_driver);
}

bool midi_driver_present(int id) {
  return present(id, MIDI_NONE, system_driver ? system_driver->midi_drivers : nullptr, _midi_driver_list,
                 detect_midi_driver);
}

}  // namespace platform
