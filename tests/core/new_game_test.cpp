// The game state after loading: scaling to screen pixels, the defaults of the
// characters, the items the player starts with, sprite locks, the palette and
// the game state record's start values; and the two option mappings it uses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "script/characters.h"
#include "core/new_game.h"
#include "script/play_state.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "core/step_trace.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/script_memory.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "data/gui.h"
#include "ui/text_modes.h"
#include "data/character.h"
#include "world/room.h"

namespace {

// Sets up a small game for reset_game_state_after_load, which works on global state: two
// characters with the first as the player, no GUIs, no views and a scale of 2 both ways. Tests add
// what they need and then make the call. The globals point into this object, so TearDown clears
// those pointers before it is destroyed.
class NewGameState : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::game_definition.reset();
    // The reset maps this option to flags, and that mapping is fatal for values outside 0 to 4.
    data::game_definition.options[data::kOptionSkipSpeech] = 0;
    data::views.clear();
    // Starts the cache afresh, so a lock seen after the reset was not left by an earlier test.
    gfx::sprite_cache.init();
    // With a factor of 2 a scaled value differs from an unscaled one, and from one scaled twice: 3
    // becomes 6, not 3 or 12.
    gfx::resolution_multiplier_x = 2;
    gfx::resolution_multiplier_y = 2;
    gfx::text_scale = 2;
    // A default setup names no translation, so none is loaded unless a test sets one.
    core::setup_config = core::SetupConfig();
    core::debug_flags = 0;
    steps.clear();
    core::set_step_trace(&steps);
    std::memset(gui_storage, 0, sizeof gui_storage);
    data::guis = gui_storage;
    data::game_definition.gui_count = 0;
    chars.assign(2, data::Character{});
    script::characters = chars.data();
    // The pointer and the player_character index below must name the same character. Both pointers
    // lead into the vector's storage, so tests must not resize it after this.
    script::player_character = &chars[0];
    data::game_definition.character_count = 2;
    data::game_definition.player_character = 0;
  }
  void TearDown() override {
    script::characters = nullptr;
    script::player_character = nullptr;
    data::guis = nullptr;
    data::views.clear();
    core::set_step_trace(nullptr);
    base::set_exit_handler(nullptr);
  }

  // The traced steps that begin with `prefix`.
  std::vector<std::string> steps_of(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& s : steps) {
      // A traced step can carry its argument after the name, as in "ui::create_gui_bitmap 0", so
      // steps are matched by their beginning.
      if (s.compare(0, prefix.size(), prefix) == 0) found.push_back(s);
    }
    return found;
  }

  std::vector<std::string> steps;
  std::vector<data::Character> chars;
  // Room for two GUIs, so a test may set gui_count to 2 at most.
  data::GUIMain gui_storage[2];
};

// The cache marks a locked sprite by a special value in its offset table, and the tests read that
// directly.
bool locked(int sprite) { return gfx::sprite_cache.offsets[static_cast<size_t>(sprite)] == gfx::SpriteCache::kLocked; }

