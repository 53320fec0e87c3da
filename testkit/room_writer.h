// Writes room files ("room%d.zol") of versions 17 to 22: the main block with
// its background and masks, and the optional blocks (object names, background
// frames, compiled script, script source, properties) in any order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "data/game_records.h"
#include "testkit/game_blocks.h"

namespace testkit {

// An 8-bit mask, or an image at the room's bytes per pixel.
struct RoomImageSpec {
  int width = 320;
  int height = 200;
  std::vector<uint8_t> pixels;  // width x height x bytes per pixel; empty: all 0
};

struct RoomHotspotSpec {
  int16_t walk_x = 0, walk_y = 0;
  std::string name;  // empty: "Hotspot %d"
  InteractionSpec interaction;
  PropertyValuesSpec properties;
};

struct RoomObjectSpec {
  int16_t sprite = 0, x = 0, y = 0, on = 1;
  int32_t baseline = -1;
  std::string name;
  InteractionSpec interaction;
  PropertyValuesSpec properties;
};

struct RoomRegionSpec {
  InteractionSpec interaction;
  int16_t light = 0;
  int32_t tint = 0;
};

struct WalkableAreaSpec {
  int16_t zoom = 0, light = 0;
  int16_t bottom_zoom = 0, top = -1, bottom = -1;  // version 18 and later
};

struct RoomMessageSpec {
  std::string text;  // a last byte of 200 marks a message that continues
  uint8_t speaker = 0;
  uint8_t flags = 0;
};

struct RoomSpec {
  int16_t version = 22;
  int32_t color_depth = 1;
  std::vector<int16_t> walkbehind_baselines;
  // The stored counts; the default -1 writes the size of the list (0 for an
  // empty hotspot list, which the reader takes as 20).
  int32_t stored_hotspot_count = -1;
  int32_t stored_object_count = -1;
  int32_t stored_region_count = -1;
  int32_t stored_message_count = -1;
  std::vector<RoomHotspotSpec> hotspots;  // at most 20; 20 are always written
  std::vector<std::vector<uint8_t>> polygons;  // 244 bytes each
  int16_t top = 40, bottom = 199, left = 0, right = 317;
  std::vector<RoomObjectSpec> objects;
  std::vector<data::InteractionVariable> local_variables;  // version 19 and later
  InteractionSpec room_interaction;
  std::vector<RoomRegionSpec> regions;  // version 21 and later
  int16_t width = 320, height = 200, resolution = 1;
  std::vector<WalkableAreaSpec> walkable_areas;
  std::string password;
  uint8_t options[10] = {};
  std::vector<RoomMessageSpec> messages;
  int16_t player_views[16] = {};
  std::vector<uint8_t> palette = std::vector<uint8_t>(1024, 0);
  RoomImageSpec background;  // at the room's colour depth
  RoomImageSpec region_mask, walkable_mask, walkbehind_mask, hotspot_mask;
  // Block 6 (written when there is more than one frame): frames 1 and later.
  std::vector<RoomImageSpec> extra_frames;
  std::vector<std::vector<uint8_t>> extra_frame_palettes;  // 1024 bytes each; missing ones zero
  uint8_t frame_speed = 5;
  std::vector<uint8_t> frame_palette_shared;  // version 20 and later, one per frame
  std::vector<uint8_t> compiled_script;       // block 7 when not empty
  std::string script_source;                  // block 2 when not empty
  bool has_properties = false;                // block 8
  PropertyValuesSpec room_properties;
};

struct RoomBlock {
  uint8_t type;
  std::vector<uint8_t> data;
  int64_t stored_length = -1;  // -1 stores the data's size
};

// The blocks of a room: the main block first, then object names (when an
// object has one), background frames, the compiled script, the script source
// and the properties, each when the RoomSpec has them.
std::vector<RoomBlock> room_blocks(const RoomSpec& spec);
std::vector<uint8_t> room_main_block(const RoomSpec& spec);
// Block contents of the optional blocks.
std::vector<uint8_t> room_object_names_block(const RoomSpec& spec);
std::vector<uint8_t> room_frames_block(const RoomSpec& spec);
std::vector<uint8_t> room_properties_block(const RoomSpec& spec);
std::vector<uint8_t> room_source_block(const std::string& source);

// The version word, the blocks in order and (unless left out) the end type.
std::vector<uint8_t> write_room_file(int16_t version, const std::vector<RoomBlock>& blocks, bool end_marker = true);
std::vector<uint8_t> write_room_file(const RoomSpec& spec);

// A room of `version` with one walkable area covering the room, a
// background of colour 1 and nothing else.
RoomSpec minimal_room(int16_t version = 22);

}  // namespace testkit
