// The script interface: the command table against the names a compiled game
// imports, the data symbols and their records, and the typed adapters.
#include <gmock/gmock.h>

#include <iostream>
#include <set>
#include <string>

#include "script/play_state.h"
#include "script/script_api.h"
#include "script_fixture.h"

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

const char* const kInterfaceData[] = {"game", "gs_globals", "mouse", "palette", "system", "savegameindex",
                                      "zrstats", "zr2stats"};

TEST(ScriptInterface, TheTableHoldsOnlyInterfaceNamesEachOnce) {
  std::set<std::string> interface(std::begin(kInterfaceCommands), std::end(kInterfaceCommands));
  ASSERT_EQ(interface.size(), 345u) << "the list itself repeats a name";
  size_t count = 0;
  const ScriptCommand* table = script_commands(&count);
  std::set<std::string> registered;
  for (size_t i = 0; i < count; i++) {
    EXPECT_TRUE(interface.count(table[i].name)) << table[i].name << " is not a command of the script interface";
    EXPECT_TRUE(registered.insert(table[i].name).second) << table[i].name << " is registered twice";
    EXPECT_NE(table[i].fn, nullptr) << table[i].name;
  }
  std::string missing;
  size_t missing_count = 0;
  for (const char* name : kInterfaceCommands) {
    if (registered.count(name)) continue;
    missing += missing.empty() ? "" : " ";
    missing += name;
    missing_count++;
  }
  std::cout << "Script commands not registered yet (" << missing_count << " of 345): " << missing << "\n";

  size_t data_count = 0;
  const ScriptDataSymbol* data = script_data_symbols(&data_count);
  ASSERT_EQ(data_count, std::size(kInterfaceData));
  for (size_t i = 0; i < data_count; i++) EXPECT_STREQ(data[i].name, kInterfaceData[i]);
}

class ScriptApiTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    register_script_api();
  }
  // Runs f$0 of `source` and returns its result code; ax in *out.
  int run(const std::string& source, int32_t* out = nullptr) {
    ScriptInstance* inst = link(source);
    if (inst == nullptr) return -100;
    int r = call(inst, "f");
    if (out) *out = ax(inst);
    return r;
  }
};

TEST_F(ScriptApiTest, RegistersEveryCommandAndDataSymbol) {
  size_t count = 0;
  const ScriptCommand* table = script_commands(&count);
  for (size_t i = 0; i < count; i++) {
    EXPECT_EQ(script_symbols.address(table[i].name), kNativeHandleBase + kNativeHandleStride * i) << table[i].name;
  }
  struct Case {
    const char* name;
    uint32_t address;
  };
  const Case cases[] = {
      {"game", 0x10000},           {"gs_globals", 0x10014}, {"mouse", kMouseRecordAddress},
      {"palette", kPaletteRecordAddress}, {"system", kSystemRecordAddress}, {"savegameindex", 0x1151C},
      {"zrstats", kZrStatsRecordAddress}, {"zr2stats", kZr2StatsRecordAddress},
  };
  for (const Case& c : cases) EXPECT_EQ(script_symbols.address(c.name), c.address) << c.name;
  // A second game load registers the same handles again.
  int entries = script_symbols.count();
  register_script_api();
  EXPECT_EQ(script_symbols.count(), entries);
  EXPECT_EQ(script_symbols.address(table[0].name), kNativeHandleBase);
}

TEST_F(ScriptApiTest, ScriptsReadAndWriteTheGameStateInPlace) {
  play_state.text_speed = 15;
  int32_t got = 0;
  EXPECT_EQ(run(".code\n.func f$0\n$mov mar, @import game\n$add mar, 0xF4\n$memread ax\n"
                "$mov bx, 30\n$memwrite bx\n"
                "$mov mar, @import gs_globals\n$add mar, 12\n$mov bx, -4\n$memwrite bx\n"
                "$mov mar, @import savegameindex\n$mov bx, 999\n$memwrite.w bx\nret\n",
                &got),
            0)
      << script_error_text;
  EXPECT_EQ(got, 15);
  EXPECT_EQ(play_state.text_speed, 30);
  EXPECT_EQ(play_state.gs_globals[3], -4);
  EXPECT_EQ(play_state.save_game_index[0], 999);
}

