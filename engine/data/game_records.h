// The records that describe a loaded game. Their byte layouts are file
// formats (the game data file and saved games), so every field has a fixed
// width and offset; the pointer words of the stored header are presence flags
// on disk, and the real pointers live beside them in GameDefinition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "data/dialog_topic.h"
#include "data/dictionary.h"
#include "data/game_options.h"
#include "data/interactions.h"
#include "data/properties.h"
#include "data/character.h"

namespace data {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are read whole as little-endian images");

constexpr int kMaxViews = 400;
constexpr int kMaxLoops = 16;
constexpr int kMaxFrames = 20;
constexpr int kMaxFonts = 15;
constexpr int kMaxSprites = 15000;
constexpr int kOldSpriteFlagCount = 6000;  // stored without a count before version 23
constexpr int kMaxCursors = 20;
constexpr int kMaxGlobalMessages = 500;  // message numbers 500..999
constexpr int kFirstGlobalMessage = 500;
constexpr int kGlobalMessageSize = 500;  // bytes of each message text block
constexpr int kMaxDialogLines = 3000;
constexpr int kMaxGuis = 40;
constexpr int kMaxInteractionVariables = 100;
constexpr int kMaxLipSyncFrames = 20;
constexpr int kLipSyncLetterSize = 50;
constexpr int kViewNameSize = 15;
constexpr int kGameVersionTextSize = 20;

#pragma pack(push, 1)

// The first 3888 bytes of GameDefinition: the header as the file stores it.
struct GameHeader {
  char game_name[50];
  uint8_t padding_50[2];
  int32_t options[kMaxGameOptions];
  uint8_t palette_uses[256];  // 2: supplied by each room's background palette
  uint8_t default_palette[256][4];  // red, green, blue (0..63), reserved
  int32_t view_count;
  int32_t character_count;
  int32_t player_character;
  int32_t total_score;
  int16_t inventory_count;
  uint8_t padding_1750[2];
  int32_t dialog_count;
  int32_t dialog_line_count;
  int32_t font_count;
  int32_t color_depth;  // bytes per pixel
  int32_t unused_1768;
  int32_t dialog_bullet;  // sprite, 0 none
  int16_t hotdot;         // colour, 0 none
  int16_t hotdot_outer;
  int32_t unique_id;
  int32_t gui_count;
  int32_t cursor_count;
  int32_t resolution;
  int32_t default_lipsync_frame;
  uint8_t unused_1800[72];
  // Non-zero marks a global message present; the texts are GameDefinition::messages.
  uint32_t message_present[kMaxGlobalMessages];
  uint32_t has_dictionary;
  uint32_t kept_pointer_word;  // never interpreted; a restore puts back the running value
  uint32_t has_characters;
  uint32_t has_global_script;
};

struct ViewFrame {
  int32_t sprite;  // -1 as a loop's last frame: run on into the next loop
  int16_t x_offset;
  int16_t y_offset;
  int16_t delay;
  uint8_t padding_10[2];
  int32_t flags;  // bit 0: drawn mirrored
  int32_t sound;
  uint8_t reserved[8];
};

struct View {
  int16_t loop_count;
  int16_t frame_counts[kMaxLoops];
  uint8_t padding_34[2];
  int32_t loop_flags[kMaxLoops];
  ViewFrame frames[kMaxLoops][kMaxFrames];
};

struct InventoryItem {
  char name[25];
  uint8_t padding_25[3];
  int32_t picture;  // also the use-inventory cursor's picture while active
  int32_t unused_32;
  int32_t hotspot_x;  // both 0 or below: the middle of the picture
  int32_t hotspot_y;
  uint8_t reserved[20];
  uint8_t flags;  // kInventoryStartsWithPlayer
  uint8_t padding_65[3];
};

struct MouseCursor {
  int32_t picture;
  int16_t hotspot_x;
  int16_t hotspot_y;
  int16_t view;  // -1 none
  char name[10];
  uint8_t flags;
  uint8_t padding_21[3];
};

struct InteractionVariable {
  char name[24];
  int32_t value;
};

#pragma pack(pop)

constexpr uint8_t kInventoryStartsWithPlayer = 1;

constexpr uint8_t kCursorAnimateOnMove = 1;
constexpr uint8_t kCursorDisabled = 2;
constexpr uint8_t kCursorStandardMode = 4;
constexpr uint8_t kCursorAnimateOverThings = 8;
constexpr int kUseInventoryCursorMode = 4;
constexpr int32_t kDefaultCursorPicture = 2054;

static_assert(sizeof(GameHeader) == 3888, "the stored header is 3888 bytes");
static_assert(offsetof(GameHeader, options) == 52, "layout");
static_assert(offsetof(GameHeader, palette_uses) == 452, "layout");
static_assert(offsetof(GameHeader, default_palette) == 708, "layout");
static_assert(offsetof(GameHeader, view_count) == 1732, "layout");
static_assert(offsetof(GameHeader, player_character) == 1740, "layout");
static_assert(offsetof(GameHeader, inventory_count) == 1748, "layout");
static_assert(offsetof(GameHeader, dialog_count) == 1752, "layout");
static_assert(offsetof(GameHeader, font_count) == 1760, "layout");
static_assert(offsetof(GameHeader, dialog_bullet) == 1772, "layout");
static_assert(offsetof(GameHeader, hotdot) == 1776, "layout");
static_assert(offsetof(GameHeader, unique_id) == 1780, "layout");
static_assert(offsetof(GameHeader, gui_count) == 1784, "layout");
static_assert(offsetof(GameHeader, cursor_count) == 1788, "layout");
static_assert(offsetof(GameHeader, resolution) == 1792, "layout");
static_assert(offsetof(GameHeader, default_lipsync_frame) == 1796, "layout");
static_assert(offsetof(GameHeader, message_present) == 1872, "layout");
static_assert(offsetof(GameHeader, has_dictionary) == 3872, "layout");
static_assert(offsetof(GameHeader, kept_pointer_word) == 3876, "layout");
static_assert(offsetof(GameHeader, has_characters) == 3880, "layout");
static_assert(offsetof(GameHeader, has_global_script) == 3884, "layout");
static_assert(sizeof(ViewFrame) == 28, "ViewFrame is 28 bytes");
static_assert(offsetof(ViewFrame, flags) == 12, "layout");
static_assert(offsetof(ViewFrame, sound) == 16, "layout");
static_assert(sizeof(View) == 9060, "View is 9060 bytes");
static_assert(offsetof(View, loop_flags) == 36, "layout");
static_assert(offsetof(View, frames) == 100, "layout");
static_assert(sizeof(InventoryItem) == 68, "InventoryItem is 68 bytes");
static_assert(offsetof(InventoryItem, picture) == 28, "layout");
static_assert(offsetof(InventoryItem, hotspot_x) == 36, "layout");
static_assert(offsetof(InventoryItem, reserved) == 44, "layout");
static_assert(offsetof(InventoryItem, flags) == 64, "layout");
static_assert(sizeof(MouseCursor) == 24, "MouseCursor is 24 bytes");
static_assert(offsetof(MouseCursor, view) == 8, "layout");
static_assert(offsetof(MouseCursor, name) == 10, "layout");
static_assert(offsetof(MouseCursor, flags) == 20, "layout");
static_assert(sizeof(InteractionVariable) == 28, "InteractionVariable is 28 bytes");

// The one global record of the loaded game: the stored header, then what the
// loader fills block by block.
struct GameDefinition : GameHeader {
  GameDefinition();
  GameDefinition(const GameDefinition&) = delete;
  GameDefinition& operator=(const GameDefinition&) = delete;
  // Back to a fresh record: everything zero, default cursors, empty
  // interactions, properties, messages and dictionary.
  void reset();

