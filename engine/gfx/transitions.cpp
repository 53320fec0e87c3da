#include "gfx/transitions.h"

#include "base/not_built.h"

namespace gfx {

void room_exit_transition() { QAV_NOT_BUILT("gfx::room_exit_transition"); }

void fade_in_screen(int) { QAV_NOT_BUILT("gfx::fade_in_screen"); }

void run_transition_in(int) { QAV_NOT_BUILT("gfx::run_transition_in"); }

void apply_game_palette() { QAV_NOT_BUILT("gfx::apply_game_palette"); }

}  // namespace gfx
