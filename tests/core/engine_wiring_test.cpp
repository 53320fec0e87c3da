// What the engine's own wiring gives the parts that game loading calls
// through: a game loaded behind it has one character image cache per
// character, so the renderer keeps each character's built picture from one
// frame to the next instead of building it again every frame.
#include "core/engine_wiring.h"

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "core/frame_env.h"
#include "core/startup.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "gfx/render.h"
#include "script/script_runs.h"
#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/tempdir.h"
#include "ui/input.h"
#include "world/room.h"

namespace {

class EngineWiringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_throwing_exit_handler();
    open_archive(nullptr);
    core::install_engine_wiring();
  }
  void TearDown() override {
    unload_game();
    open_archive(nullptr);
    reset_game_load_hooks();
    startup_hooks() = StartupHooks{};
    core::set_frame_env(nullptr);
    ui::set_input_environment(nullptr);
    set_engine_hooks(nullptr);
    set_room_host(nullptr);
    set_exit_handler(nullptr);
  }
  int load(const testkit::GameSpec& game) {
    testkit::ArchiveSpec archive;
    archive.add("mw2game.dta", testkit::write_game_file(game));
    testkit::write_archive(dir.path(), "game.qav", archive);
    EXPECT_EQ(open_archive(dir.file("game.qav").c_str()), 0);
    return LoadGame();
  }
  testkit::TempDir dir;
};

TEST_F(EngineWiringTest, ALoadedGameHasOneCharacterImageCachePerCharacter) {
  testkit::GameSpec game = testkit::minimal_game();
  game.characters = {testkit::make_character("Player", "cPlayer", 1, 100, 150),
                     testkit::make_character("Guard", "cGuard", 1, 200, 150),
                     testkit::make_character("Cat", "cCat", 1, 50, 180)};
  gfx::character_image_cache.clear();
  ASSERT_EQ(load(game), 0);
  ASSERT_EQ(gfx::character_image_cache.size(), 3u);
  for (const gfx::CharacterImageCache& c : gfx::character_image_cache) {
    EXPECT_EQ(c.image, nullptr);
    EXPECT_EQ(c.valid, 0);
  }
}

}  // namespace
