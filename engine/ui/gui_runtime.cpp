#include "ui/gui_runtime.h"

#include "base/not_built.h"

namespace ui {

void clear_popup_gui() { QAV_NOT_BUILT("ui::clear_popup_gui"); }

void update_gui_zorder() { QAV_NOT_BUILT("ui::update_gui_zorder"); }

void create_gui_bitmap(int /*gui*/) { QAV_NOT_BUILT("ui::create_gui_bitmap"); }

void destroy_gui_bitmaps() { QAV_NOT_BUILT("ui::destroy_gui_bitmaps"); }

}  // namespace ui
