/*
 * Turns clicks and script calls into the interaction events of objects, characters, hotspots and
 * regions. ProcessClick locates the click, then either walks the player or passes the location to
 * dispatch_click, which leads to one of the Run functions. Those name the target, note any
 * inventory item in use and hand the thing's record to script::run_interaction_event. The
 * availability queries take the same route with the dry-run state set in play_state and read that
 * state back as their answer. location_id from the click's query must stay untouched until
 * dispatch_click has read it.
 */
#include "world/interaction_commands.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/game_file.h"
#include "data/interactions.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "world/character_commands.h"
#include "world/hit_test.h"
#include "world/inventory.h"
#include "world/room.h"

namespace world {

namespace {

// Kept at 1 or more because the viewport is divided by it.
int mult_x() { return gfx::resolution_multiplier_x > 0 ? gfx::resolution_multiplier_x : 1; }
int mult_y() { return gfx::resolution_multiplier_y > 0 ? gfx::resolution_multiplier_y : 1; }

// A thing without a record (none was read for it) has no commands.
data::NewInteraction& record_or_empty(const std::unique_ptr<data::NewInteraction>& record) {
  // Static, so the returned reference outlives the call. All things without a record share this
  // one object, so it has to stay empty.
  static data::NewInteraction empty;
  return record ? *record : empty;
}

// Covers a missing character array too, so a true result is enough to index script::characters.
bool valid_character(int n) {
  return script::characters && n >= 0 && n < std::min(data::game_definition.character_count, data::kMaxCharacters);
}

// Gives 0 with no room loaded, which makes RunObjectInteraction refuse every number.
int room_object_count() {
  if (!current_room_state) return 0;
  return std::max(0, std::min<int>(current_room_state->object_count, data::kMaxRoomObjects));
}

int player() { return data::game_definition.player_character; }

// The event of `mode` with the any-click event behind it, as objects and
// characters run them; the result of the first part that ran.
int run_mode_event(data::NewInteraction& record, int mode) {
  const int event = script::object_event_for_mode(mode);
  // A mode without an event reports 0, as if nothing ran, and the callers go on to the any-click
  // event.
  if (event < 0) return 0;
  return script::run_interaction_event(record, event, script::kObjectAnyClickEvent,
                                       event == script::kObjectUseInventoryEvent);
}

// Called before the event is run, so that mode 4 handlers already find the item in play_state.
// Other modes leave the previous item in place.
void store_used_item(int mode) {
  if (mode == 4 && valid_character(player())) script::play_state.used_inventory_item = script::characters[player()].active_inventory;
}

// Step 4 of a click: what lies there runs its interaction for `mode`.
void dispatch_click(int type, int room_x, int room_y, int mode) {
  // Characters and objects are looked up again from the room point, while hotspots rely on
  // location_id from the preceding query.
  switch (type) {
    case kLocationCharacter:
      check_click_on_character(room_x, room_y, mode);
      break;
    case kLocationObject:
      check_click_on_object(room_x, room_y, mode);
      break;
    default:
      // Nothing there counts as the room background, hotspot 0.
      RunHotspotInteraction(type == kLocationHotspot ? location_id : 0, mode);
      break;
  }
}

// The location query of a click: the GUI under the mouse is ignored for it.
int click_location(int x, int y, int& room_x, int& room_y) {
  // Set right before the query, which clears it again, so later queries respect the GUI as usual.
  force_location_under_gui = 1;
  const int type = get_location_type_at(x, y, false);
  room_x = x + gfx::viewport_x / mult_x();
  room_y = y + gfx::viewport_y / mult_y();
  return type;
}

// Scope guard for a trial run: the destructor ends the dry run on every return path. It resets to
// kNoDryRun rather than to the earlier state, so these must not be nested. found() has to be read
// while the guard is still alive.
struct DryRun {
  DryRun() { script::play_state.interaction_dry_run = script::kDryRunning; }
  ~DryRun() { script::play_state.interaction_dry_run = script::kNoDryRun; }
  bool found() const { return script::play_state.interaction_dry_run == script::kDryRunFoundHandler; }
};

void script_ProcessClick(int x, int y, int mode) { ProcessClick(x, y, mode); }

const script::ScriptCommand kInteractionCommands[] = {
    {"IsInteractionAvailable", script::script_command<&IsInteractionAvailable>},
    {"IsInventoryInteractionAvailable", script::script_command<&IsInventoryInteractionAvailable>},
    {"ProcessClick", script::script_command<&script_ProcessClick>},
    {"RunCharacterInteraction", script::script_command<&RunCharacterInteraction>},
    {"RunHotspotInteraction", script::script_command<&RunHotspotInteraction>},
    {"RunObjectInteraction", script::script_command<&RunObjectInteraction>},
    {"RunRegionInteraction", script::script_command<&RunRegionInteraction>},
};

}  // namespace

script::ScriptCommandTable interaction_script_commands() { return kInteractionCommands; }

int check_click_on_object(int x, int y, int mode) {
  // GetObjectAt expects a screen point and adds the viewport back. With viewport_x 200 and
  // multiplier 2, room x 150 goes in as 50 and is tested at 150.
  const int object = GetObjectAt(x - gfx::viewport_x / mult_x(), y - gfx::viewport_y / mult_y());
  if (object < 0) return 0;
  RunObjectInteraction(object, mode);
  // Tells that an object was hit, whatever its interaction did.
  return 1;
}

int check_click_on_character(int x, int y, int mode) {
  // This query works on room points, so no conversion is needed, unlike for objects.
  const int character = get_character_at_room_pos(x, y);
  if (character < 0) return 0;
  RunCharacterInteraction(character, mode);
  return 1;
}

int RunObjectInteraction(int object, int mode) {
  if (object < 0 || object >= room_object_count())
    base::shutdown_with_message("!RunObjectInteraction: invalid object number for current room");
  script::set_interaction_target("object%d", object);
  store_used_item(mode);
  data::NewInteraction& record = record_or_empty(data::current_room.object_interactions[object]);
  const int result = run_mode_event(record, mode);
  // A nonzero result ends the click here; 0 leads on to the any-click event run on its own.
  if (result != 0) return result;
  return script::run_interaction_event(record, script::kObjectAnyClickEvent, -1, false);
}

int RunCharacterInteraction(int character, int mode) {
  if (!valid_character(character)) base::shutdown_with_message("!RunCharacterInteraction: invalid character");
  script::set_interaction_target("character%d", character);
  store_used_item(mode);
  data::NewInteraction& record = record_or_empty(data::game_definition.character_interactions[character]);
  // The result is dropped: the caller gets that of the any-click event alone.
  run_mode_event(record, mode);
  // Characters run the any-click event after the mode's, whatever it did.
  return script::run_interaction_event(record, script::kObjectAnyClickEvent, -1, false);
}

int RunHotspotInteraction(int hotspot, int mode) {
  if (hotspot < 0 || hotspot >= data::kMaxHotspots)
    base::shutdown_with_message("!RunHotspotInteraction: invalid hotspot specified");
  // The player walks to the hotspot before its events run. A dry run must not move anyone, mode 0
  // is excluded, and mode 1 walks just when kOptionWalkInLookMode is on.
  if (script::play_state.interaction_dry_run == script::kNoDryRun && mode != 0 &&
      script::play_state.auto_walk_to_points != 0 && (mode != 1 || data::game_option(data::kOptionWalkInLookMode))) {
    MoveCharacterToHotspot(player(), hotspot);
  }
  // Built before the new target is set and kept until the function returns, so it spans the whole
  // interaction.
  script::InteractionTargetGuard previous;
  script::set_interaction_target("hotspot%d", hotspot);
  store_used_item(mode);
  data::NewInteraction& record = record_or_empty(data::current_room.hotspot_interactions[hotspot]);
  // Hotspots map modes to events with their own function and have their own any-click event, so
  // the object constants do not fit here.
  const int event = script::hotspot_event_for_mode(mode);
  int result = 0;
  if (event >= 0)
    result = script::run_interaction_event(record, event, script::kHotspotAnyClickEvent,
                                           event == script::kObjectUseInventoryEvent);
  // The any-click event runs by itself when the mode has no event or its event returned 0.
  if (event < 0 || result == 0) result = script::run_interaction_event(record, script::kHotspotAnyClickEvent, -1, false);
  return result;
}

// Takes an event number from 0 to 2 directly, not a cursor mode, and passes -1 because regions
// have no any-click event to fall back on.
int RunRegionInteraction(int region, int event) {
  if (region < 0 || region >= data::kMaxRegions) base::shutdown_with_message("!RunRegionInteraction: invalid region speicfied");
  if (event < 0 || event > 2) base::shutdown_with_message("!RunRegionInteraction: invalid event specified");
  script::InteractionTargetGuard previous;
  script::set_interaction_target("region%d", region);
  return script::run_interaction_event(record_or_empty(data::current_room.region_interactions[region]), event, -1, false);
}

void ProcessClick(int x, int y, int mode) {
  int room_x, room_y;
  // Needed even for a walk, since it also works out the room point.
  const int type = click_location(x, y, room_x, room_y);
  // Mode 0 is a walk and runs no interaction, unless kOptionNoWalkMode makes it a mode like the
  // others.
  if (mode == 0 && !data::game_option(data::kOptionNoWalkMode)) {
    const int hs = script::play_state.auto_walk_to_points ? hotspot_at_point(room_x, room_y) : 0;
    // Clicking a hotspot that has a walk-to point sends the player there instead of to the clicked
    // spot. Hotspot 0 is left out, so a background click walks to the point itself.
    if (hs > 0 && data::current_room.hotspot_walk_to[hs].x > 0) {
      room_x = data::current_room.hotspot_walk_to[hs].x;
      room_y = data::current_room.hotspot_walk_to[hs].y;
      if (script::play_state.debug_mode) base::debug_message("Move to walk-to point hotspot %d", hs);
    }
    if (valid_character(player())) MoveCharacter(player(), room_x, room_y);
    return;
  }
  // Stored before the dispatch so that the handlers can read it; a walk leaves it unchanged.
  script::play_state.used_cursor_mode = mode;
  dispatch_click(type, room_x, room_y, mode);
}

int IsInteractionAvailable(int x, int y, int mode) {
  int room_x, room_y;
  const int type = click_location(x, y, room_x, room_y);
  // A mode 0 click walks, so it counts as available without looking at any interaction.
  if (mode == 0 && !data::game_option(data::kOptionNoWalkMode)) return 1;
  // From here to the return the dispatch takes the same path as a real click but in the dry-run
  // state, which also keeps RunHotspotInteraction from walking the player.
  DryRun dry;
  dispatch_click(type, room_x, room_y, mode);
  return dry.found() ? 1 : 0;
}

int IsInventoryInteractionAvailable(int item, int mode) {
  // Interactions exist only for the game's items.
  if (item < 0 || item > 300 || item >= data::game_definition.inventory_count)
    base::shutdown_with_message("!IsInventoryInteractionAvailable: invalid invnetory number");
  // Started after the number is checked, so the fatal exit above is not taken in the middle of a
  // dry run.
  DryRun dry;
  run_inventory_interaction(item, mode);
  return dry.found() ? 1 : 0;
}

}  // namespace world
