#include "ui/text_window.h"

#include "base/not_built.h"

namespace ui {

bool input_text_window(const std::string&, std::string&, size_t) {
  QAV_NOT_BUILT("ui::input_text_window");
  return false;
}

}  // namespace ui
