// parse_input_timeline on fuzzed text, then the timeline's devices driven
// through every frame it names.
#include "platform/input_timeline.h"
#include "support/fuzz_seeds.h"

#include <string>

// Parses the input as timeline text and, if it is accepted, polls the resulting keyboard and mouse
// at the frames of its first 64 events. Rejected text ends the input at TimelineError.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<platform::TimelineEvent> events;
  try {
    events = platform::parse_input_timeline(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const platform::TimelineError&) {
    return 0;
  }
  long frame = 0;
  // The callback captures frame by reference, so assigning frame in the loop below moves the
  // timeline's clock.
  platform::InputTimeline t(events, [&] { return frame; });
  uint16_t bx, cx, dx;
  for (size_t i = 0; i < events.size() && i < 64; i++) {
    frame = events[i].frame;
    while (t.keys()->keypressed()) t.keys()->readkey();
    t.mouse()->presses(0);
    t.mouse()->presses(1);
    t.mouse()->state(&bx, &cx, &dx);
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  sink.add(std::string("20 move 200 100\n30 click 0 100 50\n40 key 1 97\n# end\n50 key 17 113\n"));
  sink.add(std::string("0 hold 3\n1 hold 0\n"));
  sink.add(std::string("5 key 1\n"));
}
