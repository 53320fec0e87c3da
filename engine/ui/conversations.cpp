#include "ui/conversations.h"

#include "base/not_built.h"

namespace ui {

void run_dialog(int) { QAV_NOT_BUILT("ui::run_dialog"); }

}  // namespace ui
