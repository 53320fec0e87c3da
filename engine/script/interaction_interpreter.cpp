/*
 * Runs the command list of an interaction event from first to last, descending into a condition's
 * child list by calling itself. Each command has its arguments resolved, then is either handled
 * here (conditions, variables, script handlers) or handed to the installed host. A result of -1
 * travels up through the nested calls, so a stop inside a child list ends the whole event. The
 * times-run and command counters are passed by reference and shared by all levels. The host must
 * be installed before a command that needs it runs.
 */
#include "script/interaction_interpreter.h"

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/interactions.h"
#include "data/room_file.h"
#include "script/characters.h"
#include "script/interaction_events.h"
#include "script/play_state.h"
#include "script/script_runs.h"

namespace script {

namespace {

constexpr int kRunScriptProgress = 4001;

// Not owned: nothing here deletes it, and it stays null until set_interaction_command_host is
// called.
InteractionCommandHost* g_host = nullptr;
// The arguments each command type takes.
constexpr int kArgumentCounts[kInteractionCommandTypes] = {
    0, 0, 1, 1, 1, 1, 0, 1, 2, 1, 2, 2, 2, 1, 5, 1, 1, 2, 4, 4, 1, 1, 1, 2,
    1, 3, 2, 2, 1, 2, 1, 1, 1, 2, 3, 4, 3, 1, 1, 1, 1, 0, 3, 1, 2, 1, 1, 1,
};

// How deep child lists are being run now.
int g_depth = 0;

InteractionCommandHost& host() {
  if (!g_host) base::shutdown_with_message("Interaction commands were run before the engine installed their host");
  return *g_host;
}

// Counts the nested interpreter calls for as long as each one lives, so every return path lowers
// the depth again. It cannot be copied because a copy's destructor would lower the depth a second
// time.
class DepthGuard {
 public:
  DepthGuard() {
    if (g_depth >= data::kMaxInteractionNesting)
      base::shutdown_with_message("!Interaction commands: conditions are nested too deeply");
    g_depth++;
  }
  ~DepthGuard() { g_depth--; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// The "Run script" command: the target's handler, queued behind a running
// script or run at once. -1 when it changed the room.
int run_script_handler(const data::NewInteractionCommand& command) {
  // Taken before the handler runs, so that the return line can tell whether the handler changed
  // the room.
  const int room_changes = play_state.room_changes;
  base::ProgressGuard progress(kRunScriptProgress);
  host().poll_sound();
  const char* format = interaction_target_format();
  // The stored value of the first argument picks the handler's letter.
  const char* name = make_interaction_function_name(format, interaction_target_id(), command.args[0].value);
  // The name is copied because the buffer it came from is overwritten by the next call, which the
  // handler's own run could cause. Target "hotspot%d" with number 3 and stored value 0 gives
  // "hotspot3_a".
  char function[64];
  std::snprintf(function, sizeof function, "%s", name);
  // Handlers of characters and inventory items are looked for in the global script, those of all
  // other targets in the room script. A queued call has no instance to carry this, so room
  // handlers get a "|" before the name.
  const bool global = std::strstr(format, "character") || std::strstr(format, "inventory");
  if (in_script_count > 0) {
    if (global) {
      request_record().queue_script_call(function, 0, 0);
    } else {
      char queued[sizeof function + 1];
      std::snprintf(queued, sizeof queued, "|%s", function);
      request_record().queue_script_call(queued, 0, 0);
    }
  } else {
    run_script_function_noargs(global ? global_script_instance : room_script_instance, function);
  }
  host().poll_sound();
  return play_state.room_changes != room_changes ? -1 : 0;
}

data::Character& character_for(int n, const char* message) {
  if (!characters || n < 0 || n >= data::game_definition.character_count) base::shutdown_with_message(message);
  return characters[n];
}

data::Character& player() {
  return character_for(data::game_definition.player_character, "!Interaction commands: invalid player character");
}

}  // namespace

void set_interaction_command_host(InteractionCommandHost* h) { g_host = h; }

int32_t get_command_argument(const data::NewInteractionCommandList& list, int command, int arg) {
  // The bounds are the array sizes, not the list's command_count, so an index past the last used
  // command is still accepted.
  if (command < 0 || command >= data::kMaxInteractionCommands || arg < 0 || arg >= data::kInteractionCommandArgs)
    base::shutdown_with_message("!Interaction commands: invalid argument specified");
  const data::CommandArgument& a = list.commands[command].args[arg];
  if (a.kind == data::kArgumentVariable) return get_interaction_variable(a.value).value;
  return a.value;
}

int player_edge_code() {
  const data::Character& p = player();
  const data::RoomDefinition& r = data::current_room;
  int code = 0;
  // The sides are tested before top and bottom, so in a corner the left or right edge wins. With
  // r.left 0, a player at x 5, y 100 gives 2000 + 100 = 2100; one near the bottom edge only, at x
  // 150, gives 4150.
  if (p.x <= r.left + 10)
    code = 2000;
  else if (p.x >= r.right - 10)
    code = 1000;
  else if (p.y <= r.top + 10)
    code = 3000;
  else if (p.y >= r.bottom - 10)
    code = 4000;
  return code <= 2999 ? code + p.y : code + p.x;
}

int run_interaction_commandlist(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count) {
  return interpret_interaction_commands(list, times_run, command_count);
}

int interpret_interaction_commands(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count) {
  if (!list) return -1;
  DepthGuard depth;
  // A command that runs game frames (a blocking walk, a wait, a message) can
  // change the room under it: the new room's lists replace this one, so the
  // list, its children and its times-run counter are gone and must not be
  // read again.
  const int32_t room_changes = play_state.room_changes;
  int count = list->command_count;
  if (count > data::kMaxInteractionCommands) count = data::kMaxInteractionCommands;
  for (int i = 0; i < count; i++) {
    data::NewInteractionCommand& command = list->commands[i];
    // Counted before the command runs, so conditions count as well. With item 5 used, a condition
    // for item 3 raises the counter and takes it back, while one for item 5 leaves it raised.
    command_count++;
    const int type = command.type;
    // Must come before args(), which uses the type as an index into kArgumentCounts.
    if (type < 0 || type >= kInteractionCommandTypes) base::shutdown_with_message("unknown new interaction command");
    // The values of the arguments the type takes (a variable argument reads
    // its variable now); command 33 names its variable by the stored value.
    int32_t a[data::kInteractionCommandArgs] = {};
    auto args = [&]() {
      for (int k = type == kCommandSetVariable ? 1 : 0; k < kArgumentCounts[type]; k++) a[k] = get_command_argument(*list, i, k);
    };
    bool run_children = false;
    switch (type) {
      case kCommandNothing:
        break;
      case kCommandRunScript:
        if (run_script_handler(command) != 0) return -1;
        break;
      case kCommandGiveScoreOnce:
        args();
        if (times_run == 0) {
          // Marked before the host is called, so the counter is not touched after outside code has
          // run. Child lists share it, so one event gives its score once even with several such
          // commands.
          times_run = 1;
          host().perform(kCommandGiveScore, a);
        }
        break;
      case kCommandIfInventoryItemUsed:
        args();
        if (play_state.used_inventory_item == a[0]) {
          // With the option at 0 the item is taken away before the children run, so they already
          // see the inventory without it.
          if (data::game_definition.options[data::kOptionKeepUsedInventory] == 0) host().perform(kCommandLoseInventory, a);
          run_children = true;
        } else {
          command_count--;  // a use of another item does not count
        }
        break;
      case kCommandIfHasInventoryItem:
        args();
        if (a[0] < 0 || a[0] >= data::kMaxInventoryItems)
          base::shutdown_with_message("!If player has inventory item: invalid inventory item specified");
        run_children = player().inventory[a[0]] > 0;
        break;
      case kCommandIfCharacterMoving:
        args();
        run_children = character_for(a[0], "!If character is moving: invalid character specified").walking != 0;
        break;
      case kCommandIfVariableEquals:
        args();
        run_children = a[0] == a[1];
        break;
      case kCommandMoveNpcToRoom:
        args();
        character_for(a[0], "!Move NPC to different room: invalid character specified").room = static_cast<int16_t>(a[1]);
        break;
      case kCommandSetVariable:
        args();
        // The first argument is used as a variable number whatever its kind; the new value in a[1]
        // may itself have been read from another variable.
        get_interaction_variable(command.args[0].value).value = a[1];
        break;
      case kCommandStopRunningCommands:
        return -1;
      case kCommandIfPlayerCharacterIs:
        args();
        run_children = data::game_definition.player_character == a[0];
        break;
      case kCommandIfCursorModeIs:
      case kCommandIfPlayerHasBeenToRoom:
        args();
        run_children = host().condition_holds(type, a);
        break;
      case kCommandGoToRoom:
        args();
        // An edge code of 0 means none was given, so it is worked out from where the player stands
        // now.
        if (a[1] == 0) a[1] = player_edge_code();
        host().perform(type, a);
        return -1;
      case kCommandGoToRoomAt:
        args();
        host().perform(type, a);
        return -1;
      default:
        args();
        if (host().perform(type, a) != 0) return -1;
        break;
    }
    // Has to stay ahead of the child list check: after a room change, even reading
    // command.children would touch a list that is gone.
    if (play_state.room_changes != room_changes) return -1;
    // A condition without children has nothing to run.
    if (run_children && command.children &&
        interpret_interaction_commands(command.children, times_run, command_count) != 0)
      return -1;
  }
  return 0;
}

}  // namespace script
