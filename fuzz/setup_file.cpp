// load_setup_file on a fuzzed "mwsetup.cfg", then item reads of keys that
// are and are not there.
#include <unistd.h>

#include <cstring>

#include "script/play_state.h"
#include "core/setup_file.h"
#include "support/fuzz_seeds.h"
#include "support/in_scratch_dir.h"
#include "support/scratch_dir.h"

// Turns each input into the setup file, loads it and queries the result. Config and play state are
// globals, so both are reset before the load; otherwise one input's settings could reach the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs chdir on the first call only; the plain file name below depends on it.
  static const bool in_scratch = chdir(fuzz_scratch_dir().c_str()) == 0;
  if (!in_scratch) return 0;
  fuzz_write_file("mwsetup.cfg", data, size);
  core::setup_config = core::SetupConfig();
  std::memset(&script::play_state, 0, sizeof script::play_state);
  core::load_setup_file("/nonexistent/engine");
  std::string value;
  core::read_setup_item("sound", "digiindx", value);
  core::read_setup_item("", "", value);
  core::read_setup_int("misc", "x");
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(std::string("[sound]\r\ndigiindx=0\r\ndigiid=-1\r\nmidiindx=0\r\nmidiid=-1\r\n\r\n[misc]\r\nscreenres=1\r\n"));
  sink.add(std::string("[misc]\ndatadir=C:\\GAMES\\\ndatafile=story.qav\ncachemax=99999999\nreplay=r.dat\n"
                       "refresh=-70000\nscreenres=-5\nforceletterbox=1\n[language]\ntranslation=Deutsch"));
  // A section given twice with conflicting usevox values, and a 400-character key.
  sink.add(std::string("[sound]\nusevox = 0\nusespeech\t=\t0\n[sound]\nusevox=1\n") + std::string(400, 'k') + "=1\n");
}
