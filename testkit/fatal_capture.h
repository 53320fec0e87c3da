// Runs code under the throwing exit handler and tells how it ended.
#pragma once

#include <functional>
#include <string>

#include "base/fatal.h"

namespace testkit {

// The message of the fatal exit `f` ends in, or "" when it returns. The
// throwing exit handler must be installed (set_throwing_exit_handler).
inline std::string fatal_message_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const base::EngineExit& e) {
    return e.message;
  }
  return "";
}

}  // namespace testkit
