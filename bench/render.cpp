// One game frame at 640x400x32: the room background, 38 sprites of 64x96
// (the 19 characters zoomed to 75%, four sprites translucent), walk-behinds
// over 30% of the screen, a screen tint and the pointer, presented to a
// memory bitmap. The three render steps run directly, with no timer and no
// retrace wait. Prints the median and 95th percentile of 1000 frames, and the
// bytes a frame moves over the memcpy rate measured in the same binary.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "core/draw_layers.h"
#include "core/engine_render_host.h"
#include "core/frame_env.h"
#include "script/characters.h"
#include "data/game_file.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/present.h"
#include "gfx/render.h"
#include "script/play_state.h"
#include "support/ratios.h"
#include "testkit/allegro_env.h"
#include "ui/mouse.h"
#include "data/character.h"
#include "data/room_file.h"
#include "world/room.h"
#include "world/room_scene.h"
#include "world/room_state.h"

namespace {

constexpr int kW = 640, kH = 400, kDepth = 32;
constexpr int kSpriteW = 64, kSpriteH = 96;
constexpr int kObjects = 19, kCharacters = 19;
constexpr int kFrames = 1000;

// The engine's own host with the sprites and the display of the scene in
// place of the sprite cache's.
// The room's state, as the engine keeps it, outside the heap: allocated
// beside the frame's bitmaps it moved them to where the tint pass over the
// back buffer ran a fifth slower.
world::RoomState room_state_storage;

class BenchHost : public core::EngineRenderHost {
 public:
  std::vector<gfx::BitmapPtr> sprites;
  gfx::BitmapPtr background, wb_mask, walkable, shown;
  world::RoomState* state = &room_state_storage;

  BITMAP* sprite(int n) override {
    return n >= 0 && static_cast<size_t>(n) < sprites.size() ? sprites[static_cast<size_t>(n)].get() : nullptr;
  }
  int sprite_flags(int) override { return 0; }
  BITMAP* display() override { return shown.get(); }
};

struct Scene {
  BenchHost host;
  gfx::BitmapPtr back, pointer;
  std::vector<data::Character> chars;

