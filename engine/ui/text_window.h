// Text windows: the text-input window of InputBox.
#pragma once

#include <cstddef>
#include <string>

namespace ui {

// The standard text-input window: false when none could be shown.
bool input_text_window(const std::string& prompt, std::string& text, size_t max_length);

}  // namespace ui
