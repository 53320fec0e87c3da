#include "core/general_commands.h"

#include "core/fatal.h"

namespace core {

std::function<bool()> quit_confirm_dialog;

void QuitGame(int ask) {
  if (ask != 0 && quit_confirm_dialog && !quit_confirm_dialog()) return;
  shutdown_with_message("|You have exited.");
}

}  // namespace core