TEST_F(ScriptApiTest, StringCommandsOfTheCLibrary) {
  struct Case {
    const char* call;
    int32_t sign;  // of the result; for StrLen the value
  };
  const Case cases[] = {
      {"farcall StrComp, bx, cx", -1}, {"farcall StrComp, bx, bx", 0}, {"farcall StrComp, cx, bx", 1},
      {"farcall StrCaseComp, bx, ax", 0}, {"farcall StrLen, cx", 5}, {"farcall StrLen, ax", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    int32_t got = 99;
    EXPECT_EQ(run(".strings\na: .asciz \"abc\"\nb: .asciz \"abd!!\"\nu: .asciz \"ABC\"\n.code\n.func f$0\n"
                  "$mov bx, @str a\n$mov cx, @str b\n$mov ax, @str u\n" + std::string(c.call) + "\nret\n",
                  &got),
              0)
        << script_error_text;
    if (std::string(c.call).find("StrLen") != std::string::npos) {
      EXPECT_EQ(got, c.sign);
    } else {
      EXPECT_EQ((got > 0) - (got < 0), c.sign);
    }
  }
}

TEST_F(ScriptApiTest, BadArgumentsAreScriptErrors) {
  struct Case {
    const char* body;
    const char* error;
  };
  const Case cases[] = {
      {"$mov bx, 0\nfarcall StrLen, bx", "null string supplied (address 0)"},
      {"$mov bx, 4096\nfarcall StrLen, bx", "null string supplied (address 4096)"},
      {"$mov bx, 0x3fffffff\nfarcall StrLen, bx", "does not end inside script memory"},
      {"$mov bx, -8\nfarcall StrLen, bx", "null string supplied (address -8)"},
      {"$mov bx, 0x40000000\nfarcall StrLen, bx", "outside script memory"},
      {"$mov bx, @str a\nfarcall StrComp, bx", "engine function called with 1 arguments; it takes 2"},
  };
  // The last byte of memory is not a NUL: that string never ends.
  uint8_t* last = script_memory().host(kScriptMemoryEnd - 1);
  *last = 'x';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(run(".strings\na: .asciz \"abc\"\n.code\n.func f$0\n" + std::string(c.body) + "\nret\n"), -6);
    EXPECT_THAT(script_error_text, ::testing::HasSubstr(c.error));
  }
  *last = 0;
}

// Commands of the adapter test: a buffer filled with a long text, and a
// string that may be absent.
int32_t FillName(ScriptBuffer out) {
  out.write(std::string(300, 'n').c_str());
  return static_cast<int32_t>(out.limit);
}
int32_t MaybeLength(ScriptOptionalString s) { return s.text == nullptr ? -1 : static_cast<int32_t>(std::strlen(s.text)); }

TEST_F(ScriptApiTest, BuffersAreFilledUpToTheirLimit) {
  register_native_function("FillName", script_command<&FillName>);
  register_native_function("MaybeLength", script_command<&MaybeLength>);
  ASSERT_NE(place_character_records(2), nullptr);
  ASSERT_TRUE(publish_character_symbols(2, 1));
  int32_t got = 0;
  // Inside a character record: 29 characters and the NUL.
  EXPECT_EQ(run(".code\n.func f$0\n$mov bx, @import player\n$add bx, 718\nfarcall FillName, bx\nret\n", &got), 0)
      << script_error_text;
  EXPECT_EQ(got, 30);
  const char* name = reinterpret_cast<const char*>(script_memory().host(kCharactersAddress + 780 + 718));
  EXPECT_EQ(std::strlen(name), 29u);
  EXPECT_EQ(name[30], 0);  // the byte after the limit was not written
  // Elsewhere: 199 characters and the NUL.
  EXPECT_EQ(run(".data\nbuf: .zero 240\n.code\n.func f$0\n$mov bx, @data buf\nfarcall FillName, bx\n"
                "$mov bx, @data buf\nfarcall MaybeLength, bx\nret\n",
                &got),
            0)
      << script_error_text;
  EXPECT_EQ(got, 199);
  EXPECT_EQ(run(".code\n.func f$0\n$mov bx, 0\nfarcall MaybeLength, bx\nret\n", &got), 0);
  EXPECT_EQ(got, -1);
  EXPECT_EQ(run(".code\n.func f$0\n$mov bx, 0\nfarcall FillName, bx\nret\n"), -6);
}

TEST_F(ScriptApiTest, CharacterSymbols) {
  ASSERT_NE(place_character_records(3), nullptr);
  EXPECT_TRUE(publish_character_symbols(3, 2));
  EXPECT_EQ(script_symbols.address("character"), kCharactersAddress);
  EXPECT_EQ(script_symbols.address("player"), kCharactersAddress + 2 * 780);
  EXPECT_EQ(script_memory().character_count(), 3);
  // Out of range: nothing is published.
  clear_symbol_table();
  EXPECT_FALSE(publish_character_symbols(3, 3));
  EXPECT_FALSE(publish_character_symbols(3, -1));
  EXPECT_FALSE(publish_character_symbols(100000, 0));
  EXPECT_FALSE(publish_character_symbols(-1, 0));
  EXPECT_EQ(script_symbols.find("character"), -1);
  EXPECT_EQ(place_character_records(100000), nullptr);
  EXPECT_EQ(place_character_records(-2), nullptr);
  EXPECT_TRUE(publish_character_symbols(0, 0));
}

}  // namespace
