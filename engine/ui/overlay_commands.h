// The overlay commands scripts use: pictures and texts placed on the screen
// under ids 101..199 until removed, and speech shown in the background.
#pragma once

#include <cstdint>

#include "script/script_api.h"

namespace ui {

int32_t CreateGraphicOverlay(int32_t x, int32_t y, int32_t sprite, int32_t transparent);
// The text of a text overlay as it stands (already formatted).
int32_t create_text_overlay(int32_t x, int32_t y, int32_t width, int32_t font, int32_t colour, const char* text);
void set_text_overlay(int32_t id, int32_t x, int32_t y, int32_t width, int32_t font, int32_t colour,
                      const char* text);
void MoveOverlay(int32_t id, int32_t x, int32_t y);
void RemoveOverlay(int32_t id);
int32_t IsOverlayValid(int32_t id);
int32_t DisplaySpeechBackground(int32_t character, const char* text);

script::ScriptCommandTable overlay_script_commands();

}  // namespace ui
