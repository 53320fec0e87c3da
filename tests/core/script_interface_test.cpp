// The script interface as a game load registers it: the folders' command
// tables joined, against the names a compiled game imports.
#include "core/script_interface.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/compiled_script.h"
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

// Builds the one flat command list that the tests below share. Each call asks the core for its
// tables again and copies the entries, so a test can hold and index its own vector without
// touching the tables themselves.
std::vector<script::ScriptCommand> joined_commands() {
  std::vector<script::ScriptCommand> all;
  // Appending whole tables keeps both the order of the tables and the order inside each one. The
  // resulting index matters: the order test compares these positions, and the registration test
  // derives the expected handle of each command from them.
  for (const script::ScriptCommandTable& table : core::script_interface_tables()) all.insert(all.end(), table.begin(), table.end());
  return all;
}

// Checks the tables against the list in both directions. The first loop catches a registered name
// that the list lacks, a name registered twice and a command without a function; the second loop
// catches a listed name that no table registers.
TEST(ScriptInterface, TheTablesHoldEveryInterfaceNameOnce) {
  // The set serves two purposes: quick lookup by name in the loop below, and exposing a repeated
  // entry, because a set keeps equal names once.
  std::set<std::string> interface(std::begin(kInterfaceCommands), std::end(kInterfaceCommands));
  // Pins the size of the interface, so adding or removing a distinct name in the list means
  // changing this number too. A list of 345 entries with one name written twice would give a set
  // of 344 and end the test here, before the comparisons that rely on the list.
  ASSERT_EQ(interface.size(), 345u) << "the list itself repeats a name";
  // Collects the names as text, so two entries with equal names count as duplicates even if their
  // strings lie at different addresses.
  std::set<std::string> registered;
  // These are EXPECT checks, not ASSERT, so one run reports each bad entry in the tables instead
  // of stopping at the first.
  for (const script::ScriptCommand& c : joined_commands()) {
    EXPECT_TRUE(interface.count(c.name)) << c.name << " is not a command of the script interface";
    // insert returns a pair whose second member is false when the name was already present. The
    // second entry of a duplicated pair therefore fails here, whichever tables the two come from.
    EXPECT_TRUE(registered.insert(c.name).second) << c.name << " is registered twice";
    // The signature test calls through this pointer without a check of its own, so a null entry
    // has to show up as a plain failure here rather than only as a crash there.
    EXPECT_NE(c.fn, nullptr) << c.name;
  }
  // The statistics commands are registered after the tables, with their records.
  registered.insert("ZRImport");
  // Both statistics names are added after the loop, so they count as present in the search for
  // missing names although they did not come from the tables. That they really get registered is
  // checked in RegistersEveryCommandAndDataSymbol.
  registered.insert("ZR2Export");
  // Gathers the absent names into one string, so a single failure shows the whole gap in the order
  // of the list.
  std::string missing;
  for (const char* name : kInterfaceCommands) {
    if (registered.count(name)) continue;
    // The separator goes in front of each name except the first: with Wait and WaitKey absent the
    // text becomes "Wait WaitKey", with no space at either end. When nothing is absent the string
    // stays empty, which is what the final check expects.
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
  // A sample of names in the order they must appear, not a full listing. Commands may be added
  // between two of them without breaking the test, but the first and last entries are also
  // compared with the two ends of the joined list, so nothing may come before ClaimEvent or after
  // StrLen.
  const char* const in_order[] = {"ClaimEvent",   "SetGlobalInt",   "FileReadRawInt", "EndCutscene",    "Random",
                                  "DeleteSprite", "SaveScreenShot", "CallRoomScript", "SetRestartPoint", "StartRecording",
                                  "IsKeyPressed", "StrCaseComp",    "StrLen"};
  std::vector<script::ScriptCommand> all = joined_commands();
  // front and back on an empty vector are undefined, so the test has to end here if the tables
  // yield nothing.
  ASSERT_FALSE(all.empty());
  EXPECT_STREQ(all.front().name, in_order[0]);
  EXPECT_STREQ(all.back().name, in_order[std::size(in_order) - 1]);
  // Starts below the lowest valid index, so the first name passes the comparison when it sits at
  // position 0.
  int last = -1;
  for (const char* name : in_order) {
    // Stays at -1 when the name is not found, which the assertion after the scan turns into a "not
    // registered" failure instead of a misleading one about order.
    int at = -1;
    for (size_t i = 0; i < all.size(); i++) {
      // Wrapping one side in a std::string makes this compare the characters; comparing two char
      // pointers would compare addresses. The scan runs on after a match, so a repeated name would
      // yield its last position. Names that occur once, as the first test demands, give the same
      // result either way.
      if (std::string(all[i].name) == name) at = static_cast<int>(i);
    }
    // Ends the test, since a position of -1 carried into the next round would make any following
    // name look correctly placed.
    ASSERT_GE(at, 0) << name << " is not registered";
    // The comparison is strict, so each name has to sit at a later index than the one before it in
    // the sample.
    EXPECT_GT(at, last) << name << " comes too early";
    // Moves on even after a failed comparison, so each name is judged against its direct
    // predecessor. Positions 0, 9, 5, 7 would report the third name once and accept the fourth,
    // because 7 is greater than 5.
    last = at;
  }
}

// How many arguments each command takes, as the interface documents them; -1
// for a command that takes a format and the values for it.
struct Signature {
  // Looked up in the map of registered commands, so it must match the registered spelling exactly,
  // including case.
  const char* name;
  int arguments;
};
// The order of the rows does not matter, because each is looked up by name. The signature test
// walks this table and not the registered commands, so a command is checked there through its row;
// a new command needs one to be covered.
const Signature kSignatures[] = {
    {"GetCharacterProperty", 2}, {"GetCharacterPropertyText", 3}, {"GetGameParameter", 4},
    {"GetHotspotProperty", 2}, {"GetHotspotPropertyText", 3}, {"GetInvProperty", 2}, {"GetInvPropertyText", 3},
    {"GetObjectProperty", 2}, {"GetObjectPropertyText", 3}, {"GetRoomProperty", 1}, {"GetRoomPropertyText", 2},
    {"GetTranslation", 1}, {"GetTranslationName", 1}, {"IsTranslationAvailable", 0}, {"ClaimEvent", 0},
    {"FileClose", 1}, {"FileIsEOF", 1}, {"FileIsError", 1}, {"FileOpen", 2}, {"FileRead", 2}, {"FileReadInt", 1},
    {"FileReadRawChar", 1}, {"FileReadRawInt", 1}, {"FileWrite", 2}, {"FileWriteInt", 2}, {"FileWriteRawLine", 2},
    {"GetGlobalInt", 1}, {"GetGlobalString", 2}, {"SetGlobalInt", 2}, {"SetGlobalString", 2},
    {"IsInteractionAvailable", 3}, {"IsInventoryInteractionAvailable", 2}, {"ProcessClick", 3},
    {"RunCharacterInteraction", 2}, {"RunHotspotInteraction", 2}, {"RunObjectInteraction", 2},
    {"RunRegionInteraction", 2}, {"GetGraphicalVariable", 1}, {"SetGraphicalVariable", 2}, {"ZR2Export", 2},
    {"ZRImport", 2}, {"EndCutscene", 0}, {"IsGamePaused", 0}, {"PauseGame", 0}, {"SkipUntilCharacterStops", 1},
    {"StartCutscene", 1}, {"UnPauseGame", 0}, {"RestartGame", 0}, {"DeleteSaveSlot", 1},
    {"GetSaveSlotDescription", 2}, {"LoadImageFile", 1}, {"LoadSaveSlotScreenshot", 3}, {"RestoreGameDialog", 0},
    {"RestoreGameSlot", 1}, {"SaveGameDialog", 0}, {"SaveGameSlot", 2}, {"Debug", 2}, {"GetGameOption", 1},
    {"GetGameSpeed", 0}, {"GetRawTime", 0}, {"GetTime", 1}, {"GiveScore", 1}, {"InputBox", 2},
    {"IsTimerExpired", 1}, {"QuitGame", 1}, {"Random", 1}, {"RunQAVGame", 3}, {"SetGameOption", 2},
    {"SetGameSpeed", 1}, {"SetMultitaskingMode", 1}, {"SetTimer", 2}, {"StrCat", 2}, {"StrContains", 2},
    {"StrCopy", 2}, {"StrFormat", -1}, {"StrGetCharAt", 2}, {"StringToInt", 1}, {"StrSetCharAt", 3},
    {"StrToLowerCase", 1}, {"StrToUpperCase", 1}, {"Wait", 1}, {"WaitKey", 1}, {"WaitMouseKey", 1},
    {"DeleteSprite", 1}, {"FadeIn", 1}, {"FadeOut", 1}, {"SetScreenTransition", 1}, {"CreateGraphicOverlay", 4},
    {"CreateTextOverlay", -1}, {"DisplaySpeechBackground", 2}, {"IsOverlayValid", 1}, {"MoveOverlay", 3},
    {"RemoveOverlay", 1}, {"SetTextOverlay", -1}, {"SetAmbientTint", 5}, {"TintScreen", 3}, {"RawClearScreen", 1},
    {"RawDrawCircle", 3}, {"RawDrawFrameTransparent", 2}, {"RawDrawImage", 3}, {"RawDrawImageResized", 5},
    {"RawDrawImageTransparent", 4}, {"RawDrawLine", 4}, {"RawDrawRectangle", 4}, {"RawDrawTriangle", 6},
    {"RawPrint", -1}, {"RawPrintMessageWrapped", 5}, {"RawRestoreScreen", 0}, {"RawRestoreScreenTinted", 4},
    {"RawSaveScreen", 0}, {"RawSetColor", 1}, {"RawSetColorRGB", 3}, {"SaveScreenShot", 1}, {"CyclePalette", 2},
    {"PlayFlic", 2}, {"PlayVideo", 3}, {"SetPalRGB", 4}, {"ShakeScreen", 1}, {"ShakeScreenBackground", 3},
    {"UpdatePalette", 0}, {"CallRoomScript", 1}, {"HasPlayerBeenInRoom", 1}, {"NewRoom", 1}, {"NewRoomEx", 3},
    {"ResetRoom", 1}, {"SetRestartPoint", 0}, {"StopMoving", 1}, {"AnimateObject", 4}, {"AnimateObjectEx", 6},
    {"GetObjectGraphic", 1}, {"GetObjectX", 1}, {"GetObjectY", 1}, {"IsObjectAnimating", 1}, {"IsObjectMoving", 1},
    {"IsObjectOn", 1}, {"MergeObject", 1}, {"MoveObject", 4}, {"MoveObjectDirect", 4}, {"ObjectOff", 1},
    {"ObjectOn", 1}, {"SetObjectBaseline", 2}, {"SetObjectClickable", 2}, {"SetObjectFrame", 4},
    {"SetObjectGraphic", 2}, {"SetObjectIgnoreWalkbehinds", 2}, {"SetObjectTransparency", 2}, {"SetObjectView", 2},
    {"StopObjectMoving", 1}, {"AreCharactersColliding", 2}, {"AreCharObjColliding", 2}, {"AreObjectsColliding", 2},
    {"AreThingsOverlapping", 2}, {"GetCharacterAt", 2}, {"GetHotspotAt", 2}, {"GetHotspotPointX", 1},
    {"GetHotspotPointY", 1}, {"GetInvAt", 2}, {"GetLocationName", 3}, {"GetLocationType", 2}, {"GetObjectAt", 2},
    {"GetWalkableAreaAt", 2}, {"SaveCursorForLocationChange", 0}, {"DisableGroundLevelAreas", 1},
    {"DisableHotspot", 1}, {"DisableRegion", 1}, {"EnableGroundLevelAreas", 0}, {"EnableHotspot", 1},
    {"EnableRegion", 1}, {"GetRegionAt", 2}, {"GetScalingAt", 2}, {"MoveToWalkableArea", 1},
    {"RemoveWalkableArea", 1}, {"RestoreWalkableArea", 1}, {"SetAreaLightLevel", 2}, {"SetAreaScaling", 3},
    {"SetRegionTint", 5}, {"SetWalkBehindBase", 2}, {"FlipScreen", 1}, {"GetBackgroundFrame", 0},
    {"GetViewportX", 0}, {"GetViewportY", 0}, {"ReleaseViewport", 0}, {"SetBackgroundFrame", 1}, {"SetViewport", 2},
    {"AddInventory", 1}, {"GetInvGraphic", 1}, {"GetInvName", 2}, {"LoseInventory", 1},
    {"RunInventoryInteraction", 2}, {"SetActiveInventory", 1}, {"SetInvItemName", 2}, {"SetInvItemPic", 2},
    {"UpdateInventory", 0}, {"AnimateCharacter", 4}, {"AnimateCharacterEx", 6}, {"ChangeCharacterView", 2},
    {"FaceCharacter", 2}, {"FaceLocation", 3}, {"FollowCharacter", 2}, {"FollowCharacterEx", 4},
    {"GetPlayerCharacter", 0}, {"MoveCharacter", 3}, {"MoveCharacterBlocking", 4}, {"MoveCharacterDirect", 3},
    {"MoveCharacterPath", 3}, {"MoveCharacterStraight", 3}, {"MoveCharacterToHotspot", 2},
    {"MoveCharacterToObject", 2}, {"ReleaseCharacterView", 1}, {"SetCharacterBaseline", 2},
    {"SetCharacterBlinkView", 3}, {"SetCharacterClickable", 2}, {"SetCharacterFrame", 4}, {"SetCharacterIdle", 3},
    {"SetCharacterIgnoreLight", 2}, {"SetCharacterIgnoreWalkbehinds", 2}, {"SetCharacterProperty", 3},
    {"SetCharacterSpeechView", 2}, {"SetCharacterSpeed", 2}, {"SetCharacterSpeedEx", 3},
    {"SetCharacterTransparency", 2}, {"SetCharacterView", 2}, {"SetCharacterViewEx", 4},
    {"SetCharacterViewOffset", 4}, {"SetFrameSound", 4}, {"SetPlayerCharacter", 1}, {"SetTalkingColor", 2},
    {"FindGUIID", 1}, {"GetGUIAt", 2}, {"GetGUIObjectAt", 2}, {"IsGUIOn", 1}, {"AnimateButton", 6},
    {"CentreGUI", 1}, {"DisableInterface", 0}, {"EnableInterface", 0}, {"GetSliderValue", 2}, {"GetTextBoxText", 3},
    {"GetTextHeight", 3}, {"GetTextWidth", 2}, {"InterfaceOff", 1}, {"InterfaceOn", 1}, {"IsInterfaceEnabled", 0},
    {"ListBoxAdd", 3}, {"ListBoxClear", 2}, {"ListBoxDirList", 3}, {"ListBoxGetItemText", 4},
    {"ListBoxGetNumItems", 2}, {"ListBoxGetSelected", 2}, {"ListBoxRemove", 3}, {"ListBoxSaveGameList", 2},
    {"ListBoxSetSelected", 3}, {"ListBoxSetTopItem", 3}, {"SetButtonPic", 4}, {"SetButtonText", 3},
    {"SetGUIBackgroundPic", 2}, {"SetGUIClickable", 2}, {"SetGUIObjectEnabled", 3}, {"SetGUIObjectPosition", 4},
    {"SetGUIObjectSize", 4}, {"SetGUIPosition", 3}, {"SetGUISize", 3}, {"SetGUITransparency", 2},
    {"SetGUIZOrder", 2}, {"SetLabelColor", 3}, {"SetLabelFont", 3}, {"SetLabelText", 3}, {"SetSliderValue", 3},
    {"SetTextBoxFont", 3}, {"SetTextBoxText", 3}, {"InventoryScreen", 0}, {"SetInvDimensions", 2},
    {"StartRecording", 0}, {"IsButtonDown", 1}, {"IsKeyPressed", 1}, {"Display", -1}, {"DisplayAt", -1},
    {"DisplayAtY", 2}, {"DisplayMessage", 1}, {"DisplayMessageAtY", 2}, {"DisplayMessageBar", 5},
    {"DisplaySpeech", -1}, {"DisplaySpeechAt", 5}, {"DisplayThought", -1}, {"DisplayTopBar", -1},
    {"GetMessageText", 2}, {"SetNormalFont", 1}, {"SetSkipSpeech", 1}, {"SetSpeechFont", 1}, {"SetSpeechStyle", 1},
    {"SetTextWindowGUI", 1}, {"GetDialogOption", 2}, {"RunDialog", 1}, {"SetDialogOption", 3}, {"StopDialog", 0},
    {"ParseText", 1}, {"Said", 1}, {"SaidUnknownWord", 1}, {"ChangeCursorGraphic", 2}, {"ChangeCursorHotspot", 3},
    {"DisableCursorMode", 1}, {"EnableCursorMode", 1}, {"GetCursorMode", 0}, {"HideMouseCursor", 0},
    {"RefreshMouse", 0}, {"SetCursorMode", 1}, {"SetDefaultCursor", 0}, {"SetMouseBounds", 4},
    {"SetMouseCursor", 1}, {"SetMousePosition", 2}, {"SetNextCursorMode", 0}, {"ShowMouseCursor", 0},
    {"IsMusicPlaying", 0}, {"PlayMP3File", 1}, {"PlayMusic", 1}, {"PlayMusicQueued", 1}, {"PlaySilentMIDI", 1},
    {"StopChannel", 1}, {"StopMusic", 0}, {"PlayAmbientSound", 5}, {"PlaySound", 1}, {"PlaySoundEx", 2},
    {"SetSoundVolume", 1}, {"StopAmbientSound", 1}, {"SetSpeechVolume", 1}, {"CDAudio", 2}, {"GetCurrentMusic", 0},
    {"GetMIDIPosition", 0}, {"GetMP3PosMillis", 0}, {"IsChannelPlaying", 1}, {"IsMusicVoxAvailable", 0},
    {"IsSoundPlaying", 0}, {"IsVoxAvailable", 0}, {"SeekMIDIPosition", 1}, {"SeekMODPattern", 1},
    {"SeekMP3PosMillis", 1}, {"SetChannelVolume", 2}, {"SetDigitalMasterVolume", 1}, {"SetMusicMasterVolume", 1},
    {"SetMusicRepeat", 1}, {"SetMusicVolume", 1}, {"SetVoiceMode", 1}, {"StrCaseComp", 2}, {"StrComp", 2},
    {"StrLen", 1},
};

// A call with fewer arguments than a command takes is refused before the
// command runs; the refusal names the number it takes. A call with -1
// arguments is refused by every command, so nothing runs here.
TEST(ScriptInterface, EveryCommandTakesTheArgumentsOfItsSignature) {
  // Maps each name to its function, so the signature rows can find their commands whatever table
  // they are in. This uses the tables directly and needs no registration in the symbol table.
  std::map<std::string, script::ScriptNativeFn> registered;
  for (const script::ScriptCommand& c : joined_commands()) registered[c.name] = c.fn;
  // Gives the calls a valid argument pointer, filled with zeros. The ten slots exceed the largest
  // count in the signature table, which is 6.
  const int32_t args[10] = {};
  for (const Signature& s : kSignatures) {
    auto it = registered.find(s.name);
    // The skip applies to any row whose name the tables do not hold. A missing interface command
    // is therefore not reported here but by TheTablesHoldEveryInterfaceNameOnce.
    if (it == registered.end()) continue;  // the statistics commands are checked with their records
    // The error text is a shared buffer that outlives each call. Emptying it first ensures that
    // what is read afterwards came from this command; otherwise a command that reported nothing
    // could pass on the message of the one before it.
    data::script_error_text[0] = 0;
    // The count is -1 and not 0 because 0 is a valid count for commands such as PauseGame or
    // StopMusic, which would then run. With -1 even those fall short of what they take and have to
    // refuse.
    it->second(args, -1);
    // Copies the text up to its terminating zero, so the checks and their messages work on a
    // stable string rather than on the shared buffer.
    const std::string error = data::script_error_text;
    if (s.arguments < 0) {
      // A command with a format has no fixed count to compare, so any non-empty refusal is
      // accepted for it.
      EXPECT_NE(error, "") << s.name << " ran without its format";
    } else {
      // The count is checked through the wording of the refusal: GetGameParameter has 4 in its
      // row, so its message must contain "it takes 4". Changing that phrase in the refusal text
      // breaks this test for each row with a fixed count, even if the counts are still right.
      EXPECT_NE(error.find("it takes " + std::to_string(s.arguments)), std::string::npos)
          << s.name << " takes " << s.arguments << ": " << error;
    }
  }
  // Leaves the shared buffer empty, so the last refusal provoked here does not linger for a test
  // that runs later in the same process.
  data::script_error_text[0] = 0;
}

// Registration writes to a symbol table and a list of native functions that are shared by the
// whole process. The fixture empties both around each test, because the expected handles and
// symbol counts hold only when registration starts from nothing.
class ScriptInterfaceRegistration : public ::testing::Test {
 protected:
  // Clears before the test as well as after it, so that names or functions registered by some
  // other test in the same program cannot shift the handles or add to the count.
  void SetUp() override {
    script::clear_symbol_table();
    script::clear_native_functions();
  }
  // Undoes the registration, so later tests do not find the engine's names still resolving.
  void TearDown() override {
    script::clear_native_functions();
    script::clear_symbol_table();
  }
};

// Checks what scripts will resolve after registration: commands to handles computed from their
// position, data symbols to their own addresses, and nothing beyond those. It then registers again
// to show that the outcome stays the same.
TEST_F(ScriptInterfaceRegistration, RegistersEveryCommandAndDataSymbol) {
  core::register_script_interface();
  // Read from the tables and not from the symbol table, so the expected order and number of
  // commands are independent of what registration did.
  std::vector<script::ScriptCommand> all = joined_commands();
  for (size_t i = 0; i < all.size(); i++) {
    // A command resolves to a handle made from its index, not to the address of its function. The
    // first gets kNativeHandleBase, the second one stride more, the third two strides more.
    // Reordering the tables therefore changes the handles.
    EXPECT_EQ(script::script_symbols.address(all[i].name), script::kNativeHandleBase + script::kNativeHandleStride * i) << all[i].name;
  }
  size_t data_count = 0;
  // Returns the array and writes its length to data_count, which both the loop below and the
  // symbol totals need.
  const script::ScriptDataSymbol* data = script::script_data_symbols(&data_count);
  // Unlike commands, data symbols take no handle: each name must resolve to the exact address
  // given in its entry.
  for (size_t i = 0; i < data_count; i++) EXPECT_EQ(script::script_symbols.address(data[i].name), data[i].address) << data[i].name;
  // The statistics commands come after every other engine name.
  const char* const stats[] = {"ZRImport", "ZR2Export"};
  // Continues the numbering where the tables stop, so the order of the two names matters. If the
  // tables hold 343 commands, with indexes 0 to 342, ZRImport is expected at index 343 and
  // ZR2Export at 344.
  for (size_t i = 0; i < 2; i++) {
    EXPECT_EQ(script::script_symbols.address(stats[i]),
              script::kNativeHandleBase + script::kNativeHandleStride * (all.size() + i))
        << stats[i];
  }
  // The lookups above show that the expected names are there; the total shows that no others are.
  // The 2 stands for the statistics commands. It also fails if a data symbol shares its name with
  // a command and the table keeps one entry for both.
  EXPECT_EQ(script::script_symbols.count(), static_cast<int>(all.size() + 2 + data_count));
  // A second game load registers the same handles again.
  core::register_script_interface();
  // The same total as before means the second registration added no symbols, although the tables
  // were not cleared in between.
  EXPECT_EQ(script::script_symbols.count(), static_cast<int>(all.size() + 2 + data_count));
  // An unchanged count alone would not reveal names that had moved to new handles. If the second
  // pass had handed out fresh ones after the existing ones, the first command would no longer
  // resolve to the base.
  EXPECT_EQ(script::script_symbols.address(all[0].name), script::kNativeHandleBase);
}

}  // namespace
