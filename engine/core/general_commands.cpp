#include "core/general_commands.h"

#include <cstdint>

#include "base/fatal.h"
#include "platform/random.h"

namespace core {

std::function<bool()> quit_confirm_dialog;

void QuitGame(int ask) {
  if (ask != 0 && quit_confirm_dialog && !quit_confirm_dialog()) return;
  base::shutdown_with_message("|You have exited.");
}

int Random(int max) {
  if (max < 0) return 0;
  return static_cast<int>(platform::random_next() % (static_cast<int64_t>(max) + 1));
}

}  // namespace core
