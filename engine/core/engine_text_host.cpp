/*
 * Lets the text display run game frames, waits and drawing through the core's own functions,
 * adding no state of its own.
 */
#include "core/engine_text_host.h"

#include "core/events.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "ui/frame_input.h"

namespace core {

int EngineTextHost::game_speed() { return game_speed_fps; }
void EngineTextHost::run_cycles_until(int kind, const void* watched) { core::run_cycles_until(kind, watched); }
void EngineTextHost::run_game_frame() { game_cycle_with_wait(); }
void EngineTextHost::render_frame() { core::render_frame(); }
void EngineTextHost::end_skip_until_character_stops() { end_skip_until_char_stops(); }
// The key check needs the frame environment, which the text display does not pass, so it is
// supplied here.
void EngineTextHost::check_cutscene_skip_key(int key) { ui::check_cutscene_skip_key(frame_env(), key); }

}  // namespace core
