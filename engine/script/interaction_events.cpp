/*
 * Runs the command list attached to one event of a thing, or reports to the global script that
 * nothing handled it. The thing is named first with set_interaction_target; run_interaction_event
 * then hands a filled list to the interpreter, while run_unhandled_event reads the stored pattern
 * and number to decide what to report. That target is one shared state, so code that sets another
 * in between can restore it with InteractionTargetGuard. The variable lookups work by number for
 * command arguments and by name for the two Graphical functions.
 */
#include "script/interaction_events.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/interactions.h"
#include "data/room_file.h"
#include "script/interaction_interpreter.h"
#include "script/play_state.h"
#include "script/script_runs.h"

namespace script {

namespace {

constexpr int kRoomVariableBase = 10000;

char g_target_format[32] = "";
int g_target_id = 0;
char g_function_name[64];

// Kinds of "unhandled_event".
constexpr int kUnhandledHotspot = 1;
constexpr int kUnhandledObject = 2;
constexpr int kUnhandledCharacter = 3;
// Has no pattern of its own: run_unhandled_event turns hotspot 0 into this kind.
constexpr int kUnhandledBackground = 4;
constexpr int kUnhandledInventory = 5;

bool has_prefix(const char* text, const char* prefix) { return strncasecmp(text, prefix, std::strlen(prefix)) == 0; }

// An event outside the table counts as having no commands, so the -1 from the mode functions does
// not index responses. A null list and an empty one are treated alike.
bool list_has_commands(const data::NewInteraction& record, int event) {
  if (event < 0 || event >= data::kMaxInteractionEvents) return false;
  const data::NewInteractionCommandList* list = record.responses[event];
  return list && list->command_count > 0;
}

}  // namespace

// Mode 5 gives event 5, not 4, because 4 is kObjectAnyClickEvent and belongs to no single mode.
int object_event_for_mode(int mode) {
  switch (mode) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 5: return 5;
    case 8: return 6;
    case 9: return 7;
    default: return -1;
  }
}

// Modes 3 and 4 cross over: mode 3 gives event 4 and mode 4 gives event 3, unlike the object
// numbering.
int hotspot_event_for_mode(int mode) {
  switch (mode) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 3;
    case 5: return 7;
    case 8: return 8;
    case 9: return 9;
    default: return -1;
  }
}

void set_interaction_target(const char* format, int id) {
  // The pattern may be the one held here (a caller putting back what it
  // read): copy it out first.
  char copy[sizeof g_target_format];
  // A null format becomes the empty pattern, and one longer than 31 characters is cut.
  std::snprintf(copy, sizeof copy, "%s", format ? format : "");
  std::memcpy(g_target_format, copy, sizeof copy);
  g_target_id = id;
}

const char* interaction_target_format() { return g_target_format; }
int interaction_target_id() { return g_target_id; }

// Copies the text itself, since the next set_interaction_target overwrites the shared buffer.
// format_ and g_target_format must keep the same size, because both copies are sized by format_.
InteractionTargetGuard::InteractionTargetGuard() : id_(g_target_id) {
  std::memcpy(format_, g_target_format, sizeof format_);
}

InteractionTargetGuard::~InteractionTargetGuard() {
  std::memcpy(g_target_format, format_, sizeof format_);
  g_target_id = id_;
}

int run_interaction_event(data::NewInteraction& record, int event, int fallback_event, bool check_used_inventory) {
  if (!list_has_commands(record, event)) {
    // The caller runs the fallback event next, so a report here would announce a click that is
    // about to be handled.
    if (fallback_event >= 0 && list_has_commands(record, fallback_event)) return 0;
    run_unhandled_event(event);
    return 0;
  }
  // A dry run gets this far just when the event has commands; it notes the find and leaves before
  // one of them runs.
  if (play_state.interaction_dry_run != kNoDryRun) {
    play_state.interaction_dry_run = kDryRunFoundHandler;
    return -1;
  }
  int32_t command_count = 0;
  const int result = run_interaction_commandlist(record.responses[event], record.times_run[event], command_count);
  // A condition on another used item takes itself out of the count again. With two such
  // conditions, for items 3 and 4, and item 7 used, the count goes 1, 0, 1, 0, so the use is
  // reported although the list has commands.
  if (check_used_inventory && command_count == 0) run_unhandled_event(event);
  return result;
}

