// read_gui on fuzzed bytes.
#include <cstdlib>
#include <memory>

#include "base/fatal.h"
#include "data/game_records.h"
#include "support/fuzz_seeds.h"
#include "testkit/game_writer.h"
#include "testkit/gui_writer.h"
#include "data/gui.h"

// Parses the input into a game record and GUI table that are static, so each input runs on top of
// what the previous one left there. After a normal return gui_count is checked before it is used
// to index gui_array, and every control a GUI counts must resolve to a non-null pointer. DataError
// and EngineExit simply end the input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (base::set_throwing_exit_handler(), true);
  (void)ready;
  static auto game = std::make_unique<data::GameDefinition>();
  static data::GUIMain gui_array[data::kMaxGuis];
  data::DataReader in(data, size);
  try {
    read_gui(in, gui_array, *game);
    if (game->gui_count < 0 || game->gui_count > data::kMaxGuis) std::abort();
    for (int i = 0; i < game->gui_count; i++) {
      for (int c = 0; c < gui_array[i].control_count; c++) {
        if (!gui_array[i].control(c)) std::abort();
      }
    }
  } catch (const data::DataError&) {
  } catch (const base::EngineExit&) {
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  // The same block is written under four version numbers, with a slider, a text box and a filled
  // list box in each.
  for (int version : {0, 100, 103, 105}) {
    testkit::GuiBlockSpec s = testkit::every_block_game(26).gui;
    s.version = version;
    s.sliders = {testkit::SliderSpec{}};
    s.text_boxes = {testkit::TextBoxSpec{}};
    testkit::ListBoxSpec lb;
    lb.items = {"one", "two"};
    s.list_boxes = {lb};
    sink.add(testkit::gui_block_bytes(s));
  }
}
