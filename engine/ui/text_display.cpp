#include "ui/text_display.h"

#include <cstdio>

#include "base/not_built.h"

namespace ui {

void clear_speech_just_finished() { QAV_NOT_BUILT("ui::clear_speech_just_finished"); }

void display_message(const char* text) {
  QAV_NOT_BUILT("ui::display_message");
  // No box can be drawn: the text goes to the error stream, so that it is
  // not lost.
  std::fprintf(stderr, "%s\n", text ? text : "");
}

}  // namespace ui
