#include "core/debug_info.h"

#include "base/not_built.h"

namespace core {

void toggle_debug_console() { QAV_NOT_BUILT("core::toggle_debug_console"); }
void show_room_information() { QAV_NOT_BUILT("core::show_room_information"); }
void show_engine_information() { QAV_NOT_BUILT("core::show_engine_information"); }

}  // namespace core
