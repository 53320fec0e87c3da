/*
 * Carries out palette changes and screen shakes asked for by scripts. The palette commands edit
 * the game palette in place and then push the changed range to the display through
 * apply_palette_range, while UpdatePalette hands the whole job to the render host. ShakeScreen
 * blocks until it has finished, whereas ShakeScreenBackground stores its settings in the play
 * state and returns.
 */
#include "gfx/screen_effects.h"

#include <allegro.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "base/fatal.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "script/play_state.h"

namespace gfx {

namespace {

// 40 steps of 50 ms make two seconds. The count is even, so the last step of the loop shows the
// picture back at its own place.
constexpr int kShakeSteps = 40;
constexpr int kShakeStepMs = 50;

void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool hicolour_game() { return display_depth > 8; }

// Entries first..last of the game palette, as the display can show them.
void apply_palette_range(int first, int last) {
  // Entries outside first..last stay unset in this local copy, so the range given to
  // show_palette_range must be the one the loop filled. The limit of 63 applies to the copy, not
  // to the game palette.
  PALETTE shown;
  const RGB* pal = game_palette();
  for (int i = first; i <= last; i++) {
    shown[i].r = static_cast<unsigned char>(std::min<int>(pal[i].r, 63));
    shown[i].g = static_cast<unsigned char>(std::min<int>(pal[i].g, 63));
    shown[i].b = static_cast<unsigned char>(std::min<int>(pal[i].b, 63));
    shown[i].filler = 0;
  }
  show_palette_range(shown, first, last);
}

}  // namespace

void (*shake_step_wait)(int milliseconds) = sleep_ms;

void SetPalRGB(int index, int red, int green, int blue) {
  if (index < 0 || index > 255) base::shutdown_with_message("!SetPalRGB: index must be 0-255");
  if (hicolour_game()) dirty_all();
  set_palette_entry(index, red, green, blue, game_palette());
  apply_palette_range(index, index);
}

void CyclePalette(int start, int end) {
  if (hicolour_game()) dirty_all();
  if (start < 0 || start > 255 || end < 0 || end > 255)
    base::shutdown_with_message("!CyclePalette: start and end must be 0-255");
  RGB* pal = game_palette();
  // With colours A, B, C in entries 1 to 3, a call (1, 3) leaves B, C, A and a call (3, 1) leaves
  // C, A, B. Equal arguments take the second branch, move nothing and apply that single entry
  // again.
  if (end > start) {
    const RGB first = pal[start];
    for (int i = start; i < end; i++) pal[i] = pal[i + 1];
    pal[end] = first;
    apply_palette_range(start, end);
  } else {
    const RGB kept = pal[start];
    for (int i = start; i > end; i--) pal[i] = pal[i - 1];
    pal[end] = kept;
    apply_palette_range(end, start);
  }
}

void UpdatePalette() {
  if (hicolour_game()) dirty_all();
  if (!script::play_state.skipping_cutscene) render_host().restore_game_palette();
}

void ShakeScreen(int amount) {
  RenderHost& host = render_host();
  // Done before the cutscene test, so the skip ends even when no shaking follows.
  host.end_skip_until_character_stops();
  if (script::play_state.skipping_cutscene) return;
  BITMAP* display = host.display();
  if (!display) return;
  BitmapPtr grab;
  {
    DrawTargetGuard guard(display);
    grab.reset(grab_region(0, 0, display->w - 1, display->h - 1));
  }
  if (!grab) return;
  // The amount comes from a script: held to the screen's height.
  const int offset = std::max(-display->h, std::min(display->h, amount)) * resolution_multiplier_y;
  for (int step = 1; step <= kShakeSteps; step++) {
    shake_step_wait(kShakeStepMs);
    blit(grab.get(), display, 0, 0, 0, step % 2 ? offset : 0, grab->w, grab->h);
    host.poll_sound();
  }
  blit(grab.get(), display, 0, 0, 0, 0, grab->w, grab->h);
}

void ShakeScreenBackground(int delay, int amount, int length) {
  if (delay <= 1) base::shutdown_with_message("!ShakeScreenBackground: invalid delay parameter");
  script::play_state.shake_delay = delay;
  script::play_state.shake_amount = amount;
  script::play_state.shake_frames_left = length;
}

}  // namespace gfx
