// Presenting the frame: shake, the once-per-frame screen tint, flips, the
// faded-out screen and the pointer, on memory bitmaps, presented the way the
// engine runs it (gfx's pieces with core's cursor animation, pointer and
// hover event between). The host and the frame environment are the engine's
// own, so that the pointer goes through the real input layer and mouse
// driver; the display, the loop counter, the palette and the plug-in answer
// are the test's.
#include "gfx/present.h"

#include <gtest/gtest.h>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "core/draw_layers.h"
#include "core/engine_render_host.h"
#include "core/frame_env.h"
#include "core/setup_file.h"
#include "data/compiled_script.h"
#include "data/game_file.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "platform/mouse_device.h"
#include "render_test_host.h"

#include "script/play_state.h"
#include "script/script_api.h"
#include "script/script_instance.h"
#include "script/symbol_table.h"
#include "script/system_info.h"
#include "script/vm.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "testkit/hit_test_queries.h"
#include "ui/cursors.h"
#include "ui/input.h"
#include "ui/mouse.h"

using namespace gfx;

namespace {

class PresentHost : public core::EngineRenderHost {
 public:
  BitmapPtr shown;
  long counter = 0;
  int plugin_result = 0;
  int retrace_waits = 0;
  BITMAP* display() override { return shown.get(); }
  void wait_for_retrace() override { retrace_waits++; }
  long loop_counter() override { return counter; }
  int plugin_event(int event, int) override { return event == kPluginPresentScreen ? plugin_result : 0; }
};

// The engine's frame environment with the palette's re-applying counted and
// no room being entered unless the test says so.
class PresentEnv : public core::FrameEnv {
 public:
  int palette_restores = 0;
  int entering_room = 0;
  void apply_game_palette() override { palette_restores++; }
  int new_room_state() override { return entering_room; }
};

void present_frame() { core::present_frame(core::frame_env()); }

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    world::set_hit_test_gui_queries(testkit::no_gui_queries());
    base::set_throwing_exit_handler();
    set_screen_globals(64, 40, 32, 20);  // multiplier 2
    display_depth = 32;
    data::game_definition.reset();
    data::game_definition.color_depth = 4;
    back.reset(create_bitmap_ex(32, 64, 40));
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 64; x++) putpixel(back.get(), x, y, makecol32(x * 4, y * 6, 100));
    back_buffer = back.get();
    draw_target = back_buffer;
    host.shown.reset(create_bitmap_ex(32, 64, 40));
    clear_to_color(host.shown.get(), 0);
    set_render_host(&host);
    core::set_frame_env(&env);
    reset_render_state_fields();
    dirty_init(40);
    dirty_copy_and_reset(0, 0, nullptr, nullptr);  // the first whole copy done
    ui::mouse_reset_state();
    ui::mouse_set_screen_size(64, 40);
    ui::mouse_set_pointer_image(0, nullptr);
    ui::reset_cursor_animation();
  }
  void TearDown() override {
    world::set_hit_test_gui_queries({});
    ui::mouse_set_pointer_image(0, nullptr);
    ui::mouse_set_draw_target(nullptr);
    ui::mouse_reset_state();
    set_render_host(nullptr);
    core::set_frame_env(nullptr);
    reset_render_state_fields();
    back_buffer = nullptr;
    draw_target = nullptr;
    screen_tint_request = 0;
    palette_reapply_request = 0;
    base::set_exit_handler(nullptr);
  }
  int shown_at(int x, int y) { return getpixel(host.shown.get(), x, y) & 0xFFFFFF; }
  int back_at(int x, int y) { return getpixel(back.get(), x, y) & 0xFFFFFF; }

  PresentHost host;
  PresentEnv env;
  BitmapPtr back;
};

