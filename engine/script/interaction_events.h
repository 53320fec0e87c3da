// The interaction event dispatcher: a thing's event (a click in a cursor mode
// on a hotspot, an object, a character, an inventory item, a region, or the
// room's own events) runs the event's command list through the interaction
// interpreter, falls back to an any-click event, and reports events without
// commands to the global script's "unhandled_event". Dry runs answer whether
// anything would happen. The interaction variables (global and room-local)
// live here too.
//
// The commands that start interactions from the world (a click's location,
// walking to a hotspot, the room's objects) are world/interaction_commands.
#pragma once

#include <cstdint>

namespace data {
class NewInteraction;
class NewInteractionCommandList;
struct InteractionVariable;
}  // namespace data

namespace script {

// interaction_dry_run values.
constexpr int kNoDryRun = 0;
constexpr int kDryRunning = 1;
constexpr int kDryRunFoundHandler = 2;

// Event numbers by cursor mode: the object and character event, the hotspot
// event (-1 none), and the any-click events.
int object_event_for_mode(int mode);
int hotspot_event_for_mode(int mode);
constexpr int kObjectAnyClickEvent = 4;
constexpr int kHotspotAnyClickEvent = 5;
constexpr int kObjectUseInventoryEvent = 3;

// The thing whose interaction runs: a name pattern ("hotspot%d", "object%d",
// "character%d", "region%d", "inventory%d", "room") and its number.
void set_interaction_target(const char* format, int id);
const char* interaction_target_format();
int interaction_target_id();
// Puts the target back as it was when constructed.
class InteractionTargetGuard {
 public:
  InteractionTargetGuard();
  ~InteractionTargetGuard();
  InteractionTargetGuard(const InteractionTargetGuard&) = delete;
  InteractionTargetGuard& operator=(const InteractionTargetGuard&) = delete;

 private:
  char format_[32];
  int id_;
};

// Runs event `event` of `record`. `fallback_event` (-1 none) is the any-click
// event that the caller runs next when this one has no commands; with
// `check_used_inventory` an event whose conditions counted no command is
// reported as unhandled. 0 when the list ran out, -1 when it stopped early
// (or, in a dry run, when a handler was found).
int run_interaction_event(data::NewInteraction& record, int event, int fallback_event, bool check_used_inventory);
// Reports an event without commands to "unhandled_event" by the target's
// kind (nothing in a dry run, and nothing for the events that are not
// reported).
void run_unhandled_event(int event);

// The name of an interaction's script handler: the pattern formatted with
// `number`, "_" and the letter 'a' + n. The buffer is overwritten by the
// next call.
const char* make_interaction_function_name(const char* pattern, int number, int n);

// Interaction variables: 0 .. count - 1 global, 10000 + i the current
// room's i-th; any other number ends the game.
data::InteractionVariable& get_interaction_variable(int number);
// The first variable of that name (global ones first, then the room's),
// compared without regard to case; null when none.
data::InteractionVariable* find_interaction_variable(const char* name);
int32_t GetGraphicalVariable(const char* name);
void SetGraphicalVariable(const char* name, int32_t value);

// Back to a fresh game: no target, no dry run.
void reset_interaction_events();

}  // namespace script
