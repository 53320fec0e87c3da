// The GUI part of a frame at 640x400x32. The draw step: 10 and 40 shown GUIs
// of 160x100, opaque, translucent (opacity 128) or over an alpha picture,
// whose cached pictures are laid over the frame and polled for the mouse.
// The full redraw: 40 GUIs of 30 controls each (buttons, labels of 199
// characters with tokens, list boxes of 200 items, sliders, text boxes and
// inventory windows) drawn again every frame as guis_changed asks. Prints
// "p95_ms NAME VALUE" for each over 500 frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/draw_layers.h"
#include "core/engine_render_host.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/sprite_cache.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "ui/gui_runtime.h"
#include "ui/mouse.h"

namespace {

constexpr int kW = 640, kH = 400, kDepth = 32, kFrames = 500;
constexpr int kGuiW = 160, kGuiH = 100;

// Serves the scene's few sprites to the renderer. A number outside the vector gives null, and so
// does 0, whose slot is never filled; only sprite 1 is flagged as having an alpha channel.
class BenchHost : public core::EngineRenderHost {
 public:
  std::vector<gfx::BitmapPtr> sprites;
  BITMAP* sprite(int n) override {
    return n >= 0 && static_cast<size_t>(n) < sprites.size() ? sprites[static_cast<size_t>(n)].get() : nullptr;
  }
  int sprite_flags(int n) override { return n == 1 ? gfx::SPRITE_ALPHA : 0; }
};

enum class Look { opaque, translucent, alpha };

// Owns the bitmaps, GUIs and host that the engine's globals point at while it lives. Since those
// globals hold plain pointers into this object, only one Scene can be in use at a time.
struct Scene {
  BenchHost host;
  gfx::BitmapPtr back;
  data::GUIMain guis[data::kMaxGuis] = {};
  testkit::TempDir dir;

