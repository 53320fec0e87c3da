// Text display: a message shown in a text window until the player dismisses
// it (Display).
#pragma once

namespace ui {

void display_message(const char* text);

}  // namespace ui
