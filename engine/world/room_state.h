// What a room keeps while the player is elsewhere: one RoomState per room
// number 0 to 299, and one spare record for every other number. RoomState is
// saved whole in saved games, so its 22224 bytes are a file format: its
// pointer words are presence flags, and what they stood for lives beside the
// records (the interaction copies keep only their counters, the room
// script's saved data is held by room_script_data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/interactions.h"
#include "world/room_object.h"

namespace world {

constexpr int kMaxRoomStates = 300;
constexpr int kRoomStateObjects = 20;
constexpr int kRoomStateHotspots = 20;
constexpr int kRoomStateRegions = 16;
constexpr int kRoomStateVariables = 100;

#pragma pack(push, 1)
// The 364-byte image of one NewInteraction: the event count, the event types
// and times-run counters, and for each event a word that marks a command list
// in the loaded room (never a pointer).
struct InteractionCounts {
  int32_t event_count;
  int32_t event_types[data::kMaxInteractionEvents];
  int32_t times_run[data::kMaxInteractionEvents];
  uint32_t has_commands[data::kMaxInteractionEvents];
};

struct RoomState {
  int32_t visited;  // 0 not entered since the game started or the room was reset
  int32_t object_count;
  RoomObject objects[kRoomStateObjects];
  int16_t reserved[15];
  uint8_t padding_998[2];
  int32_t script_data_size;  // bytes of saved room script data, 0 none
  uint32_t has_script_data;  // the data itself: room_script_data()
  InteractionCounts hotspot_interactions[kRoomStateHotspots];
  InteractionCounts object_interactions[kRoomStateObjects];
  InteractionCounts region_interactions[kRoomStateRegions];
  InteractionCounts room_interaction;
  uint8_t hotspot_enabled[kRoomStateHotspots];
  uint8_t region_enabled[kRoomStateRegions];
  int16_t walkbehind_baselines[16];
  int32_t interaction_variable_values[kRoomStateVariables];
};
#pragma pack(pop)

static_assert(sizeof(InteractionCounts) == 364, "an interaction copy is 364 bytes");
static_assert(sizeof(RoomState) == 22224, "RoomState is 22224 bytes");
static_assert(offsetof(RoomState, objects) == 8, "layout");
static_assert(offsetof(RoomState, reserved) == 968, "layout");
static_assert(offsetof(RoomState, script_data_size) == 1000, "layout");
static_assert(offsetof(RoomState, has_script_data) == 1004, "layout");
static_assert(offsetof(RoomState, hotspot_interactions) == 1008, "layout");
static_assert(offsetof(RoomState, object_interactions) == 8288, "layout");
static_assert(offsetof(RoomState, region_interactions) == 15568, "layout");
static_assert(offsetof(RoomState, room_interaction) == 21392, "layout");
static_assert(offsetof(RoomState, hotspot_enabled) == 21756, "layout");
static_assert(offsetof(RoomState, region_enabled) == 21776, "layout");
static_assert(offsetof(RoomState, walkbehind_baselines) == 21792, "layout");
static_assert(offsetof(RoomState, interaction_variable_values) == 21824, "layout");

// The 300 records of rooms 0 to 299 (null until allocate_room_states).
extern RoomState* room_states;
// Serves every room number outside 0 to 299.
extern RoomState spare_room_state;

// 300 zeroed records (and no saved script data): at start-up and whenever a
// game is unloaded.
void allocate_room_states();
void free_room_states();
// The record of `room`: its entry of room_states, else the spare record.
RoomState& room_state_for(int room);

// The saved global data of the room script that `state` kept (empty when
// none); held beside the record and marked by its has_script_data word.
const std::vector<uint8_t>& room_script_data(const RoomState& state);
void set_room_script_data(RoomState& state, std::vector<uint8_t> data, int32_t size);
// Frees the data; script_data_size and has_script_data become 0.
void clear_room_script_data(RoomState& state);

// The counters of a loaded interaction record into its copy, and back.
void copy_interaction_counts(InteractionCounts& copy, const data::NewInteraction& from);
void restore_times_run(data::NewInteraction& to, const InteractionCounts& copy);

}  // namespace world
