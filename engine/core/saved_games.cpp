#include "core/saved_games.h"

#include "base/not_built.h"

namespace core {

void save_game_slot(int /*slot*/, const char* /*description*/) { QAV_NOT_BUILT("core::save_game_slot"); }

}  // namespace core
