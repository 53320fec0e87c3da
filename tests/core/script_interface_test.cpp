// The script interface as a game load registers it: the folders' command
// tables joined, against the names a compiled game imports.
#include "core/script_interface.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "script/symbol_table.h"
#include "script/vm.h"

namespace {

// Every engine command a compiled game may import, by the part of the
// engine that owns it.
const char* const kInterfaceCommands[] = {
    // custom properties and game parameters
    "GetCharacterProperty", "GetCharacterPropertyText", "GetGameParameter", "GetHotspotProperty",
    "GetHotspotPropertyText", "GetInvProperty", "GetInvPropertyText", "GetObjectProperty",
    "GetObjectPropertyText", "GetRoomProperty", "GetRoomPropertyText",
    // translations
    "GetTranslation", "GetTranslationName", "IsTranslationAvailable",
    // script runs
    "ClaimEvent",
    // script globals and script data files
    "FileClose", "FileIsEOF", "FileIsError", "FileOpen", "FileRead", "FileReadInt", "FileReadRawChar",
    "FileReadRawInt", "FileWrite", "FileWriteInt", "FileWriteRawLine", "GetGlobalInt", "GetGlobalString",
    "SetGlobalInt", "SetGlobalString",
    // interactions
    "IsInteractionAvailable", "IsInventoryInteractionAvailable", "ProcessClick", "RunCharacterInteraction",
    "RunHotspotInteraction", "RunObjectInteraction", "RunRegionInteraction",
    // interaction variables
    "GetGraphicalVariable", "SetGraphicalVariable",
    // client-game statistics
    "ZR2Export", "ZRImport",
    // pause and cutscenes
    "EndCutscene", "IsGamePaused", "PauseGame", "SkipUntilCharacterStops", "StartCutscene", "UnPauseGame",
    // restart
    "RestartGame",
    // saved games
    "DeleteSaveSlot", "GetSaveSlotDescription", "LoadImageFile", "LoadSaveSlotScreenshot",
    "RestoreGameDialog", "RestoreGameSlot", "SaveGameDialog", "SaveGameSlot",
    // general commands
    "Debug", "GetGameOption", "GetGameSpeed", "GetRawTime", "GetTime", "GiveScore", "InputBox",
    "IsTimerExpired", "QuitGame", "Random", "RunQAVGame", "SetGameOption", "SetGameSpeed",
    "SetMultitaskingMode", "SetTimer", "StrCat", "StrContains", "StrCopy", "StrFormat", "StrGetCharAt",
    "StringToInt", "StrSetCharAt", "StrToLowerCase", "StrToUpperCase", "Wait", "WaitKey", "WaitMouseKey",
    // sprites
    "DeleteSprite",
    // screen transitions and fades
    "FadeIn", "FadeOut", "SetScreenTransition",
    // screen overlays
    "CreateGraphicOverlay", "CreateTextOverlay", "DisplaySpeechBackground", "IsOverlayValid", "MoveOverlay",
    "RemoveOverlay", "SetTextOverlay",
    // tints
    "SetAmbientTint", "TintScreen",
    // raw drawing
    "RawClearScreen", "RawDrawCircle", "RawDrawFrameTransparent", "RawDrawImage", "RawDrawImageResized",
    "RawDrawImageTransparent", "RawDrawLine", "RawDrawRectangle", "RawDrawTriangle", "RawPrint",
    "RawPrintMessageWrapped", "RawRestoreScreen", "RawRestoreScreenTinted", "RawSaveScreen", "RawSetColor",
    "RawSetColorRGB", "SaveScreenShot",
    // videos, palette and shaking
    "CyclePalette", "PlayFlic", "PlayVideo", "SetPalRGB", "ShakeScreen", "ShakeScreenBackground",
    "UpdatePalette",
    // rooms
    "CallRoomScript", "HasPlayerBeenInRoom", "NewRoom", "NewRoomEx", "ResetRoom", "SetRestartPoint",
    // characters
    "StopMoving",
    // room objects
    "AnimateObject", "AnimateObjectEx", "GetObjectGraphic", "GetObjectX", "GetObjectY", "IsObjectAnimating",
    "IsObjectMoving", "IsObjectOn", "MergeObject", "MoveObject", "MoveObjectDirect", "ObjectOff", "ObjectOn",
    "SetObjectBaseline", "SetObjectClickable", "SetObjectFrame", "SetObjectGraphic",
    "SetObjectIgnoreWalkbehinds", "SetObjectTransparency", "SetObjectView", "StopObjectMoving",
    // hit-testing and locations
    "AreCharactersColliding", "AreCharObjColliding", "AreObjectsColliding", "AreThingsOverlapping",
    "GetCharacterAt", "GetHotspotAt", "GetHotspotPointX", "GetHotspotPointY", "GetInvAt", "GetLocationName",
    "GetLocationType", "GetObjectAt", "GetWalkableAreaAt", "SaveCursorForLocationChange",
    // regions, walkable areas and scaling
    "DisableGroundLevelAreas", "DisableHotspot", "DisableRegion", "EnableGroundLevelAreas", "EnableHotspot",
    "EnableRegion", "GetRegionAt", "GetScalingAt", "MoveToWalkableArea", "RemoveWalkableArea",
    "RestoreWalkableArea", "SetAreaLightLevel", "SetAreaScaling", "SetRegionTint", "SetWalkBehindBase",
    // viewport and background frames
    "FlipScreen", "GetBackgroundFrame", "GetViewportX", "GetViewportY", "ReleaseViewport",
    "SetBackgroundFrame", "SetViewport",
    // inventory
    "AddInventory", "GetInvGraphic", "GetInvName", "LoseInventory", "RunInventoryInteraction",
    "SetActiveInventory", "SetInvItemName", "SetInvItemPic", "UpdateInventory",
    // character commands
    "AnimateCharacter", "AnimateCharacterEx", "ChangeCharacterView", "FaceCharacter", "FaceLocation",
    "FollowCharacter", "FollowCharacterEx", "GetPlayerCharacter", "MoveCharacter", "MoveCharacterBlocking",
    "MoveCharacterDirect", "MoveCharacterPath", "MoveCharacterStraight", "MoveCharacterToHotspot",
    "MoveCharacterToObject", "ReleaseCharacterView", "SetCharacterBaseline", "SetCharacterBlinkView",
    "SetCharacterClickable", "SetCharacterFrame", "SetCharacterIdle", "SetCharacterIgnoreLight",
    "SetCharacterIgnoreWalkbehinds", "SetCharacterProperty", "SetCharacterSpeechView", "SetCharacterSpeed",
    "SetCharacterSpeedEx", "SetCharacterTransparency", "SetCharacterView", "SetCharacterViewEx",
    "SetCharacterViewOffset", "SetFrameSound", "SetPlayerCharacter", "SetTalkingColor",
    // GUI runtime
    "FindGUIID", "GetGUIAt", "GetGUIObjectAt", "IsGUIOn",
    // GUI commands
    "AnimateButton", "CentreGUI", "DisableInterface", "EnableInterface", "GetSliderValue", "GetTextBoxText",
    "GetTextHeight", "GetTextWidth", "InterfaceOff", "InterfaceOn", "IsInterfaceEnabled", "ListBoxAdd",
    "ListBoxClear", "ListBoxDirList", "ListBoxGetItemText", "ListBoxGetNumItems", "ListBoxGetSelected",
    "ListBoxRemove", "ListBoxSaveGameList", "ListBoxSetSelected", "ListBoxSetTopItem", "SetButtonPic",
    "SetButtonText", "SetGUIBackgroundPic", "SetGUIClickable", "SetGUIObjectEnabled", "SetGUIObjectPosition",
    "SetGUIObjectSize", "SetGUIPosition", "SetGUISize", "SetGUITransparency", "SetGUIZOrder",
    "SetLabelColor", "SetLabelFont", "SetLabelText", "SetSliderValue", "SetTextBoxFont", "SetTextBoxText",
    // inventory window
    "InventoryScreen", "SetInvDimensions",
    // replays
    "StartRecording",
    // per-frame input
    "IsButtonDown", "IsKeyPressed",
    // text display and speech
    "Display", "DisplayAt", "DisplayAtY", "DisplayMessage", "DisplayMessageAtY", "DisplayMessageBar",
    "DisplaySpeech", "DisplaySpeechAt", "DisplayThought", "DisplayTopBar", "GetMessageText", "SetNormalFont",
    "SetSkipSpeech", "SetSpeechFont", "SetSpeechStyle", "SetTextWindowGUI",
    // conversations
    "GetDialogOption", "RunDialog", "SetDialogOption", "StopDialog",
    // text parser
    "ParseText", "Said", "SaidUnknownWord",
    // mouse cursors
    "ChangeCursorGraphic", "ChangeCursorHotspot", "DisableCursorMode", "EnableCursorMode", "GetCursorMode",
    "HideMouseCursor", "RefreshMouse", "SetCursorMode", "SetDefaultCursor", "SetMouseBounds",
    "SetMouseCursor", "SetMousePosition", "SetNextCursorMode", "ShowMouseCursor",
    // music
    "IsMusicPlaying", "PlayMP3File", "PlayMusic", "PlayMusicQueued", "PlaySilentMIDI", "StopChannel",
    "StopMusic",
    // ambient sound and sound effects
    "PlayAmbientSound", "PlaySound", "PlaySoundEx", "SetSoundVolume", "StopAmbientSound",
    // speech
    "SetSpeechVolume",
    // CD audio
    "CDAudio",
    // music and sound commands
    "GetCurrentMusic", "GetMIDIPosition", "GetMP3PosMillis", "IsChannelPlaying", "IsMusicVoxAvailable",
    "IsSoundPlaying", "IsVoxAvailable", "PlaySpeech", "SeekMIDIPosition", "SeekMODPattern",
    "SeekMP3PosMillis", "SetChannelVolume", "SetDigitalMasterVolume", "SetMusicMasterVolume",
    "SetMusicRepeat", "SetMusicVolume", "SetVoiceMode",
    // bound to the C library
    "StrCaseComp", "StrComp", "StrLen",
};

// Joins the tables in the order in which the engine lists them. The order matters:
// RegistersEveryCommandAndDataSymbol takes a command's position in this vector as its handle
// number, so sorting the result or dropping repeats here would break that test.
std::vector<script::ScriptCommand> joined_commands() {
  std::vector<script::ScriptCommand> all;
  for (const script::ScriptCommandTable& table : core::script_interface_tables()) all.insert(all.end(), table.begin(), table.end());
  return all;
}

// Compares the tables with the list in both directions. The first loop refuses commands that the
// list does not know or that appear twice, and the second finds listed names that no table
// provides.
TEST(ScriptInterface, TheTablesHoldEveryInterfaceNameOnce) {
  // The set drops repeated names, so a name listed twice makes it smaller than the number of
  // entries. The count of 345 also has to be raised by hand whenever a command is added to the
  // list.
  std::set<std::string> interface(std::begin(kInterfaceCommands), std::end(kInterfaceCommands));
  ASSERT_EQ(interface.size(), 345u) << "the list itself repeats a name";
  std::set<std::string> registered;
  for (const script::ScriptCommand& c : joined_commands()) {
    EXPECT_TRUE(interface.count(c.name)) << c.name << " is not a command of the script interface";
    // insert reports false in its second value when the name was already there, whether the repeat
    // is in the same table or in another one.
    EXPECT_TRUE(registered.insert(c.name).second) << c.name << " is registered twice";
    // A table entry with a name but no function would still satisfy the checks on names, so the
    // pointer is looked at separately.
    EXPECT_NE(c.fn, nullptr) << c.name;
  }
  // The statistics commands are registered after the tables, with their records.
  registered.insert("ZRImport");
  registered.insert("ZR2Export");
  std::string missing;
  // Walks the list and not the set, so missing names come out in the order of the parts above.
  // They are gathered into one string, and a single failure shows them together.
  for (const char* name : kInterfaceCommands) {
    if (registered.count(name)) continue;
    // The space goes in front of a name unless it is the first one, so two missing commands read
    // as "RawPrint Said" with nothing before or after.
    missing += missing.empty() ? "" : " ";
    missing += name;
  }
  EXPECT_EQ(missing, "") << "commands of the script interface that are not registered";
}

// The tables are joined in the interface's order, by the part that owns each
// command: script runs, globals and data files; pause, cutscenes and the
// general commands; sprites and screenshots; rooms; replays and per-frame
// input; last the C library's string functions.
TEST(ScriptInterface, CommandsComeInTheInterfacesOrder) {
  // A sample of names from different parts of the engine. The first and last entries have to be
  // the very ends of the joined list, while for those between only their relative order counts.
  // New commands can therefore be added inside a part without touching this test, but not before
  // ClaimEvent or after StrLen.
  const char* const in_order[] = {"ClaimEvent",   "SetGlobalInt",   "FileReadRawInt", "EndCutscene",    "Random",
                                  "DeleteSprite", "SaveScreenShot", "CallRoomScript", "SetRestartPoint", "StartRecording",
                                  "IsKeyPressed", "StrCaseComp",    "StrLen"};
  std::vector<script::ScriptCommand> all = joined_commands();
  // front and back are undefined on an empty vector, so the test stops here if no table was
  // joined.
  ASSERT_FALSE(all.empty());
  EXPECT_STREQ(all.front().name, in_order[0]);
  EXPECT_STREQ(all.back().name, in_order[std::size(in_order) - 1]);
  // Starting at -1 lets the first name sit at index 0. ClaimEvent is found there, 0 is greater
  // than -1, and SetGlobalInt then has to be at index 1 or later.
  int last = -1;
  for (const char* name : in_order) {
    // Stays -1 when no command has this name, which the ASSERT below turns into a message of its
    // own instead of a misleading one about the order.
    int at = -1;
    for (size_t i = 0; i < all.size(); i++) {
      // The comparison goes through std::string so that the characters are compared and not the
      // two pointers. The loop does not stop at a match, so with a repeated name the last position
      // would count.
      if (std::string(all[i].name) == name) at = static_cast<int>(i);
    }
    ASSERT_GE(at, 0) << name << " is not registered";
    // The positions have to rise strictly from one sample name to the next. A part moved in front
    // of its predecessor is reported under the first sample name that comes too early.
    EXPECT_GT(at, last) << name << " comes too early";
    last = at;
  }
}

// Registration fills the symbol table and the list of native functions, and both are shared by the
// whole process. The fixture empties them around the test, so that handles are counted from the
// start and later tests do not find this test's names.
class ScriptInterfaceRegistration : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another test in the same process may have registered something before. Leftover functions
    // would shift the handles and leftover names would raise the count, and both are compared with
    // exact values below.
    script::clear_symbol_table();
    script::clear_native_functions();
  }
  void TearDown() override {
    // Runs after a failed test as well, so a registration that stopped halfway does not stay
    // behind.
    script::clear_native_functions();
    script::clear_symbol_table();
  }
};

