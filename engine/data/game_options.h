// The game options: the int32 slots of the game header that switch engine
// behaviour on and off. Each option number is named here once; code that
// may be handed any number (the script commands) goes through game_option /
// set_game_option, which check it.
#pragma once

namespace data {

constexpr int kMaxGameOptions = 100;

constexpr int kOptionDebugMode = 0;
constexpr int kOptionScoreSound = 1;              // sound played when points are given
constexpr int kOptionWalkInLookMode = 2;          // walk to a hotspot before its interaction
constexpr int kOptionDialogGui = 3;               // GUI showing dialog options; 0 the built-in box
constexpr int kOptionMoveOnAnimationFrames = 4;   // characters move only when their animation delay ran out
constexpr int kOptionTextWindowGui = 5;           // GUI used as text window; 0 the built-in box
constexpr int kOptionDialogGap = 6;               // gap between dialog options
constexpr int kOptionSkipSpeech = 7;              // how speech may be skipped, 0..4
constexpr int kOptionDisabledGuiStyle = 8;        // how GUIs look while the interface is disabled; 3 hides them
constexpr int kOptionDisplayAsSpeech = 9;         // texts of Display are spoken by the player character
constexpr int kOptionSpeechStyle = 10;            // 0..3
constexpr int kOptionPixelPerfect = 11;           // pixel-perfect hit detection on characters and objects
constexpr int kOptionNoWalkMode = 12;             // clicks in cursor mode 0 also run interactions
constexpr int kOptionLetterbox = 13;              // letterboxed screen mode
constexpr int kOptionNoInventoryCursor = 14;      // the use-inventory cursor keeps its own picture
constexpr int kOptionKeepUsedInventory = 15;      // a matched "inventory item was used" keeps the item
constexpr int kOptionFontsAtDesignSize = 16;      // fonts drawn at their designed size on large screens
constexpr int kOptionGradualTurning = 18;         // characters turn gradually towards a new direction
constexpr int kOptionStartTransition = 19;        // room transition type at game start
constexpr int kOptionInventoryClicksToScript = 20;  // clicks on inventory items go to the game script
constexpr int kOptionMouseWheel = 21;             // the mouse wheel is reported
constexpr int kOptionNumberedOptions = 22;        // dialog options are numbered
constexpr int kOptionOptionsAtBottom = 23;        // dialog options on a GUI end at its bottom
constexpr int kOptionCrossfadeSpeed = 24;         // music crossfade speed; 0 none
constexpr int kOptionAntialiasFonts = 25;         // anti-aliased TrueType text
constexpr int kOptionThoughtGui = 26;             // GUI used for thought bubbles
constexpr int kOptionGradualFaceLocation = 27;    // characters turn through directions before facing a location
constexpr int kOptionRightToLeft = 28;            // right-to-left text
constexpr int kOptionListEveryCopy = 29;          // the inventory lists each carried unit of an item
constexpr int kOptionSaveScreenshots = 30;        // saved games carry a screenshot
constexpr int kOptionNoModules = 98;              // the module player is not started
constexpr int kOptionTextLipSync = 99;            // text-based lip sync

// The value of option n of the loaded game; 0 for a number outside the table.
int game_option(int n);
// Sets option n; a number outside the table is ignored.
void set_game_option(int n, int value);

}  // namespace data
