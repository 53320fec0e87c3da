// Text display and speech: the boxes of Display and the characters' speech.
#pragma once

namespace ui {

// Clears the flag that marks speech as just finished (each presented frame
// does).
void clear_speech_just_finished();

void display_message(const char* text);

}  // namespace ui
