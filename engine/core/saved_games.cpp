#include "core/saved_games.h"

#include "base/not_built.h"

namespace core {

void save_game_slot(int /*slot*/, const char* /*description*/) { QAV_NOT_BUILT("core::save_game_slot"); }

bool write_game_state(const std::string&) {
  QAV_NOT_BUILT("core::write_game_state");
  return false;
}

bool restore_game_state(FILE*, const std::string&) {
  QAV_NOT_BUILT("core::restore_game_state");
  return false;
}

void restore_game_slot(int) { QAV_NOT_BUILT("core::restore_game_slot"); }

void restart_game() { QAV_NOT_BUILT("core::restart_game"); }

}  // namespace core
