// The script commands of text display and speech.
#pragma once

#include "script/script_api.h"

namespace ui {

script::ScriptCommandTable text_script_commands();

// The commands that take fixed arguments.
void DisplayAtY(int y, const char* text);
void DisplayMessage(int n);
void DisplayMessageAtY(int n, int y);
void DisplaySpeechAt(int x, int y, int width, int character, const char* text);
void SetTextWindowGUI(int gui);
void SetSpeechFont(int font);
void SetNormalFont(int font);
void SetSpeechStyle(int style);
void SetSkipSpeech(int mode);

}  // namespace ui
