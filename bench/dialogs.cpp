// The modal loop of the built-in dialogs while it waits for the player: the
// processor time of the whole process over the wall time a quit question
// stays up (two seconds on the library's 40-a-second timer), printed as a
// ratio; it must stay well under 5% of a core, for the loop sleeps between
// frames. Against it: the same two seconds of plain 25 ms sleeps.
//
// The library's timer needs a display; without one the benchmark runs itself
// again under a virtual X server.
#include <benchmark/benchmark.h>

#include <allegro.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/fatal.h"
#include "core/engine_render_host.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "platform/frame_clock.h"
#include "platform/keyboard.h"
#include "platform/mouse_device.h"
#include "script/play_state.h"
#include "support/ratios.h"
#include "support/virtual_display.h"
#include "testkit/archive_writer.h"
#include "testkit/engine_stand_ins.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "ui/dialog_toolkit.h"
#include "ui/input.h"
#include "ui/mouse.h"
#include "ui/standard_dialogs.h"
#include "ui/waiting_loop.h"

namespace {

// Puts up the quit question with a scripted keyboard that stays silent until a deadline, and
// divides the processor time used meanwhile by the wall time. The benchmark first fills in the
// engine's global state by hand: messages, a font, bitmaps in memory, and stack objects standing
// in for the host, input, mouse and clock. Those are registered by address, so they must be
// unregistered before the function returns. The resulting percentages reach main through two
// globals, which it prints after the benchmarks have run.
constexpr double kWaitSeconds = 2.0;

// User plus system time of all the threads in the process. Only differences between two calls are
// of use: 1 s and 500000 us of user time with 250000 us of system time give 1.75.
double cpu_seconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A keyboard with nothing to say until the deadline, then Escape.
class EscapeLater : public platform::KeySource {
 public:
  explicit EscapeLater(std::chrono::steady_clock::time_point when) : when_(when) {}
  // Once the key has been read, sent_ holds this false, so Escape is offered a single time.
  bool keypressed() override { return !sent_ && std::chrono::steady_clock::now() >= when_; }
  int readkey() override {
    sent_ = true;
    // Allegro's readkey layout: the scan code in the high byte (59 is KEY_ESC) and the ASCII code
    // in the low one (27 is Escape).
    return 59 << 8 | 27;
  }
  int key_state(int) override { return 0; }
  void poll() override {}

 private:
  std::chrono::steady_clock::time_point when_;
  bool sent_ = false;
};

// The engine's own renderer host, presenting onto a memory display.
class Display : public core::EngineRenderHost {
 public:
  // Not owned: it points at a bitmap held by the benchmark and is null until that sets it.
  BITMAP* shown = nullptr;
  BITMAP* display() override { return shown; }
};

// Negative means the benchmark has not run, for instance because a filter left it out; main tests
// for this before printing.
double g_dialog_cpu_percent = -1;
double g_sleeps_cpu_percent = -1;

void BM_QuitQuestionWaiting(benchmark::State& state) {
  testkit::TempDir dir;
  data::game_definition.reset();
  data::game_definition.color_depth = 2;
  data::game_definition.font_count = 1;
  data::game_definition.font_outlines[0] = -1;
  for (int n = 993; n <= 995; n++) data::set_default_message(n, n == 995 ? "Quit?" : n == 993 ? "Yes" : "No");
  set_color_depth(16);
  gfx::set_screen_globals(320, 200, 320, 200);
  gfx::display_depth = 16;
  testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(testkit::patterned_wfn(4, 6)));
  gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
  gfx::BitmapPtr back(create_bitmap_ex(16, 320, 200)), shown(create_bitmap_ex(16, 320, 200));
  clear_to_color(back.get(), 0);
  gfx::back_buffer = back.get();
  Display host;
  host.shown = shown.get();
  gfx::set_render_host(&host);
  testkit::NoGameEnvironment env;
  ui::set_input_environment(&env);
  platform::ScriptedMouseDevice mouse;
  platform::set_mouse_device(&mouse);
  ui::mouse_set_screen_size(320, 200);
  platform::AllegroFrameClock clock;
  platform::set_frame_clock(&clock);
  clock.install(25);
  // Nobody asks the benchmark to quit.
  ui::waiting_loop_quit_check = [] {};
  testkit::InstalledSoundHost sound_host;

  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    EscapeLater keys(t0 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(kWaitSeconds)));
    platform::set_key_source(&keys);
    const double cpu0 = cpu_seconds();
    const bool quit = ui::ask_quit_confirmation();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_dialog_cpu_percent = 100.0 * (cpu_seconds() - cpu0) / wall;
    benchmark::DoNotOptimize(quit);
    platform::set_key_source(nullptr);
  }
  state.counters["process_cpu_percent"] = g_dialog_cpu_percent;
  clock.remove();
  ui::waiting_loop_quit_check = nullptr;
  platform::set_frame_clock(nullptr);
  platform::set_mouse_device(nullptr);
  ui::set_input_environment(nullptr);
  gfx::set_render_host(nullptr);
  gfx::set_draw_target(nullptr);
  gfx::back_buffer = nullptr;
  gfx::free_game_fonts();
  ui::reset_dialog_toolkit();
}
BENCHMARK(BM_QuitQuestionWaiting)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sleeps25ms(benchmark::State& state) {
  for (auto _ : state) {
    const double cpu0 = cpu_seconds();
    auto t0 = std::chrono::steady_clock::now();
    // 2.0 * 40 gives 80 sleeps of 25 ms, two seconds in all before any oversleeping.
    for (int i = 0; i < static_cast<int>(kWaitSeconds * 40); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_sleeps_cpu_percent = 100.0 * (cpu_seconds() - cpu0) / wall;
  }
}
BENCHMARK(BM_Sleeps25ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // A result of zero or more is the exit code to return at once; a negative one means the
  // benchmarks run in this process.
  if (const int rc = bench::rerun_on_virtual_display(argc, argv); rc >= 0) return rc;
  if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
    std::fprintf(stderr, "the graphics library did not start\n");
    return 1;
  }
  base::set_throwing_exit_handler();
  int rc = bench::run_with_ratios(argc, argv, {{"dialog_wait_vs_sleeps", {"BM_QuitQuestionWaiting", "BM_Sleeps25ms"}}});
  if (g_dialog_cpu_percent >= 0) {
    std::printf("dialog_idle_cpu_ratio %.4f (%.2f%% of a core; target under 5%%)\n", g_dialog_cpu_percent / 100.0,
                g_dialog_cpu_percent);
    std::printf("sleeps_cpu_ratio %.4f\n", g_sleeps_cpu_percent / 100.0);
  }
  return rc;
}
