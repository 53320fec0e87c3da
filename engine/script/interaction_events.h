// The interaction event dispatcher: a thing's event (a click in a cursor mode
// on a hotspot, an object, a character, an inventory item, a region, or the
// room's own events) runs the event's command list through the interaction
// interpreter, falls back to an any-click event, and reports events without
// commands to the global script's "unhandled_event". Not built yet: its steps
// say so and run nothing.
#pragma once

namespace data {
class NewInteraction;
}  // namespace data

namespace script {

// The thing whose interaction runs: a name pattern ("hotspot%d", "object%d",
// "character%d", "region%d", "inventory%d", "room") and its number.
void set_interaction_target(const char* format, int id);

// Runs event `event` of `record`. `fallback_event` (-1 none) is the any-click
// event that the caller runs next when this one has no commands; with
// `check_used_inventory` an event whose conditions counted no command is
// reported as unhandled. 0 when the list ran out, -1 when it stopped early.
int run_interaction_event(data::NewInteraction& record, int event, int fallback_event, bool check_used_inventory);

}  // namespace script
