#include "ui/gui_draw.h"

#include "base/not_built.h"

namespace ui {

void draw_gui(int, BITMAP*) { QAV_NOT_BUILT("ui::draw_gui"); }

void poll_gui(int) { QAV_NOT_BUILT("ui::poll_gui"); }

}  // namespace ui
