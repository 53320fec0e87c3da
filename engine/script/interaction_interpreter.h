// The interaction command interpreter: runs one command list of an
// interaction event, command by command, with the conditions' child lists,
// the stops, the score given once per event and the interaction variables.
// Commands that act on the world, the interface or the sound are handed to
// the interaction command host that the engine installs.
#pragma once

#include <cstdint>

namespace data {
class NewInteractionCommandList;
}  // namespace data

namespace script {

// Command types (interaction_action_types).
enum InteractionCommandType : int {
  kCommandNothing = 0,
  kCommandRunScript = 1,
  kCommandGiveScoreOnce = 2,
  kCommandGiveScore = 3,
  kCommandDisplayMessage = 4,
  kCommandPlayMusic = 5,
  kCommandStopMusic = 6,
  kCommandPlaySound = 7,
  kCommandPlayFlic = 8,
  kCommandRunDialog = 9,
  kCommandEnableDialogOption = 10,
  kCommandDisableDialogOption = 11,
  kCommandGoToRoom = 12,
  kCommandAddInventory = 13,
  kCommandMoveObject = 14,
  kCommandObjectOff = 15,
  kCommandObjectOn = 16,
  kCommandSetObjectView = 17,
  kCommandAnimateObject = 18,
  kCommandMoveCharacter = 19,
  kCommandIfInventoryItemUsed = 20,
  kCommandIfHasInventoryItem = 21,
  kCommandIfCharacterMoving = 22,
  kCommandIfVariableEquals = 23,
  kCommandStopCharacter = 24,
  kCommandGoToRoomAt = 25,
  kCommandMoveNpcToRoom = 26,
  kCommandSetCharacterView = 27,
  kCommandReleaseCharacterView = 28,
  kCommandFollowCharacter = 29,
  kCommandStopFollowing = 30,
  kCommandDisableHotspot = 31,
  kCommandEnableHotspot = 32,
  kCommandSetVariable = 33,
  kCommandRunAnimation = 34,
  kCommandQuickAnimation = 35,
  kCommandSetIdleAnimation = 36,
  kCommandDisableIdleAnimation = 37,
  kCommandLoseInventory = 38,
  kCommandShowGui = 39,
  kCommandHideGui = 40,
  kCommandStopRunningCommands = 41,
  kCommandFaceLocation = 42,
  kCommandWait = 43,
  kCommandChangeCharacterView = 44,
  kCommandIfPlayerCharacterIs = 45,
  kCommandIfCursorModeIs = 46,
  kCommandIfPlayerHasBeenToRoom = 47,
  kInteractionCommandTypes = 48,
};

// What the commands that act beyond the script engine ask of the engine.
class InteractionCommandHost {
 public:
  virtual ~InteractionCommandHost() = default;
  // Performs command `type` with the argument values `a` (five). Command 12
  // comes with its edge code already worked out in a[1]; command 20 comes
  // as kCommandLoseInventory for the used item. -1 when the command stopped
  // the list (a conversation that changed the room).
  virtual int perform(int type, const int32_t* a) = 0;
  // Whether the condition of command 46 (cursor mode is a[0]) or 47 (the
  // player has been to room a[0]) holds.
  virtual bool condition_holds(int type, const int32_t* a) = 0;
  // Polls the sound channels (around a script handler's run).
  virtual void poll_sound() = 0;
};
void set_interaction_command_host(InteractionCommandHost* host);

// Runs `list` with the event's times-run counter and a command counter; 0
// when every command ran, -1 when a command stopped the list or the list is
// null.
int run_interaction_commandlist(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count);
// The interpreter itself (run_interaction_commandlist's body).
int interpret_interaction_commands(data::NewInteractionCommandList* list, int32_t& times_run, int32_t& command_count);
// The value of argument `arg` of command `command`: an interaction
// variable's value for a variable argument, else the stored value.
int32_t get_command_argument(const data::NewInteractionCommandList& list, int command, int arg);
// The edge code that sends the player to the next room from where it
// stands (command 12 without one): the code of the edge within 10 of it
// plus its y (left, right edge) or x (top, bottom edge); its bare y away
// from the edges.
int player_edge_code();

}  // namespace script
