// The single-step script debugger: while the game's debug mode is on, Scroll
// Lock switches single-step mode; in it the script machine stops before each
// source line with a panel naming the script and the line. Left Shift runs
// one line, Right Shift runs on. Keys come from the key-state array and the
// waits poll it, so a paused script holds the whole engine, as intended.
#include <allegro.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/frame_env.h"
#include "core/game_frame.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "platform/keyboard.h"
#include "script/play_state.h"

namespace core {

int step_debug_on = 0, step_debug_key_latch = 0, step_debug_pause = 0;

namespace {

constexpr int kKeyRShift40 = platform::kKey40LShift + 1;

bool key_down(int index40) {
  platform::KeySource* ks = platform::key_source();
  return ks && ks->key_state(index40) != 0;
}

// One pass of a debugger wait: fresh key states, and a little sleep.
void wait_pass() {
  if (platform::KeySource* ks = platform::key_source()) ks->poll();
  std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const void* g_panel_instance = nullptr;
int g_panel_line = 0;

}  // namespace

void poll_step_debugger_keys() {
  if (script::play_state.debug_mode == 0) return;
  bool scroll_lock = key_down(platform::kKey40ScrollLock);
  if (!scroll_lock && step_debug_key_latch) step_debug_key_latch = 0;
  if (scroll_lock && !step_debug_key_latch) {
    step_debug_on = !step_debug_on;
    frame_env().set_script_debug_hook(step_debug_on != 0);
    step_debug_key_latch = 1;
  }
  if (step_debug_on && key_down(platform::kKey40LShift)) step_debug_pause = 1;
}

void script_debug_line_hook(const void* instance, int32_t line) {
  gfx::DrawTargetGuard on_display(gfx::real_screen);
  if (step_debug_pause) {
    while (key_down(platform::kKey40LShift)) wait_pass();
  }
  draw_script_debug_panel(instance, line);
  while (step_debug_pause) {
    if (key_down(platform::kKey40LShift) || !step_debug_on) break;  // this one line runs
    wait_pass();
    poll_step_debugger_keys();
    if (key_down(kKeyRShift40)) step_debug_pause = 0;
  }
  if (key_down(kKeyRShift40)) {
    step_debug_pause = 0;
    while (key_down(kKeyRShift40) && step_debug_on) {
      wait_pass();
      poll_step_debugger_keys();
    }
  }
}

void script_location_name(const void* instance, char* out, int size) {
  if (size <= 0) return;
  if (instance == nullptr) {
    std::snprintf(out, size, "Not in a script");
    return;
  }
  switch (frame_env().script_kind(instance)) {
    case ScriptKind::kGlobal:
      std::snprintf(out, size, "Global script");
      break;
    case ScriptKind::kRoom:
      std::snprintf(out, size, "Room %d script", frame_env().displayed_room());
      break;
    default:
      std::snprintf(out, size, "Unknown script");
  }
}

void draw_script_debug_panel(const void* instance, int32_t line) {
  if (instance) g_panel_instance = instance;
  if (line >= 0) g_panel_line = line;
  if (line == 0) g_panel_instance = nullptr;
  BITMAP* target = gfx::draw_target;
  if (!target) return;
  int mx = gfx::resolution_multiplier_x, my = gfx::resolution_multiplier_y;
  gfx::set_draw_colour(15);
  rectfill(target, 200 * mx, 10 * my, 310 * mx, 50 * my, gfx::draw_colour);
  char name[40];
  script_location_name(g_panel_instance, name, sizeof name);
  gfx::set_text_colour(16);
  const gfx::Font* font = gfx::fonts[0];
  if (!font) return;  // no game font loaded: the box alone
  gfx::draw_text(210 * mx, 15 * my, font, name);
  if (g_panel_line > 0) gfx::draw_text_fmt(210 * mx, 25 * my, font, "Line: %d", g_panel_line);
}

}  // namespace core
