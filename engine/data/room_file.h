// Room files ("room%d.zol", "intro.zol" for room 0): one room's backgrounds
// and masks, walk-behind baselines, hotspots, objects, regions, walkable
// areas with their scaling and light, messages, interactions, local
// interaction variables, custom properties and the compiled room script.
//
// The file is an int16 room version (17 to 22) and then typed blocks in any
// order up to a type byte 0xFF: one type byte, an int32 length L and L bytes;
// the next block always starts L bytes behind the length field. load_room is
// the only reader; the room change (world/room.h) is its only caller.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/game_records.h"
#include "data/interactions.h"
#include "data/properties.h"
#include "data/stream.h"

namespace data {

struct CompiledScript;

constexpr int kMinRoomVersion = 17;
constexpr int kMaxRoomVersion = 22;

constexpr int kMaxRoomObjects = 20;
constexpr int kMaxHotspots = 20;
constexpr int kMaxRegions = 16;
constexpr int kMaxWalkBehinds = 16;
constexpr int kMaxWalkableAreas = 16;
constexpr int kMaxRoomMessages = 100;
constexpr int kMaxRoomPolygons = 15;
constexpr int kRoomPolygonSize = 244;
constexpr int kRoomAnimationSize = 244;
constexpr int kMaxBackgroundFrames = 5;
// A room keeps the values of at most this many local variables while the
// player is elsewhere, so a room may not declare more.
constexpr int kMaxRoomLocalVariables = 100;
constexpr int kRoomNameSize = 30;
constexpr int kRoomPasswordSize = 11;
constexpr int kRoomOptionCount = 10;
// Room messages are read through a buffer of this size.
constexpr int kRoomMessageBufferSize = 3000;
// A bottom zoom of this value: the walkable area has one fixed zoom.
constexpr int16_t kNoContinuousScaling = -10000;

// Room option bytes.
constexpr int kRoomOptionStartMusic = 0;
constexpr int kRoomOptionSaveRefused = 1;
constexpr int kRoomOptionPlayerHidden = 2;
constexpr int kRoomOptionPlayerView = 3;
constexpr int kRoomOptionMusicVolume = 4;

// Message flags.
constexpr uint8_t kMessageContinues = 1;  // the next message follows at once
constexpr uint8_t kMessageShown = 2;      // read by the message display
// A stored message that ends in this byte continues with the next one.
constexpr uint8_t kMessageContinueMark = 200;

// Block types.
enum RoomBlockType : uint8_t {
  kRoomBlockMain = 1,
  kRoomBlockScriptSource = 2,
  kRoomBlockOldFormat1 = 3,
  kRoomBlockOldFormat2 = 4,
  kRoomBlockObjectNames = 5,
  kRoomBlockBackgroundFrames = 6,
  kRoomBlockCompiledScript = 7,
  kRoomBlockProperties = 8,
  kRoomBlockEnd = 0xFF,
};

#pragma pack(push, 1)
struct RoomObjectStart {
  int16_t sprite;
  int16_t x;
  int16_t y;  // the object's top edge
  int16_t unused;
  int16_t on;
};

struct RoomMessageInfo {
  uint8_t speaker;  // character + 1; 0 or below: a plain message
  uint8_t flags;    // kMessageContinues, kMessageShown
};

struct RoomPoint {
  int16_t x;
  int16_t y;
};
#pragma pack(pop)

static_assert(sizeof(RoomObjectStart) == 10, "object start records are 10 bytes");
static_assert(sizeof(RoomMessageInfo) == 2, "message infos are 2 bytes");
static_assert(sizeof(RoomPoint) == 4, "walk-to points are 4 bytes");

struct RoomDefinition {
  // The defaults below, and empty interaction records for every hotspot,
  // object, region and the room.
  RoomDefinition();
  ~RoomDefinition();
  RoomDefinition(const RoomDefinition&) = delete;
  RoomDefinition& operator=(const RoomDefinition&) = delete;

  // Masks: 8-bit bitmaps whose pixel value is the area, walk-behind, hotspot
  // or region number; null until loaded.
  BITMAP* walkable_mask = nullptr;
  BITMAP* walkbehind_mask = nullptr;
  BITMAP* hotspot_mask = nullptr;
  BITMAP* region_mask = nullptr;
  PALETTE palette = {};  // the palette of background frame 0

