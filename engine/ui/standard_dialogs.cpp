#include "ui/standard_dialogs.h"

#include "base/not_built.h"

namespace ui {

void restore_game_dialog() { QAV_NOT_BUILT("ui::restore_game_dialog"); }

}  // namespace ui
