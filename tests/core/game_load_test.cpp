// Loading a game data file up to a game ready to start, and unloading it:
// what each step leaves behind (the script interface, the characters in
// script memory, the image caches, the fonts, the text and fade settings, the
// hung-loop limit, the global script's instances) and the order that linking
// the global script depends on.
#include "core/game_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "core/events.h"
#include "core/setup_file.h"
#include "core/step_trace.h"
#include "data/archive.h"
#include "data/compiled_script.h"
#include "data/stream.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_instance.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "script/symbol_table.h"
#include "script/vm.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "ui/gui_runtime.h"
#include "world/room_state.h"

namespace {

// A global script that links only when the engine's commands and the
// characters are published before its instance is made, and that exports a
// function which never ends.
const char kGlobalScript[] =
    ".import IsGamePaused\n"
    ".import character\n"
    ".import player\n"
    ".code\n"
    ".func spin$0\n"
    "jmp -2\n";

class GameLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::open_archive(nullptr);
    world::allocate_room_states();  // as start-up does
    core::set_step_trace(&steps);
  }
  void TearDown() override {
    core::unload_game_file();
    world::free_room_states();
    core::set_step_trace(nullptr);
    script::set_hung_loop_limit(0);
    data::open_archive(nullptr);
    base::set_exit_handler(nullptr);
  }

  // The game in an archive with a bitmap font (every font falls back to
  // "qavfnt0.wfn") and the members of `archive`, made current and loaded.
  int load(const testkit::GameSpec& game, testkit::ArchiveSpec archive = {}) {
    archive.add("mw2game.dta", testkit::write_game_file(game));
    archive.add("qavfnt0.wfn", testkit::build_wfn(testkit::patterned_wfn(4, 6)));
    testkit::write_archive(dir.path(), "game.qav", archive);
    EXPECT_EQ(data::open_archive(dir.file("game.qav").c_str()), 0);
    return core::load_game_file();
  }
  static testkit::GameSpec game_with_script() {
    testkit::GameSpec g = testkit::every_block_game(26);  // two characters, the player second
    g.global_script = testkit::assemble_scom(kGlobalScript);
    return g;
  }

  std::vector<std::string> steps;
  testkit::TempDir dir;
};

TEST_F(GameLoadTest, ALoadedGameIsReadyToStart) {
  core::pause_level = 3;
  gfx::text_background_on = 1;
  script::play_state.fade_effect = 0;
  // What the game before left running in its GUIs.
  ui::animating_gui_button_count = 2;
  ui::inventory_click_x = 9;
  ASSERT_EQ(load(game_with_script()), 0) << data::script_error_text;

  EXPECT_EQ(core::pause_level, 0);
  EXPECT_EQ(ui::animating_gui_button_count, 0);
  EXPECT_EQ(ui::inventory_click_x, 0);
  EXPECT_EQ(ui::popup_gui(), -1);
  // The script interface: the commands and the engine's records.
  EXPECT_NE(script::script_symbols.address("IsGamePaused"), 0u);
  EXPECT_EQ(script::script_symbols.address("game"), script::kGameRecordAddress);
  // The characters live in script memory, the player's record among them.
  ASSERT_EQ(script::characters, reinterpret_cast<data::Character*>(script::script_memory().host(script::kCharactersAddress)));
  EXPECT_STREQ(script::characters[1].name, "Ego");
  EXPECT_EQ(script::player_character, &script::characters[1]);
  EXPECT_EQ(script::script_symbols.address("player"), script::kCharactersAddress + script::kCharacterRecordSize);
  EXPECT_TRUE(data::loaded_characters().empty());
  // One empty image cache per character.
  ASSERT_EQ(gfx::character_image_cache.size(), 2u);
  EXPECT_EQ(gfx::character_image_cache[1].image, nullptr);
  // Both fonts, a transparent text background and the game's room transition.
  EXPECT_NE(gfx::fonts[0], nullptr);
  EXPECT_NE(gfx::fonts[1], nullptr);
  EXPECT_EQ(gfx::fonts[2], nullptr);
  EXPECT_EQ(gfx::text_background_on, 0);
  EXPECT_EQ(script::play_state.fade_effect, 3);
  // The global script's instance and fork, its exports published.
  ASSERT_NE(script::global_script_instance, nullptr);
  EXPECT_NE(script::global_script_fork, nullptr);
  EXPECT_NE(script::script_symbols.address("spin"), 0u);
  EXPECT_EQ(data::script_get_option(data::kScriptOptionPublishExports), 0);
  // The steps that have nothing to show yet, in their order.
  EXPECT_EQ(steps, (std::vector<std::string>{"ui::reset_gui_runtime", "ui::update_gui_zorder",
                                             "base::plugin_startup_hook"}));
  EXPECT_EQ(base::program_pointer, -24);
}

