// The running game's state as a saved game holds it. A save captures every
// record into a GameStateImage and writes it item by item; a restore reads a
// file into an image first, checking every count, size and number against
// the running game, and only a complete, valid image is applied. So a
// damaged file is refused before anything of the running game changes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/game_records.h"
#include "data/save_file.h"
#include "data/stream.h"
#include "gfx/overlays.h"
#include "ui/gui_runtime.h"
#include "world/move_list.h"
#include "world/room_state.h"

namespace core {

constexpr int kSavedMoveLists = 170;
constexpr int kSavedGameOptions = 31;
constexpr int kSavedAmbientSize = 24;
constexpr int kSavedAreaSlots = 16;
constexpr int kPlayStateSize = 16188;
// Room script data larger than this is refused as damage.
constexpr int32_t kMaxSavedScriptData = 64 * 1024 * 1024;

// A RoomState with the room script data kept beside it.
struct SavedRoomState {
  std::unique_ptr<world::RoomState> state;  // null: not visited (rooms 0..299)
  std::vector<uint8_t> script_data;
};

struct GameStateImage {
  std::optional<data::SavedBitmap> screenshot;
  std::string engine_version = data::kSaveEngineVersion;
  std::string game_file;
  int32_t screen_height = 0;
  int32_t color_depth = 0;
  int32_t game_speed = 0;
  int32_t cursor_mode = 0;
  int32_t current_cursor = 0;
  int32_t viewport_x = 0;
  int32_t viewport_y = 0;
  int32_t loop_counter = 0;
  std::vector<uint8_t> global_data;
  std::vector<SavedRoomState> rooms;  // 300 entries
  std::vector<uint8_t> play_state;   // kPlayStateSize bytes
  std::vector<world::MoveList> move_lists;
  data::GameHeader header{};
  std::vector<data::InventoryItem> items;
  std::vector<data::MouseCursor> cursors;
  std::vector<int32_t> item_times_run;       // 30 a item
  std::vector<int32_t> character_times_run;  // 30 a character
  std::array<int32_t, kSavedGameOptions> options{};
  uint8_t option_99 = 0;
  std::vector<data::Character> characters;
  int32_t displayed_room = 0;
  std::array<uint8_t, 1024> palette{};
  std::vector<int32_t> dialog_flags;  // 30 a topic
  int32_t gui_under_mouse = 0;
  int32_t popup_gui = 0;
  int32_t pause_level = 0;
  std::vector<uint8_t> gui_block;  // the block exactly as written
  std::vector<ui::AnimatingGUIButton> animating_buttons;
  std::array<int16_t, kSavedAreaSlots> region_light{};
  std::array<int32_t, kSavedAreaSlots> region_tint{};
  std::array<int16_t, kSavedAreaSlots> area_zoom{};
  std::array<int16_t, kSavedAreaSlots> area_bottom_zoom{};
  int32_t midi_position = 0;
  int32_t music_position = 0;
  std::array<uint8_t, kSavedAmbientSize> ambient{};
  std::vector<gfx::ScreenOverlay> overlays;
  std::vector<std::optional<data::SavedBitmap>> overlay_bitmaps;
  // The frames whose PlayState::bg_frame_modified entry is set; the others
  // are absent.
  std::array<std::optional<data::SavedBitmap>, 5> background_frames;
  std::optional<data::SavedBitmap> raw_saved_screen;
  SavedRoomState spare_room;
  std::vector<data::InteractionVariable> interaction_variables;
  std::vector<int32_t> view_frame_sounds;
};

// What a file must match to be restored into the running game.
struct RestoreLimits {
  std::string game_file;
  int screen_height = 0;
  int display_height = 0;
  int color_depth = 0;
  int global_data_size = 0;
  int dialog_count = 0;
  int character_count = 0;
  int item_count = 0;
  int view_count = 0;
  int gui_count = 0;
  int interaction_variable_count = 0;
  // Loops and frames of each view, for the frame sound list.
  std::vector<std::vector<int>> view_frames;
};
RestoreLimits running_game_limits();

// The outcome of reading a state: a code of data/save_file.h, or
// kSaveDamaged with the reason in `message`. `game_file` is the game data
// file named by the state (for kSaveOtherGame).
constexpr int kSaveDamaged = -8;
struct StateCheck {
  int code = data::kSaveNoError;
  std::string message;
  std::string game_file;
};

// Everything of the running game into `image`, after the steps a save takes
// first (the room script's data and the room's local variables into its
// state; a music number that no longer plays becomes -1).
void capture_game_state(GameStateImage& image, std::optional<data::SavedBitmap> screenshot);
// `item_ends`, when given, receives the file offset behind each item.
void write_game_state_image(data::DataWriter& out, const GameStateImage& image,
                            std::vector<size_t>* item_ends = nullptr);
// Reads a state from the reader's position, checked against `limits`.
// Nothing of the running game is touched.
StateCheck read_game_state_image(data::DataReader& in, const RestoreLimits& limits, GameStateImage& image);

// The checks of a read image against the game's files, made before anything
// of the running game changes: the room to enter loads, and its script keeps
// the data size that the room's saved state holds. kSaveDamaged with the
// reason, else 0.
StateCheck check_image_against_files(const GameStateImage& image);

// Coordinates of characters and overlays that a saved game holds lie within
// +-kMaxSavedCoordinate; the writer keeps them there.
constexpr int32_t kMaxSavedCoordinate = 1 << 24;

// Puts the records of a checked image into the running game (no room is
// left or entered; see restore_from_image).
void apply_game_state_records(const GameStateImage& image);
// The whole restore of a checked image: the room is left, the records are
// applied, the room is entered again in restore mode and the sound, cursor,
// palette and GUIs follow.
void restore_from_image(const GameStateImage& image);

// The bitmap forms.
data::SavedBitmap saved_bitmap_of(const BITMAP* bitmap);
BITMAP* bitmap_of(const data::SavedBitmap& saved);

}  // namespace core
