#include "ui/input_flush.h"

#include "base/not_built.h"

namespace ui {

void flush_pending_input() { QAV_NOT_BUILT("ui::flush_pending_input"); }

}  // namespace ui