TEST_F(PresentTest, ShakeAlternatesWithTheLoopCounter) {
  script::play_state.shake_amount = 3;
  script::play_state.shake_frames_left = 10;
  struct Case {
    int delay;
    long counter;
    int offset;
  };
  const Case cases[] = {
      {2, 0, 6}, {2, 1, 0}, {2, 2, 6},  // every other frame, amount x multiplier
      {5, 0, 6}, {5, 1, 6}, {5, 2, 0}, {5, 4, 0}, {5, 5, 6},  // the first delay / 2 of each period
      {0, 0, 0}, {-3, 1, 0},  // a delay scripts set to 0 or below shakes nothing
  };
  for (const Case& c : cases) {
    script::play_state.shake_delay = c.delay;
    host.counter = c.counter;
    EXPECT_EQ(shake_offset(), c.offset) << c.delay << " " << c.counter;
  }
  script::play_state.shake_delay = 2;
  script::play_state.shake_frames_left = 0;
  host.counter = 0;
  EXPECT_EQ(shake_offset(), 0);
}

TEST_F(PresentTest, ShakenFrameIsCopiedLower) {
  script::play_state.shake_amount = 2;
  script::play_state.shake_frames_left = 1;
  script::play_state.shake_delay = 2;
  draw_target = host.shown.get();
  present_screen();
  EXPECT_EQ(shown_at(10, 4), back_at(10, 0));
  EXPECT_EQ(shown_at(10, 39), back_at(10, 35));
}

TEST_F(PresentTest, ScreenTintIsAppliedOncePerFrame) {
  script::play_state.screen_tint = 250 | 0 << 8 | 0 << 16;
  const int before = back_at(20, 10);
  const int r = (before >> 16) & 0xFF, g = (before >> 8) & 0xFF, b = before & 0xFF;
  auto half = [](int target, int c) { return c + (target - c) * 129 / 256; };
  const int want = half(250, r) << 16 | half(0, g) << 8 | half(0, b);
  screen_tint_request = 1;
  present_screen_direct();
  EXPECT_EQ(shown_at(20, 10), want);
  EXPECT_EQ(screen_tint_request, 0);
  // A second presentation in the same frame does not tint again.
  present_screen_direct();
  EXPECT_EQ(shown_at(20, 10), want);
  draw_target = back_buffer;
}

TEST_F(PresentTest, FlipModesDrawTheBufferMirrored) {
  struct Case {
    int mode, sx, sy;  // the back-buffer pixel that lands at (0, 0)
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 63, 0}, Case{2, 0, 39}, Case{3, 63, 39}}) {
    script::play_state.flip_mode = static_cast<int16_t>(c.mode);
    present_frame();
    EXPECT_EQ(shown_at(0, 0), back_at(c.sx, c.sy)) << c.mode;
    EXPECT_EQ(draw_target, back_buffer);
  }
}

TEST_F(PresentTest, NothingReachesTheDisplayWhileFadedOutAndThePaletteWaits) {
  script::play_state.screen_faded_out = 1;
  palette_reapply_request = 1;
  present_frame();
  EXPECT_EQ(shown_at(30, 30), 0);
  EXPECT_EQ(env.palette_restores, 0);
  EXPECT_EQ(palette_reapply_request, 1);
  script::play_state.screen_faded_out = 0;
  present_frame();
  EXPECT_EQ(shown_at(30, 30), back_at(30, 30));
  EXPECT_EQ(env.palette_restores, 1);
  EXPECT_EQ(palette_reapply_request, 0);
  // A plug-in that presents the screen itself keeps the engine's copy away.
  clear_to_color(host.shown.get(), 0);
  host.plugin_result = 1;
  present_frame();
  EXPECT_EQ(shown_at(30, 30), 0);
}

