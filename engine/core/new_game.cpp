/*
 * Prepares the records of a loaded game for play and then runs the game's first frames. The
 * preparing half changes the shared records in place: cursor hotspots, GUIs and inventory hotspots
 * are multiplied by the resolution multipliers, so a second run on the same load would scale them
 * twice. Table counts that come from the file are clamped before they drive a loop, and view
 * numbers go through a lookup that can refuse them. The starting half relies on that work: it runs
 * the global script, enters a room if the script has not done so, and saves the restart position
 * when no room change is pending.
 */
#include "core/new_game.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>

#include "audio/sound_effects.h"
#include "base/fatal.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "core/saved_games.h"
#include "script/play_state.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "core/step_trace.h"
#include "data/game_file.h"
#include "data/translation.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "gfx/transitions.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "data/gui.h"
#include "ui/gui_runtime.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/text_modes.h"
#include "script/characters.h"
#include "world/inventory.h"
#include "world/room.h"

namespace core {

int starting_room = -1;

namespace {

// A colour marked with this value belongs to the rooms, and reset_game_palette leaves it as it is.
constexpr int kPaletteUsedByRooms = 2;
constexpr int16_t kDefaultFollowInfo = 0x0A61;  // distance 10 << 8 | eagerness 97

// The counts of the header come from the file; only what the tables hold is used.
int character_count() { return script::characters ? std::clamp(data::game_definition.character_count, 0, data::kMaxCharacters) : 0; }
// A negative count becomes 0, so loops over the cursors do nothing; a count that is too large
// stops at the table's size.
int cursor_count() { return std::clamp(data::game_definition.cursor_count, 0, data::kMaxCursors); }
// Gives 0 while there is no GUI table, so callers can loop without testing the pointer themselves.
int gui_count() { return data::guis ? std::clamp(data::game_definition.gui_count, 0, data::kMaxGuis) : 0; }
int item_count() { return std::clamp<int>(data::game_definition.inventory_count, 0, data::kMaxInventoryItems); }

// Gives null for a view outside the table, which callers must test for. The pointer leads into the
// table itself, so it must not be kept across a change of the table's size.
const data::View* view_record(int view) {
  if (view < 0 || static_cast<size_t>(view) >= data::views.size()) return nullptr;
  return &data::views[static_cast<size_t>(view)];
}

void scale_cursors() {
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  // A negative count is taken as 0, which makes the test below drop the view of every cursor.
  const int view_count = std::max(0, data::game_definition.view_count);
  for (int i = 0; i < cursor_count(); i++) {
    data::MouseCursor& c = data::game_definition.cursors[i];
    c.hotspot_x = static_cast<int16_t>(c.hotspot_x * mx);
    c.hotspot_y = static_cast<int16_t>(c.hotspot_y * my);
    // A picture beyond the sprite slots has no image: the cursor shows none,
    // and the player learns which sprite of which cursor it is.
    if (c.picture >= 0 && !gfx::sprite_cache.in_range(c.picture)) {
      std::fprintf(stderr, "Cursor %d: its picture, sprite %d, is beyond the %d sprite slots; it shows none.\n", i,
                   c.picture, gfx::sprite_cache.slot_count());
    }
    if (c.picture >= 0) gfx::sprite_cache.lock(c.picture);
    // With 10 views, view 9 is kept and view 10 becomes -1. A cursor at -1 has no view and skips
    // the preload.
    if (c.view >= view_count) c.view = -1;
    if (c.view >= 0) preload_view_sprites(c.view);
  }
}

// The game palette (the "palette" record that scripts see) takes the game's
// defaults wherever the rooms do not supply the colour.
void reset_game_palette() {
  script::ScriptMemory& mem = script::script_memory();
  for (int i = 0; i < 256; i++) {
    if (data::game_definition.palette_uses[i] == kPaletteUsedByRooms) continue;
    // Colours take 4 bytes each in the record: colour 10 lies 40 bytes behind the record's
    // address. host() turns that script address into a pointer that memcpy can use.
    std::memcpy(mem.host(script::kPaletteRecordAddress + 4u * static_cast<uint32_t>(i)), data::game_definition.default_palette[i], 4);
  }
}

// Clears the inventory of every character, the player included, so it must run before
// give_starting_items. Fields not named here, such as the character's room, keep what the file
// gave them.
void reset_characters() {
  for (int i = 0; i < character_count(); i++) {
    data::Character& c = script::characters[i];
    for (int item = 0; item < data::kMaxInventoryItems; item++) c.inventory[item] = 0;
    c.active_inventory = -1;
    c.following = -1;
    c.follow_info = kDefaultFollowInfo;
    c.idle_time = 20;
    c.idle_left = 20;
    c.transparency = 0;
    c.baseline = -1;
    c.walk_counter = 0;
    c.z = 0;
    // These play state arrays have a slot count of their own; a character beyond it gets neither
    // value.
    if (i < script::kPlayStateCharacterSlots) {
      script::play_state.char_zoom[i] = 100;
      script::play_state.pending_x[i] = world::kNoPendingPosition;
    }
    if (c.view >= 0) {
      // The view comes from the file: one the game lacks counts as one whose
      // first loop has frames.
      const data::View* v = view_record(c.view);
      // Loop 1 is taken when loop 0 exists but is empty: frame counts of 0 and 4 give loop 1,
      // counts of 8 and 8 give loop 0.
      c.loop = (v && v->loop_count > 0 && v->frame_counts[0] < 1) ? 1 : 0;
    }
  }
}

// Sizes are clamped first and multiplied afterwards, because the base width and height they are
// compared with are unscaled too.
void scale_guis() {
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  const int base_width = setup_config.base_width;
  // A control may be listed by more than one GUI: it is scaled only once.
  std::unordered_set<const data::GUIObject*> scaled_once;
  // Positions from the game file are scaled without overflowing.
  auto scaled = [](int32_t v, int m) {
    // The product is formed in 64 bits and then cut: 2000000000 times 2 gives 2147483647, where a
    // 32-bit product would overflow.
    return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(v) * m, INT32_MIN, INT32_MAX));
  };
  for (int i = 0; i < gui_count(); i++) {
    data::GUIMain& g = data::guis[i];
    g.x = scaled(g.x, mx);
    g.y = scaled(g.y, my);
    // The renderer makes a bitmap of the GUI's size whenever it is drawn: a
    // GUI is at most the screen's size (as SetGUISize allows), at least 1.
    g.width = std::clamp(g.width, 1, std::max(base_width, 1));
    g.height = std::clamp(g.height, 1, std::max(setup_config.base_height, 1));
    // The editor stores a full-width GUI one unit short.
    if (g.width == base_width - 1) g.width = base_width;
    // With a base width of 320 and a multiplier of 2, a stored width of 319 has been raised to 320
    // above and becomes 640 here, the full screen.
    g.width *= mx;
    g.height *= my;
    g.popup_y = scaled(g.popup_y, my);
    for (int n = 0; n < std::clamp(g.control_count, 0, data::kMaxGuiControls); n++) {
      data::GUIObject* c = g.control(n);
      if (!c || !scaled_once.insert(c).second) continue;
      c->x = scaled(c->x, mx);
      c->y = scaled(c->y, my);
      c->width = scaled(c->width, mx);
      c->height = scaled(c->height, my);
      c->activated = 0;
    }
    trace_step("ui::create_gui_bitmap " + std::to_string(i));
    // Comes after the scaling, when the GUI's size is final.
    ui::create_gui_bitmap(i);
  }
}