TEST_F(NewGameState, GuisAndTheirControlsAreScaledAndAFullWidthGuiIsWidened) {
  data::game_definition.gui_count = 2;
  data::GUIMain& wide = data::guis[0];
  wide.x = 0;
  wide.y = 10;
  wide.width = 319;  // one unit short of the 320-wide base: widened to 320
  wide.height = 20;
  wide.popup_y = 7;
  wide.control_count = 1;
  // A control reference holds the control's type in the high 16 bits and its index among the
  // controls of that type in the low 16, here button 0.
  wide.control_refs[0] = data::kGuiButton << 16 | 0;
  wide.rebuild_array();
  data::gui_buttons[0].x = 3;
  data::gui_buttons[0].y = 4;
  data::gui_buttons[0].width = 30;
  data::gui_buttons[0].height = 10;
  // Left over as if the button were in use; the reset must clear it.
  data::gui_buttons[0].activated = 1;
  data::GUIMain& empty = data::guis[1];
  empty.x = 5;
  empty.width = 0;
  empty.height = -3;

  core::reset_game_state_after_load();

  EXPECT_EQ(wide.y, 20);
  // 319 is widened to 320 and then doubled. Without the widening it would be 638 and leave a gap
  // at the screen's edge.
  EXPECT_EQ(wide.width, 640);
  EXPECT_EQ(wide.height, 40);
  EXPECT_EQ(wide.popup_y, 14);
  EXPECT_EQ(data::gui_buttons[0].x, 6);
  EXPECT_EQ(data::gui_buttons[0].y, 8);
  EXPECT_EQ(data::gui_buttons[0].width, 60);
  EXPECT_EQ(data::gui_buttons[0].height, 20);
  EXPECT_EQ(data::gui_buttons[0].activated, 0);
  // A GUI of no size gets one unit each way before scaling.
  EXPECT_EQ(empty.x, 10);
  EXPECT_EQ(empty.width, 2);
  EXPECT_EQ(empty.height, 2);
  // A bitmap is made for both GUIs, in index order, even for the one stored without a size.
  EXPECT_EQ(steps_of("ui::create_gui_bitmap"),
            (std::vector<std::string>{"ui::create_gui_bitmap 0", "ui::create_gui_bitmap 1"}));
}

// Both GUIs refer to label 3. Scaling controls once per GUI that holds them would take its x from
// 7 to 14 and on to 28; the expected 14 shows that the label is scaled once.
TEST_F(NewGameState, AControlSharedByTwoGuisIsScaledOnce) {
  data::game_definition.gui_count = 2;
  data::gui_labels[3] = data::GUILabel();
  data::gui_labels[3].x = 7;
  data::gui_labels[3].y = 5;
  data::gui_labels[3].width = 40;
  data::gui_labels[3].height = 9;
  for (int g = 0; g < 2; g++) {
    data::guis[g].width = 100;
    data::guis[g].height = 50;
    data::guis[g].control_count = 1;
    data::guis[g].control_refs[0] = data::kGuiLabel << 16 | 3;
    data::guis[g].rebuild_array();
  }

  core::reset_game_state_after_load();

  EXPECT_EQ(data::gui_labels[3].x, 14);
  EXPECT_EQ(data::gui_labels[3].y, 10);
  EXPECT_EQ(data::gui_labels[3].width, 80);
  EXPECT_EQ(data::gui_labels[3].height, 18);
  // The label array is global and SetUp does not clear it, so the test puts the entry back itself.
  data::gui_labels[3] = data::GUILabel();
}

// A GUI stored larger than the screen is cut to the screen's size before
// it is scaled (the renderer makes a bitmap of its size for every redraw);
// positions at the ends of the int range scale without overflowing.
TEST_F(NewGameState, GuiSizesAreBoundToTheScreenAndPositionsScaleWithoutOverflow) {
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2;
  data::game_definition.gui_count = 2;
  data::GUIMain& huge = data::guis[0];
  huge.x = INT32_MAX;
  huge.y = INT32_MIN;
  huge.width = 20000;
  huge.height = INT32_MAX;
  huge.popup_y = INT32_MIN;
  huge.control_count = 1;
  huge.control_refs[0] = data::kGuiButton << 16 | 0;
  huge.rebuild_array();
  // Controls are not cut to the screen as GUIs are: this width stays at INT32_MAX after scaling,
  // while the height of 5 becomes 10 as usual.
  data::gui_buttons[0].x = INT32_MAX;
  data::gui_buttons[0].y = INT32_MIN;
  data::gui_buttons[0].width = INT32_MAX;
  data::gui_buttons[0].height = 5;
  // Exactly the size of the unscaled screen, which is the largest that is not cut.
  data::GUIMain& fits = data::guis[1];
  fits.width = 320;
  fits.height = 200;

  core::reset_game_state_after_load();

  // The stored 20000 is cut to 320 and then doubled; the height goes to 200 and then 400 in the
  // same way.
  EXPECT_EQ(huge.width, 640);
  EXPECT_EQ(huge.height, 400);
  EXPECT_EQ(huge.x, INT32_MAX);
  EXPECT_EQ(huge.y, INT32_MIN);
  EXPECT_EQ(huge.popup_y, INT32_MIN);
  EXPECT_EQ(data::gui_buttons[0].x, INT32_MAX);
  EXPECT_EQ(data::gui_buttons[0].y, INT32_MIN);
  EXPECT_EQ(data::gui_buttons[0].width, INT32_MAX);
  EXPECT_EQ(data::gui_buttons[0].height, 10);
  EXPECT_EQ(fits.width, 640);
  EXPECT_EQ(fits.height, 400);
}

