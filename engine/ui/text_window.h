// Text windows: Display's message box and the text-input window of InputBox.
#pragma once

#include <cstddef>
#include <string>

namespace ui {

// Display: a message box with `text`, until a key or a click.
void display_message(const std::string& text);
// The standard text-input window: false when none could be shown.
bool input_text_window(const std::string& prompt, std::string& text, size_t max_length);

}  // namespace ui