void give_starting_items() {
  const int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  for (int i = 0; i < item_count(); i++) {
    data::InventoryItem& item = data::game_definition.inventory_items[i];
    // Without a player character nobody gets the items, but the hotspots below are still scaled.
    if (script::player_character) script::player_character->inventory[i] = (item.flags & data::kInventoryStartsWithPlayer) ? 1 : 0;
    item.hotspot_x *= mx;
    item.hotspot_y *= my;
  }
}

void reset_play_state() {
  script::PlayStateStartValues v{};
  // The test flag forces debug mode on, whatever the game's own option says.
  v.debug_mode = (debug_flags & kDebugTestMode) ? 1 : data::game_option(data::kOptionDebugMode);
  v.speech_textwindow_gui = data::game_option(data::kOptionTextWindowGui);
  v.total_score = data::game_definition.total_score;
  v.score_sound = data::game_option(data::kOptionScoreSound);
  v.player_character = data::game_definition.player_character;
  v.right_to_left = data::game_option(data::kOptionRightToLeft);
  v.skip_speech_flags = ui::user_to_internal_skip_speech(data::game_option(data::kOptionSkipSpeech));
  v.character_count = character_count();
  set_play_state_start_values(script::play_state, v);
  // This mode is kept outside the play state record, so it needs its own step; restore_from_image
  // derives it again from the restored options.
  ui::gui_disabled_mode = ui::gui_disabled_style_to_mode(data::game_option(data::kOptionDisabledGuiStyle));
  trace_step("audio::reset_channel_sound_numbers");
  audio::reset_channel_sound_numbers();
}