TEST_F(NewGameState, CharactersTakeTheirDefaultsAndAnEmptyFirstLoopStartsOnLoopOne) {
  // View 0 has an empty first loop and one frame in its second; view 1 is an ordinary view with
  // two frames.
  data::View first_loop_empty{};
  first_loop_empty.loop_count = 2;
  first_loop_empty.frame_counts[0] = 0;
  first_loop_empty.frame_counts[1] = 1;
  first_loop_empty.frames[1][0].sprite = 9;
  data::View normal{};
  normal.loop_count = 1;
  normal.frame_counts[0] = 2;
  normal.frames[0][0].sprite = 4;
  normal.frames[0][1].sprite = 5;
  data::views = {first_loop_empty, normal};
  // The count is held apart from the vector, so both must be set for the views to be known.
  data::game_definition.view_count = 2;
  // Loop 3 does not exist in view 1, which has a single loop, and the reset puts it back to 0. The
  // second character uses view 0, so it must start on loop 1, the first with a frame to show.
  chars[0].view = 1;
  chars[0].loop = 3;
  chars[1].view = 0;
  // These values stand for what the file may hold; the reset replaces them with the defaults
  // checked below.
  chars[1].inventory[5] = 4;
  chars[1].following = 0;
  chars[1].baseline = 50;
  chars[1].z = 12;

  core::reset_game_state_after_load();

  EXPECT_EQ(chars[0].loop, 0);
  EXPECT_EQ(chars[1].loop, 1);
  for (const data::Character& c : chars) {
    EXPECT_EQ(c.active_inventory, -1);
    EXPECT_EQ(c.following, -1);
    EXPECT_EQ(c.follow_info, 0x0A61);
    EXPECT_EQ(c.idle_time, 20);
    EXPECT_EQ(c.idle_left, 20);
    EXPECT_EQ(c.baseline, -1);
    EXPECT_EQ(c.z, 0);
  }
  EXPECT_EQ(chars[1].inventory[5], 0);
  EXPECT_EQ(script::play_state.char_zoom[1], 100);
  EXPECT_EQ(script::play_state.pending_x[1], 30000);
  // The player's view is preloaded.
  EXPECT_TRUE(locked(4));
  EXPECT_TRUE(locked(5));
  // Sprite 9 belongs to the second character's view, and preloading covers the player's view, not
  // that of every character.
  EXPECT_FALSE(locked(9));
}

// SetUp leaves the list of views empty, so a read of view 7 would run past its end. The loop is
// still put back to 0.
TEST_F(NewGameState, AViewTheGameLacksIsNeitherReadNorPreloaded) {
  chars[0].view = 7;  // no such view: the file's number is not trusted
  chars[0].loop = 2;
  core::reset_game_state_after_load();
  EXPECT_EQ(chars[0].loop, 0);
}

