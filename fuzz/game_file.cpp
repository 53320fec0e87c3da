// LoadGame on a fuzzed "mw2game.dta" (it only reads the file; game start is
// core's), then unload_game. A fatal error ends one input, not the run.
#include <cstdlib>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/game_writer.h"
#include "data/gui.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Whatever loaded stays inside its tables.
void check_loaded() {
  const data::GameDefinition& g = data::game_definition;
  check(g.font_count >= 0 && g.font_count <= data::kMaxFonts);
  check(g.character_count >= 0 && g.character_count <= data::kMaxCharacters);
  check(g.inventory_count >= 0 && g.inventory_count <= data::kMaxInventoryItems);
  check(g.gui_count >= 0 && g.gui_count <= data::kMaxGuis);
  check(data::views.size() <= static_cast<size_t>(data::kMaxViews));
  check(data::dialog_lines.size() <= static_cast<size_t>(data::kMaxDialogLines));
  for (const data::View& v : data::views) check(v.loop_count >= 0 && v.loop_count <= data::kMaxLoops);
  for (const data::DialogTopic& t : data::dialog_topics) check(t.option_count >= 0 && t.option_count <= data::kMaxDialogOptions);
  check(data::num_interaction_variables >= 0 && data::num_interaction_variables <= data::kMaxInteractionVariables);
  for (int i = 0; i < g.character_count; i++) check(g.character_interactions[i] != nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (base::set_throwing_exit_handler(), true);
  (void)ready;
  // The game file as the one member of an archive in the scratch folder.
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", std::vector<uint8_t>(data, data + size));
  std::vector<uint8_t> bytes = testkit::build_archive(archive);
  std::string path = fuzz_scratch_dir() + "/game.qav";
  fuzz_write_file(path, bytes.data(), bytes.size());
  if (data::open_archive(path.c_str()) != 0) std::abort();
  try {
    if (data::LoadGame() == 0) check_loaded();
  } catch (const base::EngineExit&) {
  }
  data::unload_game();
  data::open_archive(nullptr);
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  for (int version = data::kMinGameFileVersion; version <= data::kMaxGameFileVersion; version++) {
    sink.add(testkit::write_game_file(testkit::every_block_game(version)));
  }
  sink.add(testkit::write_game_file(testkit::minimal_game(23)));
}
