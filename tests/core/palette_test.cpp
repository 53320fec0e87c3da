// The game palette through the engine's own frame environment, and the
// room change's questions about the screen that the core answers.
#include <gtest/gtest.h>

#include "base/fatal.h"
#include "core/engine_room_host.h"
#include "core/events.h"
#include "core/frame_env.h"
#include "core/setup_file.h"
#include "core/startup.h"
#include "gfx/draw.h"
#include "gfx/transitions.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "ui/mouse.h"

namespace {

// Starts each test with a black screen palette and a distinctive game palette, so that a match
// between the two proves the code under test applied it.
class EnginePalette : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    core::set_frame_env(nullptr);  // the engine's own
    RGB* game = gfx::game_palette();
    // Each entry gets its own colour within Allegro's 0 to 63 range: entry 70, for example, has
    // red 6 and green 17, so shifted or swapped entries are noticed.
    for (int i = 0; i < PAL_SIZE; i++)
      game[i] = RGB{static_cast<unsigned char>(i % 64), static_cast<unsigned char>(i / 4), 33, 0};
    set_palette_range(black_palette, 0, PAL_SIZE - 1, FALSE);
    script::play_state.screen_tint = -1;
    script::play_state.skipping_cutscene = 0;
  }
  void TearDown() override {
    // The palette belongs to Allegro and not to the fixture, so it would otherwise carry over into
    // later tests.
    set_palette_range(default_palette, 0, PAL_SIZE - 1, FALSE);
    script::play_state.fade_effect = 0;
    base::set_exit_handler(nullptr);
  }
  static bool shows_game_palette() {
    PALETTE now;
    get_palette(now);
    const RGB* game = gfx::game_palette();
    // Only the three colour parts are compared; the fourth field of RGB is padding.
    for (int i = 0; i < PAL_SIZE; i++)
      if (now[i].r != game[i].r || now[i].g != game[i].g || now[i].b != game[i].b) return false;
    return true;
  }
};

TEST_F(EnginePalette, TheInstantTransitionInShowsTheGamePalette) {
  script::play_state.fade_effect = gfx::kTransitionInstant;
  script::play_state.screen_faded_out = 1;
  // The event goes straight to process_event without passing through a queue, and its handling
  // must also clear the faded-out mark set above.
  core::process_event(core::QueuedEvent{core::kEventTransitionIn, 0, 0, 0, 0});
  EXPECT_TRUE(shows_game_palette());
  EXPECT_EQ(script::play_state.screen_faded_out, 0);
}

TEST_F(EnginePalette, RestoringTheGamePaletteAppliesTheRecord) {
  core::restore_game_palette();
  EXPECT_TRUE(shows_game_palette());
}

TEST(EngineRoomHost, LetterboxSettingGameHeightAndMouseScreen) {
  core::EngineRoomHost host;
  const int saved_letterbox = core::setup_config.want_letterbox;
  for (int setting : {0, 1}) {
    core::setup_config.want_letterbox = setting;
    EXPECT_EQ(host.letterbox_wanted(), setting != 0);
  }
  core::setup_config.want_letterbox = saved_letterbox;

  gfx::set_screen_globals(640, 480, 320, 200);
  // The host passes the new screen size on to the mouse code, which is asked for it below.
  host.screen_size_changed();
  EXPECT_EQ(ui::mouse_screen_width(), 640);
  EXPECT_EQ(ui::mouse_screen_height(), 480);
  gfx::set_screen_globals(0, 0, 320, 200);
  // The mouse size is set back explicitly, since changing the screen globals is followed here by
  // no call to screen_size_changed.
  ui::mouse_set_screen_size(320, 200);
}

}  // namespace