// A script that sets the "system" record's vsync field makes presenting wait
// for the retrace, as long as the game is not windowed; setting it back to 0
// ends the waits.
TEST_F(PresentTest, AScriptsVsyncFieldMakesPresentingWaitForTheRetrace) {
  script::clear_symbol_table();
  script::register_engine_symbols({});
  const std::vector<uint8_t> bytes = testkit::assemble_scom(
      ".import system\n.code\n.func set_vsync$1\narg 0, bx\n"
      "$mov mar, @import system\n$add mar, 20\n$memwrite bx\nret\n");
  data::DataReader in(bytes.data(), bytes.size());
  std::unique_ptr<data::CompiledScript> compiled = data::read_compiled_script(in);
  ASSERT_NE(compiled, nullptr) << data::script_error_text;
  script::ScriptInstance* inst = script::new_script_instance(compiled.get());
  ASSERT_NE(inst, nullptr) << data::script_error_text;
  const int saved_window_mode = core::setup_config.window_mode;

  struct Case {
    int32_t vsync;
    int window_mode;
    int waits;  // in one frame
  };
  for (Case c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{7, 0, 1}, Case{1, 1, 0}, Case{-1, 0, 0}, Case{0, 0, 0}}) {
    ASSERT_EQ(script::call_script_function(inst, "set_vsync", 1, &c.vsync), 0) << data::script_error_text;
    EXPECT_EQ(script::system_info.vsync, c.vsync);
    core::setup_config.window_mode = c.window_mode;
    host.retrace_waits = 0;
    present_frame();
    EXPECT_EQ(host.retrace_waits, c.waits) << c.vsync << " " << c.window_mode;
    EXPECT_EQ(shown_at(30, 30), back_at(30, 30));  // the frame is shown either way
  }
  core::setup_config.window_mode = saved_window_mode;
  script::free_script_instance(inst);
  script::clear_symbol_table();
}

TEST_F(PresentTest, PointerShowsOnTheDisplayButNeverWhenHiddenAndLeavesTheBufferClean) {
  BitmapPtr pointer(create_bitmap_ex(32, 4, 4));
  clear_to_color(pointer.get(), makecol32(255, 255, 255));
  ui::mouse_set_pointer_image(0, pointer.get());
  ui::mouse_select_pointer(0);
  ui::mouse_x = 20;
  ui::mouse_y = 10;
  const int under = back_at(21, 11);
  present_frame();
  EXPECT_EQ(shown_at(21, 11), 0xFFFFFF);
  EXPECT_EQ(back_at(21, 11), under);  // removed from back_buffer again
  EXPECT_FALSE(dirty_rows[11].span_count == 0);  // its rectangle is restored next frame

  script::play_state.mouse_cursor_hidden = 1;
  clear_to_color(host.shown.get(), 0);
  present_frame();
  EXPECT_EQ(shown_at(21, 11), under);
  EXPECT_EQ(back_at(21, 11), under);
}

// The pointer's poll goes through the input layer, so that a recording keeps
// where the mouse went between clicks and a playback puts it back there.
TEST_F(PresentTest, ThePointersPollIsRecordedAndReplayed) {
  platform::ScriptedMouseDevice mouse;
  platform::set_mouse_device(&mouse);
  ui::mouse_set_limits(0, 0, 63, 39);  // 64x40: driver units are pixels
  BitmapPtr pointer(create_bitmap_ex(32, 2, 2));
  clear_to_color(pointer.get(), makecol32(255, 255, 255));
  ui::mouse_set_pointer_image(0, pointer.get());
  ui::mouse_select_pointer(0);
  ui::reset_input_layer();
  testkit::NoGameEnvironment no_game;
  ui::set_input_environment(&no_game);

  ui::init_replay_recording();
  script::play_state.recording = 1;
  mouse.move_to(30, 12);
  present_frame();
  EXPECT_EQ(shown_at(30, 12), 0xFFFFFF);
  present_frame();  // no move, no record
  const std::vector<int16_t> recorded = {0, ui::kReplayMove, 30, 12};
  ASSERT_EQ(ui::replay_buffer.position, 4);
  EXPECT_EQ(std::vector<int16_t>(ui::replay_buffer.words.begin(), ui::replay_buffer.words.begin() + 4), recorded);
  script::play_state.recording = 0;

  // Playback: the live mouse stays out of it; the record moves the pointer.
  script::play_state.playback = 1;
  ui::replay_buffer.words = {0, ui::kReplayMove, 10, 5, 9, ui::kReplayEnd};
  ui::replay_buffer.present = true;
  ui::replay_buffer.position = 0;
  script::play_state.replay_timestamp = 0;
  ui::mouse_polling_suspended = 1;
  mouse.move_to(50, 30);
  clear_to_color(host.shown.get(), 0);
  present_frame();
  EXPECT_EQ(ui::mouse_x, 10);
  EXPECT_EQ(ui::mouse_y, 5);
  EXPECT_EQ(shown_at(10, 5), 0xFFFFFF);
  EXPECT_NE(shown_at(50, 30), 0xFFFFFF);  // not where the live mouse is

  ui::reset_input_layer();
  script::play_state.playback = 0;
  script::play_state.recording = 0;
  platform::set_mouse_device(nullptr);
}