  int16_t walkbehind_count = 0;
  int16_t walkbehind_baselines[kMaxWalkBehinds] = {};
  int32_t polygon_count = 0;  // read and kept, not used by the engine
  uint8_t polygons[kMaxRoomPolygons][kRoomPolygonSize] = {};
  int16_t left = 0, right = 317, top = 40, bottom = 199;  // edges
  int16_t object_count = 0;
  int16_t message_count = 0;
  RoomObjectStart objects[kMaxRoomObjects] = {};
  char password[kRoomPasswordSize] = {};  // stored with the key phrase added
  uint8_t options[kRoomOptionCount] = {};
  std::unique_ptr<char[]> messages[kMaxRoomMessages];
  RoomMessageInfo message_infos[kMaxRoomMessages] = {};
  int16_t walkable_views[kMaxWalkableAreas] = {};  // the player's view on each area, 0 none
  int16_t region_light[kMaxRegions] = {};
  int32_t region_tint[kMaxRegions] = {};  // 0 none
  int32_t region_count = 0;  // regions the file describes
  int32_t hotspot_count = 0;
  RoomPoint hotspot_walk_to[kMaxHotspots] = {};
  char hotspot_names[kMaxHotspots][kRoomNameSize] = {};
  int32_t object_baselines[kMaxRoomObjects];  // -1 none
  int16_t width = 320, height = 200;  // game units
  int16_t resolution = 1;             // 1 low, 2 high resolution
  int32_t walkable_area_count = 0;
  int16_t area_zoom[kMaxWalkableAreas] = {};  // with continuous scaling: at the top row
  int16_t area_light[kMaxWalkableAreas] = {};
  int16_t area_bottom_zoom[kMaxWalkableAreas];  // kNoContinuousScaling: one fixed zoom
  int16_t area_top[kMaxWalkableAreas];          // -1 none
  int16_t area_bottom[kMaxWalkableAreas];       // -1 none
  char object_names[kMaxRoomObjects][kRoomNameSize] = {};
  int32_t color_depth = 1;  // bytes per pixel of the room's images

  // Null also when the file's compiled script could not be read (the reason
  // is in script_error_text); `holds_script` tells that from a room without one.
  std::unique_ptr<CompiledScript> script;
  bool holds_script = false;  // the file has a compiled-script block
  std::unique_ptr<char[]> script_source;  // with a NUL behind it
  int32_t script_source_length = 0;

  int32_t frame_count = 1;  // background frames, 1 to 5
  int32_t frame_speed = 5;  // game frames per background frame
  BITMAP* frames[kMaxBackgroundFrames] = {};  // frame 0 is the main background
  PALETTE frame_palettes[kMaxBackgroundFrames] = {};
  uint8_t frame_palette_shared[kMaxBackgroundFrames] = {};

  std::unique_ptr<NewInteraction> hotspot_interactions[kMaxHotspots];
  std::unique_ptr<NewInteraction> object_interactions[kMaxRoomObjects];
  std::unique_ptr<NewInteraction> region_interactions[kMaxRegions];
  std::unique_ptr<NewInteraction> room_interaction;
  std::vector<InteractionVariable> local_variables;

  PropertyValues room_properties;
  PropertyValues hotspot_properties[kMaxHotspots];
  PropertyValues object_properties[kMaxRoomObjects];
};

// The room now loaded; refilled at every room change.
extern RoomDefinition current_room;

// Reads the room file at `path` (opened through the archive) into `room`.
// Every failure ends the game through shutdown_with_message; there is never a
// partly loaded room to return to.
void load_room(const char* path, RoomDefinition& room);
// Block 1 of a room file of `version`, read from `in`; `path` names the file
// in messages. A count beyond its table that has a message of its own ends
// the game with it; a short read or any other bad count is a DataError, which
// load_room turns into its message.
void read_room_main_block(RoomDefinition& room, const char* path, DataReader& in, int version);
void free_room_messages(RoomDefinition& room);

// The value of `mask` at (x, y) for use as an index into a table of `limit`
// entries: 0 outside the bitmap, and for values beyond the table (a mask
// drawn with more areas than the room has tables for).
int room_mask_value(BITMAP* mask, int x, int y, int limit);

// Called between the steps of loading so that music goes on playing; the
// engine installs the sound channels' poll here. A room loaded before that
// is a fatal error.
extern void (*room_load_poll_sound)();

}  // namespace data
