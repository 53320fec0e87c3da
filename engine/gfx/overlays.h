// Screen overlays: pictures drawn above the room and below the GUIs every
// frame, in screen coordinates, until they are removed (the boxes of text
// display, speech in the background, what scripts place, and the
// complete-screen overlay that hides the room).
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gfx/render.h"

namespace gfx {

constexpr int kAllOverlayTypes = -1;
constexpr int kMaxScreenOverlays = 10;

// Overlay types.
constexpr int kOverlayText = 1;            // a box of the text display
constexpr int kOverlayCompleteScreen = 2;  // hides the room
constexpr int kOverlayPortrait = 3;        // a speech portrait beside the text
constexpr int kOverlayNewScriptId = 100;   // take the lowest free script id
constexpr int kFirstScriptOverlayId = 101;
constexpr int kLastScriptOverlayId = 199;

// One overlay as saved games keep it (20 bytes). The bitmap word is a
// presence flag only; the picture itself is screen_overlay_bitmaps[i].
struct ScreenOverlay {
  uint32_t bitmap_word;
  int32_t type;
  int32_t x;  // screen pixels; kOverlayFollowsCharacter: above character y
  int32_t y;
  int32_t timeout;  // frames until it goes by itself; 0 none
};
static_assert(sizeof(ScreenOverlay) == 20, "ScreenOverlay is 20 bytes");
static_assert(offsetof(ScreenOverlay, type) == 4, "layout");
static_assert(offsetof(ScreenOverlay, timeout) == 16, "layout");

// The overlays in creation (= drawing) order; entries below
// screen_overlay_count are in use and own their bitmaps.
extern ScreenOverlay screen_overlay_list[kMaxScreenOverlays];
extern BITMAP* screen_overlay_bitmaps[kMaxScreenOverlays];
extern int screen_overlay_count;

// Appends an overlay that takes ownership of `bmp`, with time-out 0; returns
// its index. Type kOverlayNewScriptId takes the lowest id 101..199 that no
// overlay has (100 stays when none is free). An 11th overlay ends the game.
int create_screen_overlay(int x, int y, int type, BITMAP* bmp);
// The first overlay of `type`, -1 none.
int find_overlay_index(int type);
// Removes every overlay of `type` (kAllOverlayTypes: every overlay),
// destroying their bitmaps; the rest keep their order.
void remove_overlays_of_type(int type);

// The overlays on show, in their order.
std::vector<RenderOverlay> screen_overlays();
// Whether a complete-screen overlay is shown (no room sprites, no tint).
bool complete_screen_overlay_shown();
// Moves overlay `index` by (dx, dy) screen pixels.
void move_overlay_by(int index, int dx, int dy);

// Text overlays on show (speech, Display as an overlay).
int text_overlay_count();
int complete_overlay_count();
// Removes the text overlays (a skipped speech line).
void remove_text_overlays();

}  // namespace gfx