// In debug mode the shown console is a band of colour 15 across the top of
// the frame with the ring's lines in colour 16; out of debug mode, or hidden,
// nothing of it is drawn.
TEST_F(PresentTest, TheShownDebugConsoleIsDrawnAcrossTheTop) {
  testkit::TempDir dir;
  const std::string font_file = dir.file("console.wfn");
  testkit::write_file(font_file, testkit::build_wfn(testkit::patterned_wfn(3, 2)));
  fonts[0] = load_font_file(font_file.c_str());
  ASSERT_NE(fonts[0], nullptr);
  const int band = 5 * font_line_height(0) + 4;  // its last row
  ASSERT_LT(band, 39);
  const int paper = colour_number_at_depth(32, 15) & 0xFFFFFF;
  const int ink = colour_number_at_depth(32, 16) & 0xFFFFFF;
  ASSERT_NE(paper, ink);
  // Pixels of the band in the console's colours, and of other colours.
  auto count_band = [&](int& papers, int& inks, int& others) {
    papers = inks = others = 0;
    for (int y = 0; y <= band; y++)
      for (int x = 0; x < 64; x++) {
        const int c = shown_at(x, y);
        (c == paper ? papers : c == ink ? inks : others)++;
      }
  };
  const int below = back_at(5, band + 1);
  int papers, inks, others;

  base::clear_debug_console();
  base::set_debug_console_shown(true);
  script::play_state.debug_mode = 0;
  present_frame();
  count_band(papers, inks, others);
  EXPECT_EQ(papers + inks, 0);  // out of debug mode: the room as it is

  script::play_state.debug_mode = 1;
  present_frame();
  count_band(papers, inks, others);
  EXPECT_EQ(papers, 64 * (band + 1));  // an empty ring: the band alone
  EXPECT_EQ(shown_at(5, band + 1), below);

  base::debug_message("%s", "ABC");
  base::debug_message("%s", "DEF");
  present_frame();
  count_band(papers, inks, others);
  EXPECT_GT(inks, 0);
  EXPECT_EQ(others, 0);
  // The lines stand at y 1 and 1 + h, each at most one line high.
  int lowest_ink = -1;
  for (int y = 0; y <= band; y++)
    for (int x = 0; x < 64; x++)
      if (shown_at(x, y) == ink) lowest_ink = y;
  const int h = font_line_height(0);
  EXPECT_GE(lowest_ink, 1 + h);
  EXPECT_LT(lowest_ink, 1 + 2 * h);

  // Hidden again: a fresh frame keeps the room's pixels.
  base::set_debug_console_shown(false);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 64; x++) putpixel(back.get(), x, y, makecol32(x * 4, y * 6, 100));
  present_frame();
  count_band(papers, inks, others);
  EXPECT_EQ(papers + inks, 0);

  script::play_state.debug_mode = 0;
  base::clear_debug_console();
  free_font(fonts[0]);
  fonts[0] = nullptr;
}

TEST_F(PresentTest, NothingIsPresentedWhileAHiColourRoomIsEntered) {
  env.entering_room = 1;
  present_frame();
  EXPECT_EQ(shown_at(5, 5), 0);
}

}  // namespace

