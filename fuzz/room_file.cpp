// load_room on fuzzed room files. One room record is reused, so every input
// also exercises the reset of whatever the previous input left in it.
#include <allegro.h>

#include <cstring>

#include "base/fatal.h"
#include "data/room_file.h"
#include "support/fuzz_seeds.h"
#include "support/scratch_dir.h"
#include "testkit/allegro_env.h"
#include "testkit/room_writer.h"
#include "testkit/scom_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The setup runs once, on the first input, and the record is never freed because later inputs
  // load into it again.
  static data::RoomDefinition* room = [] {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    data::room_load_poll_sound = [] {};  // no sound plays while the file is read
    return new data::RoomDefinition();
  }();
  static const std::string path = fuzz_scratch_dir() + "/room1.zol";
  fuzz_write_file(path, data, size);
  try {
    load_room(path.c_str(), *room);
  } catch (const base::EngineExit&) {
    // A load that ends in a fatal error may leave the record half filled, so its contents are not
    // checked; the next load has to cope with them.
    return 0;
  }
  // Whatever loaded stays within its tables.
  if (room->object_count < 0 || room->object_count > data::kMaxRoomObjects) std::abort();
  // Unlike objects and messages, hotspots and background frames need at least one entry after a
  // successful load.
  if (room->hotspot_count < 1 || room->hotspot_count > data::kMaxHotspots) std::abort();
  if (room->message_count < 0 || room->message_count > data::kMaxRoomMessages) std::abort();
  if (room->frame_count < 1 || room->frame_count > data::kMaxBackgroundFrames) std::abort();
  if (room->local_variables.size() > static_cast<size_t>(data::kMaxRoomLocalVariables)) std::abort();
  // A successful load must also leave these masks and the first background in place.
  if (!room->walkable_mask || !room->hotspot_mask || !room->region_mask || !room->frames[0]) std::abort();
  return 0;
}

// Adds one seed for each supported room version, with the optional parts filled so that the fuzzer
// starts from files that reach their readers.
void qav_fuzz_seeds(SeedSink& sink) {
  for (int16_t version = data::kMinRoomVersion; version <= data::kMaxRoomVersion; version++) {
    testkit::RoomSpec s = testkit::minimal_room(version);
    // Small images keep the seeds quick to run.
    for (testkit::RoomImageSpec* image :
         {&s.background, &s.walkable_mask, &s.walkbehind_mask, &s.hotspot_mask, &s.region_mask}) {
      image->width = 8;
      image->height = 6;
      // The 48 pixels are 8 x 6 and must change together with the size.
      image->pixels.assign(48, 1);
    }
    s.walkbehind_baselines = {0, 100};
    s.hotspots.resize(2);
    s.hotspots[1].interaction.event_types = {1, 2};
    // The null response gives the second event type no commands.
    s.hotspots[1].interaction.responses = {testkit::command_list({1, 2}), nullptr};
    testkit::RoomObjectSpec o;
    o.name = "Key";
    o.properties.values = {{"Weight", "3"}};
    s.objects = {o};
    s.regions.resize(2);
    s.messages = {{"Hello\xc8", 1, 0}, {"Bye", 0, 0}};
    data::InteractionVariable v{};
    std::strcpy(v.name, "n");
    s.local_variables = {v};
    // Copied after the loop above has shrunk the background, so the extra frame is 8 x 6 as well.
    testkit::RoomImageSpec frame = s.background;
    s.extra_frames = {frame};
    testkit::ScomImage scom;
    scom.global_data = std::vector<uint8_t>(8, 0);
    s.compiled_script = testkit::write_compiled_script(scom);
    s.script_source = "x";
    s.has_properties = true;
    sink.add(testkit::write_room_file(s));
  }
}