  // The text of global message `number` (500..999), or null.
  const char* message(int number) const;

  uint8_t font_flags[kMaxFonts];  // low 6 bits: TrueType size in points (0 means 8)
  int8_t font_outlines[kMaxFonts];  // -1 none, -10 automatic, else a font number
  uint8_t sprite_flags[kMaxSprites];
  // The packed records are kept at aligned addresses, so their fields are too.
  alignas(8) InventoryItem inventory_items[kMaxInventoryItems];
  alignas(8) MouseCursor cursors[kMaxCursors];
  std::unique_ptr<NewInteraction> character_interactions[kMaxCharacters];
  std::unique_ptr<NewInteraction> inventory_interactions[kMaxInventoryItems];
  char lipsync_letters[kMaxLipSyncFrames][kLipSyncLetterSize];
  PropertySchema property_schema;
  PropertyValues character_properties[kMaxCharacters];
  PropertyValues inventory_properties[kMaxInventoryItems];
  char view_names[kMaxViews][kViewNameSize];

  // Beside the stored pointer words: message texts (500-byte blocks, slot =
  // number - 500) and the parser dictionary.
  std::unique_ptr<char[]> messages[kMaxGlobalMessages];
  std::unique_ptr<ParserDictionary> dictionary;

 private:
  void set_default_cursors();
};

}  // namespace data