TEST_F(ScriptInterfaceRegistration, RegistersEveryCommandAndDataSymbol) {
  core::register_script_interface();
  std::vector<script::ScriptCommand> all = joined_commands();
  for (size_t i = 0; i < all.size(); i++) {
    // A command's address is not a pointer to its function but a number made from its position:
    // the first command gets the base itself, the second the base plus one stride, and so on.
    // Inserting a command into a table therefore moves the handles of those after it.
    EXPECT_EQ(script::script_symbols.address(all[i].name), script::kNativeHandleBase + script::kNativeHandleStride * i) << all[i].name;
  }
  size_t data_count = 0;
  // The function returns a pointer to the first data symbol and puts their number into data_count.
  const script::ScriptDataSymbol* data = script::script_data_symbols(&data_count);
  // Data symbols keep the address given in their own table and get no handle, so they leave no gap
  // in the numbering of the commands.
  for (size_t i = 0; i < data_count; i++) EXPECT_EQ(script::script_symbols.address(data[i].name), data[i].address) << data[i].name;
  // The statistics commands come after every other engine name.
  const char* const stats[] = {"ZRImport", "ZR2Export"};
  for (size_t i = 0; i < 2; i++) {
    // The tables use the positions 0 to all.size() - 1, so these two take the next ones. With 345
    // listed names, two of which are outside the tables, that is 343 for ZRImport and 344 for
    // ZR2Export.
    EXPECT_EQ(script::script_symbols.address(stats[i]),
              script::kNativeHandleBase + script::kNativeHandleStride * (all.size() + i))
        << stats[i];
  }
  // The total is made up of the table commands, the two statistics commands and the data symbols.
  // An extra name that the checks above do not look for would show up here.
  EXPECT_EQ(script::script_symbols.count(), static_cast<int>(all.size() + 2 + data_count));
  // A second game load registers the same handles again.
  core::register_script_interface();
  // The tables are not cleared between the two calls. An unchanged count means that names already
  // known were not entered a second time.
  EXPECT_EQ(script::script_symbols.count(), static_cast<int>(all.size() + 2 + data_count));
  // The first command is back at the base handle, so the numbering started over and did not go on
  // after the handles of the first registration.
  EXPECT_EQ(script::script_symbols.address(all[0].name), script::kNativeHandleBase);
}

}  // namespace