namespace {

// The environment's answers for the cursor animation: cursor 0 is on show,
// the mouse stands still unless the test moves it, and what lies under it is
// the test's; every sprite the pointer is given and every sound is noted.
class AnimationEnv : public PresentEnv {
 public:
  int current_cursor() override { return 0; }
  void set_pointer_sprite(int sprite) override { shown_sprites.push_back({frame, sprite}); }
  int location_type_at_mouse() override { return location; }
  int hotspot_at_mouse() override { return hotspot; }
  void queue_hotspot_mouse_over(int h) override { queued.push_back(h); }
  void play_frame_sound(int sound) override { sounds.push_back(sound); }
  void poll_mouse() override {}
  void mouse_position(int& x, int& y) override {
    x = mouse_x;
    y = 5;
    if (move_during_present) mouse_x++;
  }
  int frame = 0, location = 0, hotspot = 0, mouse_x = 5;
  bool move_during_present = false;
  std::vector<std::pair<int, int>> shown_sprites;  // (frame, sprite)
  std::vector<int> sounds, queued;
};

class CursorAnimation : public PresentTest {
 protected:
  void SetUp() override {
    PresentTest::SetUp();
    core::set_frame_env(&anim);
    // Loop 0: sprites 11, 12, 13 with delays 0, 1, 0, then the -1 frame
    // that ends the loop. Frame 12 has sound 7.
    data::View v{};
    v.loop_count = 1;
    v.frame_counts[0] = 4;
    const int sprites[] = {11, 12, 13, -1};
    const int delays[] = {0, 1, 0, 0};
    for (int i = 0; i < 4; i++) {
      v.frames[0][i].sprite = sprites[i];
      v.frames[0][i].delay = static_cast<int16_t>(delays[i]);
      v.frames[0][i].sound = -1;
    }
    v.frames[0][1].sound = 7;
    data::views.assign(1, v);
    data::MouseCursor& c = data::game_definition.cursors[0];
    c.picture = 10;
    c.view = 0;
    c.flags = 0;
  }
  void TearDown() override {
    data::views.clear();
    PresentTest::TearDown();
  }
  void present(int frames) {
    for (int i = 0; i < frames; i++) {
      anim.frame++;
      present_frame();
    }
  }
  AnimationEnv anim;
};

}  // namespace

// Each shown frame waits its delay plus 5 presentations; the -1 frame that
// ends the loop goes back to the first frame.
TEST_F(CursorAnimation, FramesAdvanceByTheirDelaysAndWrapAtTheLoopsEnd) {
  present(20);
  const std::vector<std::pair<int, int>> want = {{1, 12}, {8, 13}, {14, 11}, {20, 12}};
  EXPECT_EQ(anim.shown_sprites, want);
  EXPECT_EQ(anim.sounds, (std::vector<int>{7, -1, -1, 7})) << "each frame shown plays its sound";
}

TEST_F(CursorAnimation, AnimateOnlyWhileMovingWaitsForTheMouse) {
  data::game_definition.cursors[0].flags = 1;
  present(10);
  EXPECT_EQ(anim.shown_sprites, (std::vector<std::pair<int, int>>{{1, 12}})) << "only the first frame counts as moved";
  anim.move_during_present = true;  // now every frame sees the mouse moved
  present(7);
  EXPECT_EQ(anim.shown_sprites.back(), (std::pair<int, int>{17, 13}));
}

TEST_F(CursorAnimation, AnimateOnlyOverThingsShowsTheOwnPictureOverNothing) {
  data::game_definition.cursors[0].flags = 8;
  present(3);
  EXPECT_EQ(anim.shown_sprites, (std::vector<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 10}}));
  anim.shown_sprites.clear();
  anim.location = 1;  // a hotspot under the mouse
  present(1);
  EXPECT_EQ(anim.shown_sprites, (std::vector<std::pair<int, int>>{{4, 12}}));
}

// The mouse-over event goes to the hotspot under the mouse when the mouse
// moved during the presentation, and only then.
TEST_F(CursorAnimation, AMouseMovedOverAHotspotQueuesItsEvent) {
  data::game_definition.cursors[0].view = -1;
  anim.hotspot = 3;
  present(2);
  EXPECT_TRUE(anim.queued.empty()) << "the mouse stood still";
  anim.move_during_present = true;
  present(1);
  EXPECT_EQ(anim.queued, std::vector<int>{3});
  anim.hotspot = 0;
  present(1);
  EXPECT_EQ(anim.queued, std::vector<int>{3}) << "nothing under the mouse";
}
