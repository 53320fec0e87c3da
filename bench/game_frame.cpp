// The frame loop with nothing to draw. Unthrottled: frames per second of the
// core's own work, against the event machinery it runs each frame alone.
// Paced at 40 frames a second on the library's timer: the processor time of
// the waiting loop (it must sleep), against plain 25 ms sleeps.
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

#include "core/engine_wiring.h"
#include "core/events.h"
#include "core/frame_env.h"
#include "core/game_frame.h"
#include "platform/frame_clock.h"
#include "support/ratios.h"
#include "support/virtual_display.h"

namespace {

// A room is shown and nothing else exists: no scripts, no room events, no
// input; every other step is the engine's own.
class EmptyGame : public core::FrameEnv {
 public:
  int displayed_room() override { return 1; }
  void handle_frame_input() override {}
  void run_script_function_int(const char*, int) override {}
  void run_script_function_noargs(const char*) override {}
  void run_room_interaction(int) override {}
};

double cpu_seconds(int who) {
  rusage u;
  getrusage(who, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The frame loop's own thread, and the whole process (the library keeps
// background threads of its own that cost the same in any of its programs).
double g_idle_cpu_percent = -1;
double g_process_cpu_percent = -1;

void BM_FrameUnthrottled(benchmark::State& state) {
  EmptyGame game;
  platform::UnthrottledFrameClock clock;
  core::set_frame_env(&game);
  platform::set_frame_clock(&clock);
  for (auto _ : state) core::game_frame();
  state.SetItemsProcessed(state.iterations());  // items per second = frames per second
  core::set_frame_env(nullptr);
  platform::set_frame_clock(nullptr);
}
BENCHMARK(BM_FrameUnthrottled);

// What the frame queues and performs with nothing in the game: the
// repeatedly-execute event, the room's event 6 and the hotspot event.
void BM_FrameEventsOnly(benchmark::State& state) {
  EmptyGame game;
  core::set_frame_env(&game);
  for (auto _ : state) {
    core::queue_event(core::kEventRunScript, 1, core::kNoScriptArgument, 0);
    core::queue_event(core::kEventInteraction, core::kBlockRoom, 0, core::kRoomRepeatedly);
    core::queue_event(core::kEventInteraction, core::kBlockHotspot, 0, 0);
    core::run_queued_events();
  }
  core::set_frame_env(nullptr);
}
BENCHMARK(BM_FrameEventsOnly);

constexpr int kPacedFrames = 80;  // two seconds at 40

void BM_FramesAt40(benchmark::State& state) {
  EmptyGame game;
  platform::AllegroFrameClock clock;
  core::set_frame_env(&game);
  platform::set_frame_clock(&clock);
  core::set_game_speed(40);
  core::game_frame();  // in step with the timer
  for (auto _ : state) {
    double cpu0 = cpu_seconds(RUSAGE_THREAD), process0 = cpu_seconds(RUSAGE_SELF);
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kPacedFrames; i++) core::game_frame();
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    g_idle_cpu_percent = 100.0 * (cpu_seconds(RUSAGE_THREAD) - cpu0) / wall;
    g_process_cpu_percent = 100.0 * (cpu_seconds(RUSAGE_SELF) - process0) / wall;
  }
  state.counters["cpu_percent"] = g_idle_cpu_percent;
  state.counters["process_cpu_percent"] = g_process_cpu_percent;
  clock.remove();
  core::set_frame_env(nullptr);
  platform::set_frame_clock(nullptr);
}
BENCHMARK(BM_FramesAt40)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sleeps25ms(benchmark::State& state) {
  for (auto _ : state)
    for (int i = 0; i < kPacedFrames; i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
}
BENCHMARK(BM_Sleeps25ms)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (const int rc = bench::rerun_on_virtual_display(argc, argv); rc >= 0) return rc;
  if (install_allegro(SYSTEM_AUTODETECT, &errno, atexit) != 0) {
    std::fprintf(stderr, "the graphics library did not start\n");
    return 1;
  }
  // The renderer, the sound and the input reach the engine through the hosts
  // it installs at start-up.
  core::install_engine_wiring();
  int rc = bench::run_with_ratios(argc, argv,
                                  {{"frame_vs_its_events", {"BM_FrameUnthrottled", "BM_FrameEventsOnly"}},
                                   {"paced_40fps_vs_sleeps", {"BM_FramesAt40", "BM_Sleeps25ms"}}});
  if (g_idle_cpu_percent >= 0) {
    std::printf("idle_cpu_percent_at_40fps %.2f\n", g_idle_cpu_percent);
    std::printf("process_cpu_percent_at_40fps %.2f\n", g_process_cpu_percent);
  }
  return rc;
}
