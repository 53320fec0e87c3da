#include "ui/text_display.h"

#include "base/not_built.h"

namespace ui {

void clear_speech_just_finished() { QAV_NOT_BUILT("ui::clear_speech_just_finished"); }

void display_message(const char* /*text*/) { QAV_NOT_BUILT("ui::display_message"); }

}  // namespace ui
