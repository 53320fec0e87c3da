// The engine's answers to what the text display asks of the core
// (ui/text_display.h): the game's speed, game frames and waits, drawing a
// frame, and the cutscene-skip keys of a box's own loop.
#pragma once

#include "ui/text_display.h"

namespace core {

class EngineTextHost : public ui::TextHost {
 public:
  int game_speed() override;
  void run_cycles_until(int kind, const void* watched) override;
  void run_game_frame() override;
  void render_frame() override;
  void end_skip_until_character_stops() override;
  void check_cutscene_skip_key(int key) override;
};

}  // namespace core