TEST_F(NewGameState, ThePlayerGetsTheStartingItemsAndItemHotSpotsAreScaled) {
  data::game_definition.inventory_count = 3;
  data::game_definition.inventory_items[1].flags = data::kInventoryStartsWithPlayer;
  data::game_definition.inventory_items[2].hotspot_x = 5;
  data::game_definition.inventory_items[2].hotspot_y = 6;
  // Item 2 lacks the starting flag, so this count must be cleared, not kept. Item 1 has the flag
  // and goes to the player alone, with a count of 1.
  chars[0].inventory[2] = 3;

  core::reset_game_state_after_load();

  EXPECT_EQ(chars[0].inventory[1], 1);
  EXPECT_EQ(chars[0].inventory[2], 0);
  EXPECT_EQ(chars[1].inventory[1], 0);
  EXPECT_EQ(data::game_definition.inventory_items[2].hotspot_x, 10);
  EXPECT_EQ(data::game_definition.inventory_items[2].hotspot_y, 12);
}

TEST_F(NewGameState, CursorsAreScaledTheirPicturesLockedAndUnknownViewsDropped) {
  data::View v{};
  v.loop_count = 1;
  v.frame_counts[0] = 1;
  v.frames[0][0].sprite = 21;
  data::views = {v};
  data::game_definition.view_count = 1;
  data::game_definition.cursor_count = 3;
  // Three cases: a picture with a valid view, no picture with a view number that is too high, and
  // a picture without a view.
  data::MouseCursor* c = data::game_definition.cursors;
  c[0] = data::MouseCursor{};
  c[0].picture = 11;
  c[0].hotspot_x = 3;
  c[0].hotspot_y = 4;
  c[0].view = 0;
  c[1] = data::MouseCursor{};
  c[1].picture = -1;
  c[1].view = 1;  // at the view count
  c[2] = data::MouseCursor{};
  c[2].picture = 12;
  c[2].view = -1;

  core::reset_game_state_after_load();

  EXPECT_EQ(c[0].hotspot_x, 6);
  EXPECT_EQ(c[0].hotspot_y, 8);
  // With one view the valid number is 0, so 1 is dropped to -1, the value for no view.
  EXPECT_EQ(c[1].view, -1);
  EXPECT_TRUE(locked(11));
  EXPECT_TRUE(locked(12));
  EXPECT_TRUE(locked(21));  // the cursor's view
}

TEST_F(NewGameState, ThePaletteTakesTheDefaultsExceptTheRoomsEntries) {
  uint8_t* palette = script::script_memory().host(script::kPaletteRecordAddress);
  // Fills all 256 entries of 4 bytes, so an entry that the reset skips can be recognised by its
  // old value.
  std::memset(palette, 0x3F, 1024);
  for (int i = 0; i < 256; i++) {
    // The mask keeps the component within 0 to 63, so entry 255 gets 63.
    data::game_definition.default_palette[i][0] = static_cast<uint8_t>(i & 63);
    data::game_definition.default_palette[i][1] = 1;
    data::game_definition.default_palette[i][2] = 2;
  }
  data::game_definition.palette_uses[5] = 2;

  core::reset_game_state_after_load();

  // Entries in the record are 4 bytes apart, though the defaults hold 3 components each: entry 4
  // starts at byte 16 and takes its components from there on.
  EXPECT_EQ(palette[4 * 4], 4);
  EXPECT_EQ(palette[4 * 4 + 1], 1);
  EXPECT_EQ(palette[5 * 4], 0x3F);  // supplied by the rooms
  EXPECT_EQ(palette[255 * 4], 63);
}

