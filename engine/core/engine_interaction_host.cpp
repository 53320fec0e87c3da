/*
 * Carries out interaction commands by mapping each command type to an engine call, with the
 * arguments taken by position from one array. A command that has to finish first waits through the
 * room host, so game cycles go on meanwhile. The result tells the caller about rooms: -1 after a
 * room change was requested or noticed, 0 otherwise. A type that neither switch nor condition test
 * knows ends the program.
 */
#include "core/engine_interaction_host.h"

#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_effects.h"
#include "base/fatal.h"
#include "core/game_frame.h"
#include "core/general_commands.h"
#include "gfx/video.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "ui/cursors.h"
#include "ui/dialog_script.h"
#include "ui/gui_commands.h"
#include "ui/text_commands.h"
#include "world/area_commands.h"
#include "world/character_commands.h"
#include "world/inventory.h"
#include "world/object_commands.h"
#include "world/room.h"
#include "world/room_state.h"

namespace core {

namespace {

using namespace script;

// The blocking waits go through the room host, as the world's own do.
void wait_until(int kind, const void* watched) { world::room_host().run_cycles_until(kind, watched); }

// Runs a character's animation to its end (commands 34 and 35).
void animate_and_wait(int character, int loop, int speed) {
  world::AnimateCharacter(character, loop, speed, 0);
  // The wait watches the field in place through its address, so the characters array must not move
  // until the animation ends.
  wait_until(kWaitInt16Zero, &script::characters[character].animating);
}

}  // namespace

int EngineInteractionHost::perform(int type, const int32_t* a) {
  switch (type) {
    case kCommandGiveScore: GiveScore(a[0]); break;
    case kCommandDisplayMessage: ui::DisplayMessage(a[0]); break;
    case kCommandPlayMusic: audio::PlayMusic(a[0]); break;
    case kCommandStopMusic: audio::stop_current_music(); break;
    case kCommandPlaySound: audio::PlaySound(a[0]); break;
    case kCommandPlayFlic: gfx::PlayFlic(a[0], a[1]); break;
    case kCommandRunDialog: {
      // A dialog may change the room from inside, which shows here only in the counter: 4 before
      // and 5 after returns -1, 4 and 4 returns 0.
      const int room_changes = play_state.room_changes;
      ui::script_RunDialog(a[0]);
      return play_state.room_changes != room_changes ? -1 : 0;
    }
    case kCommandEnableDialogOption: ui::script_SetDialogOption(a[0], a[1], 1); break;
    case kCommandDisableDialogOption: ui::script_SetDialogOption(a[0], a[1], 0); break;
    case kCommandGoToRoom:
      // Stored first, so that the edge code is already set when NewRoom runs: arguments 7, 2 store
      // 2 and then ask for room 7.
      world::new_room_edge_code = a[1];
      world::NewRoom(a[0]);
      return -1;
    case kCommandAddInventory: world::AddInventory(a[0]); break;
    case kCommandMoveObject:
      world::MoveObject(a[0], a[1], a[2], a[3]);
      // A non-zero fifth argument makes the move blocking. The wait ends at zero or below, not
      // only at exactly zero as for animations.
      if (a[4] != 0) wait_until(kWaitInt16AtMostZero, &world::current_room_objects[a[0]].moving);
      break;
    case kCommandObjectOff: world::ObjectOff(a[0]); break;
    case kCommandObjectOn: world::ObjectOn(a[0]); break;
    case kCommandSetObjectView: world::SetObjectView(a[0], a[1]); break;
    case kCommandAnimateObject: world::AnimateObject(a[0], a[1], a[2], a[3]); break;
    case kCommandMoveCharacter:
      if (a[3] != 0)
        world::MoveCharacterBlocking(a[0], a[1], a[2], 0);
      else
        world::MoveCharacter(a[0], a[1], a[2]);
      break;
    case kCommandStopCharacter: world::StopMoving(a[0]); break;
    // Returns -1 without comparing the room counter, since this command always asks for a room.
    case kCommandGoToRoomAt: world::NewRoomEx(a[0], a[1], a[2]); return -1;
    case kCommandSetCharacterView: world::SetCharacterView(a[0], a[1]); break;
    case kCommandReleaseCharacterView: world::ReleaseCharacterView(a[0]); break;
    case kCommandFollowCharacter: world::FollowCharacter(a[0], a[1]); break;
    case kCommandStopFollowing: world::FollowCharacter(a[0], -1); break;
    case kCommandDisableHotspot: world::DisableHotspot(a[0]); break;
    case kCommandEnableHotspot: world::EnableHotspot(a[0]); break;
    case kCommandRunAnimation:
      animate_and_wait(a[0], a[1], a[2]);
      break;
    case kCommandQuickAnimation:
      // The view comes first because the loop is looked up in it, and it is released only after
      // the wait, or the animation would lose its view midway. Arguments 3, 12, 0, 5 give
      // character 3 view 12 and run loop 0 at speed 5.
      world::SetCharacterView(a[0], a[1]);
      animate_and_wait(a[0], a[2], a[3]);
      world::ReleaseCharacterView(a[0]);
      break;
    case kCommandSetIdleAnimation: world::SetCharacterIdle(a[0], a[1], a[2]); break;
    case kCommandDisableIdleAnimation: world::SetCharacterIdle(a[0], -1, -1); break;
    case kCommandLoseInventory: world::LoseInventory(a[0]); break;
    case kCommandShowGui: ui::InterfaceOn(a[0]); break;
    case kCommandHideGui: ui::InterfaceOff(a[0]); break;
    case kCommandFaceLocation: world::FaceLocation(a[0], a[1], a[2]); break;
    case kCommandWait: Wait(a[0]); break;
    case kCommandChangeCharacterView: world::ChangeCharacterView(a[0], a[1]); break;
    default: base::shutdown_with_message("unknown new interaction command");
  }
  // Reached by the commands that left the switch with break.
  return 0;
}

// Both tests return directly; the shutdown call never returns, so no result is needed after it.
bool EngineInteractionHost::condition_holds(int type, const int32_t* a) {
  if (type == kCommandIfCursorModeIs) return ui::GetCursorMode() == a[0];
  if (type == kCommandIfPlayerHasBeenToRoom) return world::HasBeenToRoom(a[0]) != 0;
  base::shutdown_with_message("unknown new interaction command");
}

// "Run script" polls the channels whose clips still play; a close request
// waits for the game frame.
void EngineInteractionHost::poll_sound() { audio::poll_playing_clips(); }

}  // namespace core