  Scene() {
    testkit::start_allegro_headless();
    gfx::set_screen_globals(kW, kH, kW / 2, kH / 2);
    gfx::display_depth = kDepth;
    data::game_definition.color_depth = kDepth / 8;
    data::game_definition.font_count = 1;
    data::game_definition.font_outlines[0] = -1;
    back.reset(create_bitmap_ex(kDepth, kW, kH));
    gfx::back_buffer = back.get();
    gfx::draw_target = back.get();
    // A varied background: red and green repeat every 256 pixels across and down, and blue is the
    // exclusive or of the two.
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++) putpixel(back.get(), x, y, makecol32(x & 0xFF, y & 0xFF, (x ^ y) & 0xFF));
    gfx::dirty_init(kH);
    gfx::set_render_host(&host);
    testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(testkit::patterned_wfn(6, 8)));
    gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
    // Sprite 1: the alpha picture; 2..4 button, item and handle pictures.
    host.sprites.resize(5);
    host.sprites[1].reset(create_bitmap_ex(32, kGuiW, kGuiH));
    for (int y = 0; y < kGuiH; y++)
      for (int x = 0; x < kGuiW; x++) putpixel(host.sprites[1].get(), x, y, makeacol32(200, x, y, (x * 2) & 0xFF));
    for (int n = 2; n <= 4; n++) {
      host.sprites[static_cast<size_t>(n)].reset(create_bitmap_ex(32, 20, 14));
      clear_to_color(host.sprites[static_cast<size_t>(n)].get(), makecol32(40 * n, 90, 30));
    }
    data::guis = guis;
    script::play_state.inv_item_width = 20;
    script::play_state.inv_item_height = 11;
    script::play_state.inventory_list_count = 30;
    // The 30 inventory entries cycle through items 1 to 5: entry 0 is item 1, entry 4 is item 5,
    // entry 5 is item 1 again. All five items use picture 3.
    for (int i = 0; i < 30; i++) script::play_state.inventory_list[i] = static_cast<int16_t>(1 + i % 5);
    for (int i = 1; i <= 5; i++) data::game_definition.inventory_items[i].picture = 3;
  }
  // The render images and fonts are released first, with the host still installed. Then the
  // globals are cleared, because the members they point to are destroyed as soon as this body
  // ends.
  ~Scene() {
    gfx::free_render_images();
    gfx::free_game_fonts();
    gfx::set_render_host(nullptr);
    data::guis = nullptr;
    data::game_definition.gui_count = 0;
    gfx::back_buffer = nullptr;
    gfx::draw_target = nullptr;
  }

  // Rebuilds the first count GUIs from zero, so nothing of the previous look or its controls
  // carries over.
  void make_guis(int count, Look look, bool with_controls) {
    data::game_definition.gui_count = count;
    for (int g = 0; g < count; g++) {
      data::GUIMain& gui = guis[g];
      std::memset(&gui, 0, sizeof gui);
      // Sixteen GUIs tile the 640x400 screen in a 4 by 4 grid and the next ones start over on top:
      // GUI 17 lies at (160, 0), exactly over GUI 1. With 40 GUIs the upper two rows are three
      // deep and the lower two are two deep.
      gui.x = (g % 4) * kGuiW;
      gui.y = ((g / 4) % 4) * kGuiH;
      gui.width = kGuiW, gui.height = kGuiH;
      gui.on = 1;
      gui.z_order = g;
      // Zero, as left by the memset, would be the index of the first control, so these are set to
      // -1.
      gui.mouse_over_control = gui.mouse_down_control = gui.highlight_control = -1;
      gui.background_colour = look == Look::alpha ? 0 : 5 + g % 8;
      gui.foreground_colour = 15;
      gui.transparency = look == Look::translucent ? 128 : 0;
      gui.background_sprite = look == Look::alpha ? 1 : 0;
      if (with_controls) add_controls(gui, g);
    }
    // Needs the count and every z_order in place, so it comes after the loop.
    ui::update_gui_zorder();
    data::guis_changed = 1;
  }

  // 30 controls: 10 buttons, 8 labels, 4 list boxes, 4 sliders, 2 text
  // boxes, 2 inventory windows, sharing the arrays' 200 entries.
  static void add_controls(data::GUIMain& gui, int g) {
    // The type code of each control, in the order the comment above lists them: 1 button, 2 label,
    // 6 list box, 4 slider, 5 text box, 3 inventory window.
    const int kinds[30] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 6, 6, 6, 6, 4, 4, 4, 4, 5, 5, 3, 3};
    int used[7] = {};
    for (int n = 0; n < 30; n++) {
      const int type = kinds[n];
      // Each GUI takes a block of ten entries per kind: the second button of GUI 3 is entry 31.
      // With 200 entries, GUI 20 wraps to entry 0 and shares its controls with GUI 0. That does no
      // harm to the layout, as a shared entry has the same n in both and gets the same position.
      const int index = (g * 10 + used[type]++) % data::kMaxControlsPerKind;
      // Type in the upper 16 bits, index in the lower: label 31 is 2 << 16 | 31 = 131103. The
      // reference must be stored before control(n) can look it up below.
      gui.control_refs[gui.control_count++] = type << 16 | index;
      data::GUIObject* c = gui.control(n);
      // Six columns by five rows of 26x20 cells take up 156x100, which fits the 160x100 GUI.
      c->x = (n % 6) * 26, c->y = (n / 6) * 20, c->width = 26, c->height = 20;
    }
  }

  static void fill_controls() {
    std::string long_text;
    while (long_text.size() < 185) long_text += "Score @score@ of many ";
    long_text.resize(199);
    for (int i = 0; i < data::kMaxControlsPerKind; i++) {
      data::GUIButton& b = data::gui_buttons[i];
      b = data::GUIButton();
      std::strcpy(b.text, "Look");
      b.text_colour = 15;
      // Odd entries show picture 2, so five of each GUI's ten buttons have a picture and five only
      // text.
      if (i % 2) b.picture = 2;
      data::GUILabel& l = data::gui_labels[i];
      std::snprintf(l.text, sizeof l.text, "%s", long_text.c_str());
      l.text_colour = 14;
      data::GUIListBox& lb = data::gui_list_boxes[i];
      ui::list_box_clear(lb);
      if (i < 40)
        for (int k = 0; k < data::kMaxListBoxItems; k++) ui::list_box_add_item(lb, "a list item");
      lb.text_colour = 2;
      data::gui_sliders[i].value = i % 10;
      std::strcpy(data::gui_text_boxes[i].text, "typed");
      data::gui_text_boxes[i].text_colour = 3;
    }
    data::num_gui_buttons = data::num_gui_labels = data::num_gui_list_boxes = data::num_gui_sliders =
        data::num_gui_text_boxes = data::num_gui_inv_windows = data::kMaxControlsPerKind;
  }

  // One frame as timed. The draw list is emptied first so that it holds this frame's entries alone
  // and doesn't grow from one frame to the next.
  void frame(bool changed) {
    if (changed) data::guis_changed = 1;
    gfx::clear_draw_list();
    core::draw_things();
  }
};

// Runs f once untimed, then times kFrames calls and returns the 95th percentile in milliseconds.
// Of 500 sorted times it takes index 475, leaving 24 at or above it.
double p95(const std::function<void()>& f) {
  f();  // the cached pictures are made
  std::vector<double> ms;
  for (int i = 0; i < kFrames; i++) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() * 95 / 100];
}

}  // namespace

int main() {
  Scene scene;
  const struct {
    const char* name;
    Look look;
  } looks[] = {{"opaque", Look::opaque}, {"translucent", Look::translucent}, {"alpha", Look::alpha}};
  for (int count : {10, 40}) {
    for (const auto& l : looks) {
      // The GUIs are set up outside the timing, and the redraw make_guis asks for falls in the
      // untimed first call of p95.
      scene.make_guis(count, l.look, false);
      const double v = p95([&] { scene.frame(false); });
      std::printf("p95_ms draw_step_%d_%s %.3f\n", count, l.name, v);
    }
  }
  // Must come before make_guis: filling resets each button to a default one, which would wipe the
  // position and size that add_controls gives it.
  Scene::fill_controls();
  scene.make_guis(40, Look::opaque, true);
  std::printf("p95_ms full_redraw_40x30 %.3f\n", p95([&] { scene.frame(true); }));
  return 0;
}