TEST_F(NewGameState, TheGameStateRecordTakesItsStartValuesFromTheOptions) {
  data::game_definition.options[data::kOptionDebugMode] = 0;
  data::game_definition.options[data::kOptionSkipSpeech] = 2;   // skip speech by time only
  data::game_definition.options[data::kOptionDisabledGuiStyle] = 3;   // hide GUIs while disabled
  data::game_definition.options[data::kOptionFontsAtDesignSize] = 1;  // fonts at their design size
  // The debug option is off above, so the debug_mode of 1 expected below comes from this flag.
  core::debug_flags = core::kDebugTestMode;
  script::play_state.global_ints[3] = 77;
  world::displayed_room = 4;

  core::reset_game_state_after_load();

  EXPECT_EQ(script::play_state.debug_mode, 1);
  // Option value 2 maps to the flag 1, skipping by time and not by key or mouse.
  EXPECT_EQ(script::play_state.skip_speech_flags, ui::kSkipOnTime);
  EXPECT_EQ(ui::gui_disabled_mode, ui::kGuiDisabledHideGuis);
  // SetUp made the scale 2; fonts at their design size bring it back to 1 even on a doubled
  // screen.
  EXPECT_EQ(gfx::text_scale, 1);
  EXPECT_EQ(script::play_state.global_ints[3], 77);  // not touched
  EXPECT_EQ(world::displayed_room, world::kNoRoomYet);
}

// The trace runs on over both calls. One load step in all shows that the first call, without a
// name, loaded nothing, while the two inventory steps show that both calls ran through.
TEST_F(NewGameState, TheTranslationIsLoadedOnlyWhenTheSetupNamesOne) {
  core::reset_game_state_after_load();
  core::setup_config.translation = "German";
  core::reset_game_state_after_load();
  EXPECT_EQ(steps_of("data::load_translation"), std::vector<std::string>{"data::load_translation German"});
  EXPECT_EQ(steps_of("world::update_inventory").size(), 2u);
}

// Compares the whole trace, so adding, dropping or moving a traced step in the reset changes this
// list.
TEST_F(NewGameState, StepsOfPartsNotBuiltRunInTheirOrder) {
  data::game_definition.gui_count = 1;
  core::setup_config.translation = "German";
  core::reset_game_state_after_load();
  EXPECT_EQ(steps, (std::vector<std::string>{"ui::create_gui_bitmap 0", "audio::reset_channel_sound_numbers",
                                             "data::load_translation German", "world::update_inventory"}));
}

TEST_F(NewGameState, TheRoomObjectImageCachesAreFreed) {
  testkit::start_allegro_headless();
  // The cache takes over the bitmap and the reset destroys it, so the test must not do so again.
  gfx::object_image_cache[3].image = create_bitmap_ex(8, 4, 4);
  gfx::object_image_cache[3].sprite = 7;
  core::reset_game_state_after_load();
  EXPECT_EQ(gfx::object_image_cache[3].image, nullptr);
  // -1 marks an entry that holds no sprite; a 7 left here would claim an image that is gone.
  EXPECT_EQ(gfx::object_image_cache[3].sprite, -1);
}

TEST(TextModes, SkipSpeechValuesBecomeFlags) {
  // The results are sums of the bits 1, 2 and 4: value 0 gives all three (7), 1 gives 1 + 2, 3
  // gives 2 + 4 and 4 gives 1 + 4. Bit 1 is the skip by time.
  const int expected[] = {7, 3, 1, 6, 5};
  for (int v = 0; v < 5; v++) EXPECT_EQ(ui::user_to_internal_skip_speech(v), expected[v]) << v;
  base::set_throwing_exit_handler();
  EXPECT_EQ(testkit::fatal_message_of([] { ui::user_to_internal_skip_speech(5); }),
            "user_to_internal_skip_speech: unknown userval");
  EXPECT_EQ(testkit::fatal_message_of([] { ui::user_to_internal_skip_speech(-1); }),
            "user_to_internal_skip_speech: unknown userval");
  base::set_exit_handler(nullptr);
}

// Unknown styles, here 4 and -1, fall back to mode 1, the mode of style 0, whereas an unknown
// skip-speech value is fatal.
TEST(TextModes, DisabledGuiStylesBecomeModes) {
  const int styles[] = {0, 1, 2, 3, 4, -1};
  const int modes[] = {1, 2, 4, 128, 1, 1};
  for (size_t i = 0; i < 6; i++) EXPECT_EQ(ui::gui_disabled_style_to_mode(styles[i]), modes[i]) << styles[i];
}

}  // namespace
