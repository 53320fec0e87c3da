/*
 * Holds the per-room records and, in a parallel array, their variable-length script bytes. A
 * record's address links the two, so the script data functions need the record itself: a copy
 * would resolve to the spare slot. Before allocation and after freeing, room_state_for gives the
 * spare record for any number.
 */
#include "world/room_state.h"

#include <cstring>
#include <memory>

namespace world {

RoomState* room_states = nullptr;
RoomState spare_room_state;

namespace {

std::unique_ptr<RoomState[]> states;
// Saved room script data: one slot per room number 0 to 299, then the spare.
std::vector<uint8_t> script_data[kMaxRoomStates + 1];

// The record of room 299 gives 299; the spare, or any record outside the array, gives 300.
size_t slot_of(const RoomState& state) {
  if (room_states && &state >= room_states && &state < room_states + kMaxRoomStates)
    return static_cast<size_t>(&state - room_states);
  return kMaxRoomStates;
}

}  // namespace

void allocate_room_states() {
  states.reset(new RoomState[kMaxRoomStates]);
  room_states = states.get();
  // Needed because new[] leaves these plain members uninitialised.
  std::memset(room_states, 0, sizeof(RoomState) * kMaxRoomStates);
  for (int i = 0; i < kMaxRoomStates; i++) script_data[i].clear();
}

void free_room_states() {
  for (int i = 0; i < kMaxRoomStates; i++) script_data[i].clear();
  states.reset();
  room_states = nullptr;
}

RoomState& room_state_for(int room) {
  if (room_states && room >= 0 && room < kMaxRoomStates) return room_states[room];
  return spare_room_state;
}

const std::vector<uint8_t>& room_script_data(const RoomState& state) { return script_data[slot_of(state)]; }

void set_room_script_data(RoomState& state, std::vector<uint8_t> data, int32_t size) {
  script_data[slot_of(state)] = std::move(data);
  state.script_data_size = size;
  state.has_script_data = size > 0 ? 1 : 0;
}

void clear_room_script_data(RoomState& state) {
  script_data[slot_of(state)].clear();
  // clear() alone would keep the vector's capacity.
  script_data[slot_of(state)].shrink_to_fit();
  state.script_data_size = 0;
  state.has_script_data = 0;
}

void copy_interaction_counts(InteractionCounts& copy, const data::NewInteraction& from) {
  copy.event_count = from.event_count;
  for (int i = 0; i < data::kMaxInteractionEvents; i++) {
    copy.event_types[i] = from.event_types[i];
    copy.times_run[i] = from.times_run[i];
    copy.has_commands[i] = from.responses[i] ? 1 : 0;
  }
}

// Only the counters go back; event types and responses stay as the loaded room has them.
void restore_times_run(data::NewInteraction& to, const InteractionCounts& copy) {
  for (int i = 0; i < data::kMaxInteractionEvents; i++) to.times_run[i] = copy.times_run[i];
}

}  // namespace world