  Scene() {
    testkit::start_allegro_headless();
    gfx::set_screen_globals(kW, kH, kW / 2, kH / 2);
    gfx::display_depth = kDepth;
    data::game_definition.color_depth = kDepth / 8;
    back.reset(create_bitmap_ex(kDepth, kW, kH));
    gfx::back_buffer = back.get();
    gfx::draw_target = back.get();
    host.background.reset(create_bitmap_ex(kDepth, kW, kH));
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) putpixel(host.background.get(), x, y, makecol32(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
    host.shown.reset(create_bitmap_ex(kDepth, kW, kH));
    // Walk-behinds over 30% of the screen: three bands of 10% each.
    host.wb_mask.reset(create_bitmap_ex(8, kW, kH));
    clear_bitmap(host.wb_mask.get());
    for (int i = 0; i < 3; i++) rectfill(host.wb_mask.get(), i * 213, 100, i * 213 + 191, 100 + 133, i + 1);
    std::memset(host.state, 0, sizeof *host.state);
    int16_t* baselines = host.state->walkbehind_baselines;
    baselines[1] = 150, baselines[2] = 120, baselines[3] = 180;
    gfx::compute_walkbehind_columns(host.wb_mask.get());
    // The room as the room loader leaves it: walkable area 1 everywhere,
    // drawn at 75%.
    data::RoomDefinition& room = data::current_room;
    room.width = kW / 2, room.height = kH / 2;
    room.frame_count = 1;
    room.frames[0] = host.background.get();
    room.walkbehind_mask = host.wb_mask.get();
    host.walkable.reset(create_bitmap_ex(8, kW / 2, kH / 2));
    clear_to_color(host.walkable.get(), 1);
    room.walkable_mask = host.walkable.get();
    room.area_zoom[1] = 75 - 100;
    room.area_bottom_zoom[1] = data::kNoContinuousScaling;
    world::current_room_state = host.state;
    world::current_room_objects = host.state->objects;
    world::displayed_room = 1;
    script::play_state.bg_frame = 0;
    for (int n = 0; n < kObjects + kCharacters; n++) {
      gfx::BitmapPtr s(create_bitmap_ex(kDepth, kSpriteW, kSpriteH));
      for (int y = 0; y < kSpriteH; y++)
        for (int x = 0; x < kSpriteW; x++)
          putpixel(s.get(), x, y, (x + y) % 9 == 0 ? bitmap_mask_color(s.get()) : makecol32(n * 6, x * 4, y * 2));
      host.sprites.push_back(std::move(s));
    }
    host.state->object_count = kObjects;
    for (int i = 0; i < kObjects; i++) {
      world::RoomObject& o = host.state->objects[i];
      o.x = (i * 17) % 280, o.y = 60 + (i * 29) % 140, o.sprite = static_cast<int16_t>(i), o.on = 1;
      o.view = -1;
      o.transparency = i < 2 ? 128 : 0;
    }
    data::views.assign(static_cast<size_t>(kCharacters), data::View{});
    chars.assign(static_cast<size_t>(kCharacters), data::Character{});
    for (int i = 0; i < kCharacters; i++) {
      data::View& v = data::views[static_cast<size_t>(i)];
      v.loop_count = 1;
      v.frame_counts[0] = 1;
      v.frames[0][0].sprite = kObjects + i;
      data::Character& c = chars[static_cast<size_t>(i)];
      c.x = 20 + (i * 31) % 280, c.y = 80 + (i * 23) % 120, c.view = i, c.room = 1, c.on = 1;
      c.transparency = static_cast<int16_t>(i < 2 ? 100 : 0);
    }
    script::characters = chars.data();
    script::player_character = &chars[0];
    data::game_definition.character_count = kCharacters;
    gfx::allocate_character_image_caches(kCharacters);
    gfx::set_render_host(&host);
    script::play_state.viewport_locked = 1;
    script::play_state.screen_tint = 200 | 100 << 8 | 50 << 16;
    pointer.reset(create_bitmap_ex(kDepth, 16, 16));
    clear_to_color(pointer.get(), makecol32(255, 255, 255));
    ui::mouse_set_screen_size(kW, kH);
    ui::mouse_set_pointer_image(0, pointer.get());
    ui::mouse_select_pointer(0);
    ui::mouse_x = 300, ui::mouse_y = 200;
    gfx::dirty_init(kH);
  }
  ~Scene() {
    ui::mouse_set_pointer_image(0, nullptr);
    ui::mouse_set_draw_target(nullptr);
    ui::mouse_reset_state();
    gfx::free_render_images();
    gfx::set_render_host(nullptr);
    data::RoomDefinition& room = data::current_room;
    room.frames[0] = nullptr;
    room.walkbehind_mask = room.walkable_mask = nullptr;
    world::current_room_state = nullptr;
    world::current_room_objects = nullptr;
    script::characters = nullptr;
    script::player_character = nullptr;
    gfx::back_buffer = nullptr;
  }
  void frame() {
    world::collect_room_sprites(0);
    core::draw_things();
    core::present_frame(core::frame_env());
  }
  // What a frame moves: the background restored, tinted and presented (the
  // tint dirties the whole screen), and each sprite copied from its cache
  // and drawn.
  static double bytes_per_frame() {
    const double screen = double{kW} * kH * 4;
    const double sprite = double{kSpriteW} * kSpriteH * 4;
    return 3 * screen + (kObjects + kCharacters) * 2 * sprite;
  }
};

void BM_Memcpy(benchmark::State& state) {
  // Filling both buffers here touches their memory before timing starts, which keeps first-use
  // page faults out of the loop.
  std::vector<uint8_t> a(static_cast<size_t>(Scene::bytes_per_frame()), 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(a.size()));
}
BENCHMARK(BM_Memcpy);

void BM_Frame(benchmark::State& state) {
  // Built outside the timed loop, so setup is not measured. The library may call this function
  // several times to settle the iteration count, and each call builds a new scene.
  Scene scene;
  for (auto _ : state) {
    scene.frame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Frame);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  bench::CollectingReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  // Times arrive in nanoseconds, the library's default unit, as neither benchmark sets another. A
  // benchmark left out by a command-line filter has no entry, and 0 then suppresses the ratio.
  const double memcpy_s = rep.times.count("BM_Memcpy") ? rep.times["BM_Memcpy"] * 1e-9 : 0;
  if (rep.times.count("BM_Frame") && memcpy_s > 0)
    std::printf("ratio frame_vs_memcpy %.3f\n", rep.times["BM_Frame"] * 1e-9 / memcpy_s);

  // Frames are timed one by one here because the library reports an average, which gives no
  // percentiles.
  std::vector<double> ms;
  {
    Scene scene;
    scene.frame();  // the caches fill
    // Reserved up front so that push_back does not allocate between timed frames.
    ms.reserve(kFrames);
    for (int i = 0; i < kFrames; i++) {
      const auto t0 = std::chrono::steady_clock::now();
      scene.frame();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  // With 1000 sorted times these are elements 500 and 950.
  const double p50 = ms[ms.size() / 2], p95 = ms[ms.size() * 95 / 100];
  const double memcpy_rate = memcpy_s > 0 ? Scene::bytes_per_frame() / memcpy_s : 0;  // bytes per second
  // The byte counts cancel out, leaving the memcpy time over the median frame time: 0.5 ms against
  // 2 ms gives 0.25. It prints 0 when the memcpy benchmark did not run.
  const double efficiency = memcpy_rate > 0 ? (Scene::bytes_per_frame() / (p50 * 1e-3)) / memcpy_rate : 0;
  std::printf("p50_ms %.3f\n", p50);
  std::printf("bytes_per_frame %.0f\n", Scene::bytes_per_frame());
  std::printf("p95_ms %.3f\n", p95);
  std::printf("efficiency %.3f\n", efficiency);
  benchmark::Shutdown();
  return 0;
}
