// The replay reader on fuzzed bytes: open_replay_playback on a file of them,
// then some frames of playback, which consume the records as the game would.
// Fatal ends (script errors, out of sync) are caught; anything else that
// goes wrong is a fault.
#include <cstdio>

#include "base/fatal.h"
#include "data/game_file.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/play_state.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/replay_writer.h"
#include "ui/input.h"
#include "ui/mouse.h"

// The environment, mouse and key source are static because the input layer is handed their
// addresses and they must outlive the call. The layer and mouse state are reset for each input, so
// one replay does not colour the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static testkit::NoGameEnvironment env;
  static platform::ScriptedMouseDevice mouse;
  static platform::ScriptedKeySource keys;
  base::set_throwing_exit_handler();
  ui::reset_input_layer();
  ui::mouse_reset_state();
  ui::set_input_environment(&env);
  std::snprintf(data::game_definition.game_name, sizeof data::game_definition.game_name, "Test Game");
  data::game_definition.unique_id = 1234;
  platform::set_mouse_device(&mouse);
  platform::set_key_source(&keys);
  const std::string path = fuzz_scratch_dir() + "/fuzz.qvr";
  fuzz_write_file(path, data, size);
  snprintf(ui::replay_file_name, sizeof ui::replay_file_name, "%s", path.c_str());
  // Set again for each input, since the frame loop below depends on it and the previous run may
  // have cleared it.
  script::play_state.playback = 1;
  try {
    ui::open_replay_playback();
    // The limit of 300 ends a run whose playback never stops by itself.
    for (int frame = 0; frame < 300 && script::play_state.playback; frame++) {
      ui::count_replay_frame();
      ui::input_mouse_update(5);
      ui::input_mouse_button_state(frame % 3);
      ui::input_mouse_click();
      ui::input_mouse_wheel();
      if (ui::input_kbhit()) ui::input_getch();
      ui::input_key_state(frame % ui::kKnownKeyCount);
      ui::input_speech_done();
    }
  } catch (const base::EngineExit&) {
  }
  // Reached after a caught EngineExit too, so no playback carries over into the next input.
  ui::replay_stop_playback();
  return 0;
}

// All five seeds share one list of records, and each change to s stays for the later ones: the
// last still has format 3 and no start state.
void qav_fuzz_seeds(SeedSink& sink) {
  testkit::ReplaySpec s;
  s.record(1, 2, {10, 20}).record(2, 1, {0, 160, 100}).record(4, 4).record(5, 5, {65});
  s.record(6, 6, {1, 1}).record(7, 3, {0, -1}).record(8, 7, {1}).record(9, 8).record(12, 111);
  sink.add(testkit::build_replay(s));
  s.format = 1;
  sink.add(testkit::build_replay(s));
  s.format = 3;
  s.has_start_state = 0;
  sink.add(testkit::build_replay(s));
  s.word_count = 1000;
  sink.add(testkit::build_replay(s));
  s.version = "2.60.1";
  s.word_count.reset();
  sink.add(testkit::build_replay(s));
}