// A translation may choose the fonts and the text direction.
void apply_translation_settings(const data::TranslationSettings& t) {
  const int fonts = data::game_definition.font_count;
  // A negative font number means that the translation chooses none. With 3 fonts, 0 to 2 are
  // accepted and 3 ends the game with the message.
  if (t.normal_font >= 0) {
    if (t.normal_font >= fonts) base::shutdown_with_message("!SetNormalFont: invalid font number.");
    script::play_state.normal_font = t.normal_font;
  }
  if (t.speech_font >= 0) {
    if (t.speech_font >= fonts) base::shutdown_with_message("!SetSpeechFont: invalid font number.");
    script::play_state.speech_font = t.speech_font;
  }
  // Alignment and option are changed as a pair so that they agree: 1 turns right-to-left off, 2
  // turns it on, and other values leave both alone.
  if (t.text_direction == 1) {
    script::play_state.text_align = 1;
    data::game_definition.options[data::kOptionRightToLeft] = 0;
  } else if (t.text_direction == 2) {
    script::play_state.text_align = 3;
    data::game_definition.options[data::kOptionRightToLeft] = 1;
  }
}

}  // namespace

void preload_view_sprites(int view) {
  const data::View* v = view_record(view);
  if (!v) return;
  // Both counts come from the file; clamping them keeps the walk within kMaxLoops by kMaxFrames
  // entries.
  for (int l = 0; l < std::clamp<int>(v->loop_count, 0, data::kMaxLoops); l++) {
    for (int f = 0; f < std::clamp<int>(v->frame_counts[l], 0, data::kMaxFrames); f++) {
      int sprite = v->frames[l][f].sprite;
      if (sprite >= 0) gfx::sprite_cache.lock(sprite);
    }
  }
}

void reset_game_state_after_load() {
  if (data::game_option(data::kOptionFontsAtDesignSize) != 0) gfx::text_scale = 1;
  scale_cursors();
  if (script::player_character && script::player_character->view >= 0) preload_view_sprites(script::player_character->view);
  gfx::free_object_image_caches();
  base::program_pointer = -6;
  reset_game_palette();
  reset_characters();
  scale_guis();
  base::program_pointer = -5;
  give_starting_items();
  // The translation is applied after this step because it writes into the same record, and its
  // fonts and direction have to be the ones that stay.
  reset_play_state();
  if (!setup_config.translation.empty()) {
    trace_step("data::load_translation " + setup_config.translation);
    apply_translation_settings(data::load_translation(setup_config.translation));
  }
  trace_step("world::update_inventory");
  world::update_inventory();
  // begin_new_game tests for a negative room number to learn whether "game_start" has entered a
  // room by itself.
  world::displayed_room = world::kNoRoomYet;
}

void begin_new_game() {
  FrameEnv& env = frame_env();
  env.set_cursor_mode(0);
  ui::mouse_set_position(160, 100);
  env.play_new_music(0);

  base::program_pointer = -42;
  run_script_function_noargs(script::global_script_instance, "game_start");
  base::program_pointer = -3;

  // "game_start" may have changed the room itself.
  if (world::displayed_room < 0) {
    if (!script::player_character) base::shutdown_with_message("begin_new_game: the game has no player character");
    gfx::room_exit_transition();
    world::load_and_enter_room(script::player_character->room, script::player_character);
  }

  starting_room = world::displayed_room;
  // The frame counting starts here, so the time spent on "game_start" and on loading the room is
  // not counted into the first second.
  fps_second = static_cast<int>(env.calendar_seconds());
  fps_frame_mark = 0;
  loop_counter = 0;
  ui::last_mouse_wheel = ui::mouse_wheel_position();

  // The room's entry events are queued and run over the first frames.
  game_cycle_with_wait();
  // Two frames run in any case; more follow while either room state is non-zero, so the save below
  // is not taken in the middle of a room change.
  game_cycle_with_wait();
  while (world::new_room_state != 0 || frame_new_room_state != 0) game_cycle_with_wait();

  // Saved last, so that a restart returns to the state after "game_start" and the first frames.
  trace_step("core::save_game_slot 999");
  save_game_slot(999, "restart game position");
}

}  // namespace core
