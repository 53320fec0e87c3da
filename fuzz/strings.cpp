// The data-file string readers on fuzzed bytes.
#include "data/strings.h"
#include "support/fuzz_seeds.h"

// The input is a run of commands on one shared reader: a byte picks a string function, which takes
// its own bytes from the same stream. The loop stops at the end of the data or at the first
// DataError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  data::DataReader r(data, size);
  char small[15];
  char big[500];
  try {
    while (!r.at_end()) {
      switch (r.u8() % 5) {
        case 0: read_string_limited(small, r, sizeof small); break;
        case 1: read_scrambled_string(r, small, sizeof small); break;
        case 2: read_scrambled_string(r, big, sizeof big); break;
        case 3: (void)read_scrambled_string(r); break;
        default: (void)read_string(r); break;
      }
    }
  } catch (const data::DataError&) {
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  data::DataWriter w;
  for (uint8_t op = 0; op < 5; op++) {
    w.u8(op);
    if (op == 0 || op == 4) {
      // At 29 characters this is longer than the 15-byte buffer of case 0.
      write_string("a plain string of some length", w);
    } else {
      write_scrambled_string("a scrambled string", w);
    }
  }
  sink.add(w.data());
}
