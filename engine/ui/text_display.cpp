#include "ui/text_display.h"

#include "base/not_built.h"

namespace ui {

void clear_speech_just_finished() { QAV_NOT_BUILT("ui::clear_speech_just_finished"); }

}  // namespace ui