void run_unhandled_event(int event) {
  if (play_state.interaction_dry_run != kNoDryRun) return;
  int kind = 0;
  if (has_prefix(g_target_format, "hotspot"))
    kind = kUnhandledHotspot;
  else if (has_prefix(g_target_format, "object"))
    kind = kUnhandledObject;
  else if (has_prefix(g_target_format, "character"))
    kind = kUnhandledCharacter;
  else if (has_prefix(g_target_format, "inventory"))
    kind = kUnhandledInventory;
  if (kind == 0) return;  // regions, the room and anything else report nothing
  // Hotspot 0 stands for the background: event 1 on it is reported as kind 4, while events 0, 5
  // and 6 keep the hotspot kind and are dropped by the next test.
  if (kind == kUnhandledHotspot && g_target_id == 0 && event != 0 && event != 5 && event != 6) kind = kUnhandledBackground;
  if (kind == kUnhandledHotspot && (event == 0 || event == 5 || event == 6)) return;
  if ((kind == kUnhandledObject || kind == kUnhandledCharacter) && event == 4) return;
  forbid_in_rep_exec_always();
  if (in_script_count > 0)
    request_record().queue_script_call("#unhandled_event", kind, event);
  else
    run_script_function_2ints(global_script_instance, "unhandled_event", kind, event);
}

const char* make_interaction_function_name(const char* pattern, int number, int n) {
  char base_name[48];
  // The patterns are the dispatcher's own; a "%d" is the only directive.
  const char* d = std::strstr(pattern, "%d");
  if (d)
    std::snprintf(base_name, sizeof base_name, "%.*s%d%s", static_cast<int>(d - pattern), pattern, number, d + 2);
  else
    std::snprintf(base_name, sizeof base_name, "%s", pattern);
  // "hotspot%d" with number 3 and n 1 gives "hotspot3_b"; "room" with n 0 gives "room_a". n must
  // lie in 0..25 to give a letter.
  std::snprintf(g_function_name, sizeof g_function_name, "%s_%c", base_name, static_cast<char>('a' + n));
  return g_function_name;
}

data::InteractionVariable& get_interaction_variable(int number) {
  const int room_count = static_cast<int>(data::current_room.local_variables.size());
  // With 3 room variables, 10002 gives index 2, while 10003 fails here and goes on to the global
  // check.
  if (number >= kRoomVariableBase && number < kRoomVariableBase + room_count)
    return data::current_room.local_variables[static_cast<size_t>(number - kRoomVariableBase)];
  if (number < 0 || number >= data::num_interaction_variables || number >= data::kMaxInteractionVariables)
    base::shutdown_with_message("!invalid interaction variable specified");
  return data::interaction_variables[number];
}

data::InteractionVariable* find_interaction_variable(const char* name) {
  const int global_count = data::num_interaction_variables < data::kMaxInteractionVariables
                               ? data::num_interaction_variables
                               : data::kMaxInteractionVariables;
  for (int i = 0; i < global_count; i++) {
    data::InteractionVariable& v = data::interaction_variables[i];
    // The comparison stops at the field's size, so a stored name may fill it without a terminator.
    // The length test then rejects a longer name that agrees that far.
    if (strncasecmp(v.name, name, sizeof v.name) == 0 && std::strlen(name) <= sizeof v.name) return &v;
  }
  for (data::InteractionVariable& v : data::current_room.local_variables)
    if (strncasecmp(v.name, name, sizeof v.name) == 0 && std::strlen(name) <= sizeof v.name) return &v;
  return nullptr;
}

int32_t GetGraphicalVariable(const char* name) {
  data::InteractionVariable* v = find_interaction_variable(name);
  if (!v) base::shutdown_with_messagef("!GetGraphicalVariable: interaction variable '%s' not found", name);
  return v->value;
}

void SetGraphicalVariable(const char* name, int32_t value) {
  data::InteractionVariable* v = find_interaction_variable(name);
  if (!v) base::shutdown_with_messagef("!SetGraphicalVariable: interaction variable '%s' not found", name);
  v->value = value;
}

void reset_interaction_events() {
  g_target_format[0] = 0;
  g_target_id = 0;
  play_state.interaction_dry_run = kNoDryRun;
}

}  // namespace script
