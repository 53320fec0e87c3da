// A private X server that a test starts itself, so that it can read the
// engine's window back while the engine runs on it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

class PrivateDisplay {
 public:
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;
  // ":N", empty when the server did not start.
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The top-left w x h pixels of the first mapped top-level window of at least
// that size on `display`, as 0xRRGGBB rows; empty when there is none.
std::vector<uint32_t> grab_window(const std::string& display, int w, int h);

// The same pixels read from the screen itself (the root window, over the
// place where that window lies), each turned into 0xRRGGBB through the
// visual's own channel masks; empty when there is no such window.
std::vector<uint32_t> grab_screen_under_window(const std::string& display, int w, int h);

}  // namespace e2e
