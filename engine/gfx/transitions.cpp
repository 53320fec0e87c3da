#include "gfx/transitions.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/not_built.h"
#include "gfx/draw.h"
#include "script/play_state.h"

namespace gfx {

namespace {

constexpr int kExitFadeSpeed = 5;

// Sets entries 0..255 at once, without waiting for the retrace.
void set_whole_palette(const RGB* pal) { set_palette_range(pal, 0, PAL_SIZE - 1, FALSE); }

}  // namespace

void room_exit_transition() {
  if (base::plugin_event_hook(base::kPluginTransitionOut, 0)) return;
  const int effect = script::play_state.fade_effect;
  if (effect == kTransitionInstant || script::play_state.screen_tint >= 0) {
    set_whole_palette(::black_palette);  // the library's 256 black entries
  } else if (effect == kTransitionFade) {
    FadeOut(kExitFadeSpeed);
  } else if (effect == kTransitionBoxOut) {
    box_out_screen();
  } else if (effect == kTransitionDissolve || effect == kTransitionCrossfade) {
    keep_transition_screen();
  }
}

void fade_in_screen(int) { QAV_NOT_BUILT("gfx::fade_in_screen"); }

void run_transition_in(int) { QAV_NOT_BUILT("gfx::run_transition_in"); }

void apply_game_palette() {
  // Scripts write the record: a component the display cannot show is held
  // at its brightest.
  PALETTE shown;
  const RGB* pal = game_palette();
  for (int i = 0; i < PAL_SIZE; i++) {
    shown[i].r = static_cast<unsigned char>(std::min<int>(pal[i].r, 63));
    shown[i].g = static_cast<unsigned char>(std::min<int>(pal[i].g, 63));
    shown[i].b = static_cast<unsigned char>(std::min<int>(pal[i].b, 63));
    shown[i].filler = pal[i].filler;
  }
  set_whole_palette(shown);
}

void FadeOut(int) { QAV_NOT_BUILT("gfx::FadeOut"); }

void box_out_screen() { QAV_NOT_BUILT("gfx::box_out_screen"); }

void keep_transition_screen() { QAV_NOT_BUILT("gfx::keep_transition_screen"); }

}  // namespace gfx
