#include "ui/text_window.h"

#include <cstdio>

#include "base/not_built.h"

namespace ui {

void display_message(const std::string& text) {
  QAV_NOT_BUILT("ui::display_message");
  // No box can be drawn: the text goes to the error stream, so that it is
  // not lost.
  std::fprintf(stderr, "%s\n", text.c_str());
}

bool input_text_window(const std::string&, std::string&, size_t) {
  QAV_NOT_BUILT("ui::input_text_window");
  return false;
}

}  // namespace ui