// The game's font settings as the loaded fonts follow them, on a screen of
// twice the game's size: a TrueType size is doubled unless game option 16
// keeps fonts at their designed size, option 25 draws TrueType text
// anti-aliased, and an automatic outline (-10) gives a font's lines and texts
// room for the outline: 2 rows and the horizontal multiplier for a TrueType
// font or with option 16, else twice the vertical multiplier.
TEST_F(GameLoadTest, TheGamesFontSettingsTakeEffect) {
  std::vector<uint8_t> truetype;
  ASSERT_TRUE(data::read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", truetype))
      << "fonts-dejavu-core is needed";
  testkit::start_allegro_headless();
  const int saved_resolution = core::setup_config.screen_resolution;
  core::setup_config.screen_resolution = 1;
  gfx::set_screen_globals(640, 400, 320, 200);
  gfx::text_scale = 1;
  gfx::BitmapPtr canvas(create_bitmap_ex(32, 120, 40));
  struct Case {
    int design_size, antialias;  // options 16 and 25
    int truetype_size;
    int outline_rows;  // of the bitmap font 1
  };
  for (Case c : {Case{0, 0, 20, 4}, Case{1, 0, 10, 2}, Case{0, 1, 20, 4}, Case{1, 1, 10, 2}}) {
    SCOPED_TRACE(testing::Message() << "option 16 " << c.design_size << ", option 25 " << c.antialias);
    testkit::GameSpec g = testkit::minimal_game();
    g.font_flags = {10, 0, 10};
    g.font_outlines = {gfx::kAutoOutline, gfx::kAutoOutline, -1};
    g.header.options[data::kOptionFontsAtDesignSize] = c.design_size;
    g.header.options[data::kOptionAntialiasFonts] = c.antialias;
    testkit::ArchiveSpec fonts;
    fonts.add("qavfnt0.ttf", truetype);
    fonts.add("qavfnt2.ttf", truetype);
    ASSERT_EQ(load(g, fonts), 0) << data::script_error_text;

    ASSERT_TRUE(gfx::fonts[0] && gfx::fonts[0]->is_truetype());
    ASSERT_TRUE(gfx::fonts[1] && !gfx::fonts[1]->is_truetype());
    EXPECT_EQ(gfx::text_height("A", gfx::fonts[0]), c.truetype_size);
    EXPECT_EQ(gfx::should_antialias_fonts(), c.antialias != 0);
    EXPECT_EQ(gfx::font_line_height(0), c.truetype_size + 2);
    EXPECT_EQ(gfx::font_text_width("ab", 0), gfx::text_width("ab", gfx::fonts[0]) + 2);
    EXPECT_EQ(gfx::font_line_height(1), 6 + c.outline_rows);
    EXPECT_EQ(gfx::font_text_width("ab", 1), 8 + c.outline_rows);
    EXPECT_EQ(gfx::font_line_height(2), c.truetype_size);  // no outline

    // Anti-aliased text has pixels of partial coverage; plain text has none.
    clear_to_color(canvas.get(), 0);
    gfx::draw_target = canvas.get();
    gfx::text_colour = 0xFFFFFF;
    gfx::draw_text(2, 2, gfx::fonts[0], "Wag");
    int partial = 0, full = 0;
    for (int y = 0; y < canvas->h; y++) {
      for (int x = 0; x < canvas->w; x++) {
        const int p = getpixel(canvas.get(), x, y) & 0xFFFFFF;
        if (p == 0xFFFFFF) full++;
        else if (p != 0) partial++;
      }
    }
    gfx::draw_target = nullptr;
    EXPECT_GT(full, 0);
    EXPECT_EQ(partial > 0, c.antialias != 0) << partial;
    core::unload_game_file();
  }
  core::setup_config.screen_resolution = saved_resolution;
  gfx::set_screen_globals(320, 200, 320, 200);
}

TEST_F(GameLoadTest, AScriptCountsAsHungAfter150000BackwardJumps) {
  ASSERT_EQ(load(game_with_script()), 0) << data::script_error_text;
  EXPECT_NE(call_script_function(script::global_script_instance, "spin", 0, nullptr), 0);
  EXPECT_STREQ(data::script_error_text,
               "Runtime error: Script appears to be hung (150001 while loop iterations without an update)");
  script::global_script_instance->pc = 0;
}

TEST_F(GameLoadTest, UnloadUndoesTheLoad) {
  ASSERT_EQ(load(game_with_script()), 0) << data::script_error_text;
  world::room_states[5].hotspot_enabled[0] = 1;
  steps.clear();

  core::unload_game_file();

  EXPECT_EQ(script::global_script_instance, nullptr);
  EXPECT_EQ(script::global_script_fork, nullptr);
  EXPECT_TRUE(gfx::character_image_cache.empty());
  EXPECT_EQ(gfx::fonts[0], nullptr);
  EXPECT_EQ(gfx::fonts[1], nullptr);
  EXPECT_EQ(script::script_symbols.count(), 0);
  EXPECT_EQ(script::characters, nullptr);
  EXPECT_EQ(script::player_character, nullptr);
  EXPECT_EQ(data::global_script, nullptr);
  EXPECT_EQ(data::guis, nullptr);
  EXPECT_TRUE(data::dialog_topics.empty());
  EXPECT_EQ(data::game_definition.message(983), nullptr);
  // Fresh room states.
  ASSERT_NE(world::room_states, nullptr);
  EXPECT_EQ(world::room_states[5].hotspot_enabled[0], 0);
  EXPECT_EQ(steps, (std::vector<std::string>{"ui::destroy_gui_bitmaps", "base::plugin_shutdown_hook"}));
}

TEST_F(GameLoadTest, ReadFailuresKeepTheirCodesAndStopTheLoad) {
  testkit::GameSpec old = testkit::minimal_game(17);
  EXPECT_EQ(load(old), -2);
  testkit::GameSpec no_fonts = testkit::minimal_game(26);
  no_fonts.font_flags.clear();
  EXPECT_EQ(load(no_fonts), -2);
  EXPECT_EQ(script::global_script_instance, nullptr);
  EXPECT_TRUE(gfx::character_image_cache.empty());
  EXPECT_EQ(script::characters, nullptr);
  EXPECT_EQ(steps, (std::vector<std::string>{"ui::reset_gui_runtime", "ui::reset_gui_runtime"}));

  testkit::ArchiveSpec archive;
  archive.add("other.dat", std::string("x"));
  testkit::write_archive(dir.path(), "empty.qav", archive);
  ASSERT_EQ(data::open_archive(dir.file("empty.qav").c_str()), 0);
  EXPECT_EQ(core::load_game_file(), -1);
  EXPECT_EQ(base::program_pointer, -18);  // the script interface's step; reading sets -16 once the file is open
}

TEST_F(GameLoadTest, GlobalScriptFaultsReturnMinus3) {
  testkit::GameSpec g = testkit::minimal_game();
  g.has_global_script = false;
  EXPECT_EQ(load(g), -3);
  EXPECT_STREQ(data::script_error_text, "Runtime error: null pointer passed");
  core::unload_game_file();

  // A script that reads to its end but fails there.
  testkit::ScomImage bad;
  bad.end_marker = 0xdeadbeef;
  g.has_global_script = true;
  g.global_script = testkit::write_compiled_script(bad);
  EXPECT_EQ(load(g), -3);
  EXPECT_EQ(script::global_script_instance, nullptr);
}

TEST_F(GameLoadTest, ForkFailureReturnsMinus3) {
  // The global script's memory has room for the instance's stack but not for
  // the fork's.
  script::ScriptMemory& mem = script::script_memory();
  mem.reset_pool(script::ScriptPool::GlobalScript);
  const uint32_t filler = mem.allocate(script::ScriptPool::GlobalScript, 0x08000000u - 6000u);
  ASSERT_NE(filler, 0u);
  testkit::GameSpec g = testkit::minimal_game();
  g.global_script = testkit::assemble_scom(".code\n.func f$0\nret\n");
  EXPECT_EQ(load(g), -3);
  EXPECT_STREQ(data::script_error_text, "Runtime error: not enough memory to allocate stack");
  EXPECT_EQ(script::global_script_instance, nullptr);
  EXPECT_EQ(script::global_script_fork, nullptr);
  mem.release(script::ScriptPool::GlobalScript, filler);
}

TEST_F(GameLoadTest, UnloadWhileTheGlobalScriptRunsIsFatal) {
  ASSERT_EQ(load(game_with_script()), 0) << data::script_error_text;
  script::global_script_instance->busy = true;
  try {
    core::unload_game_file();
    ADD_FAILURE() << "unloaded under a running script";
  } catch (const base::EngineExit& e) {
    EXPECT_EQ(e.message, "Error: unload_game called while script still running");
  }
  script::global_script_instance->busy = false;
}

}  // namespace
