// GUIs and their controls on memory bitmaps at 8 and 32 bits, with a bitmap
// font whose every glyph is 4 x 6 pixels. Each control kind is checked pixel
// for pixel against a painter of the test's own that follows the drawing
// rules with plain pixel writes; the renderer's draw step is checked for
// opaque, translucent and alpha GUIs; the mouse routing runs as a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "core/draw_layers.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "gfx/render_test_host.h"
#include "gfx/sprite_cache.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/fatal_capture.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"
#include "tests/ui/painter.h"
#include "ui/gui_draw.h"
#include "ui/cursors.h"
#include "ui/gui_runtime.h"
#include "ui/mouse.h"
#include "ui/text_modes.h"
#include "ui/text_window.h"

namespace {

using gfx::BitmapPtr;

using ui_test::kGlyphH;
using ui_test::kGlyphW;

// A lookup in a map stands in for the sprite store. A number without an entry gives a null bitmap
// and flags 0, so a test registers just the sprites it draws. The map owns the bitmaps and frees
// them with the fixture.
struct GuiRenderHost : QuietRenderHost {
  std::map<int, BitmapPtr> sprites;
  std::map<int, int> flags;
  BITMAP* sprite(int n) override {
    auto it = sprites.find(n);
    return it == sprites.end() ? nullptr : it->second.get();
  }
  int sprite_flags(int n) override { return flags.count(n) ? flags[n] : 0; }
};

// Brings up a small game in the engine's globals and takes it down again. `start` must run before
// any other helper, since it records the depth and multipliers that `c`, `canvas`, `add_sprite`
// and the painters read. A test then fills `guis` and the global control arrays, draws with
// `drawn` and compares with a `canvas` it painted itself. Much of the state is global, so whatever
// a test changes has to be undone in `TearDown` or by the next `start`.
class GuiFixture : public ::testing::Test {
 public:
  // A 320 x 200 game shown at `m` times its size.
  void start(int depth, int m = 1) {
    depth_ = depth;
    xm = ym = m;
    base::set_throwing_exit_handler();
    testkit::start_allegro_headless();
    // The multiplier is the ratio of these two sizes: 640 x 400 against 320 x 200 gives 2. The
    // back buffer below stays at 320 x 200 even then, because the tests at multiplier 2 draw into
    // bitmaps of their own or just do hit tests.
    gfx::set_screen_globals(320 * m, 200 * m, 320, 200);
    gfx::display_depth = depth;
    data::game_definition.reset();
    // The game definition counts bytes per pixel, so 8 bits become 1 and 32 bits become 4.
    data::game_definition.color_depth = depth / 8;
    data::game_definition.font_count = 1;
    data::game_definition.font_outlines[0] = -1;
    script::set_play_state_start_values(script::play_state, script::PlayStateStartValues{});
    script::play_state.normal_font = script::play_state.speech_font = 0;
    // The same `font` description goes through a real file and loader into slot 0, while the
    // painter's `text` reads it directly. Expected and drawn glyphs therefore come from one
    // pattern by two separate routes.
    testkit::write_file(dir.file("f.wfn"), testkit::build_wfn(font));
    gfx::fonts[0] = gfx::load_font_file(dir.file("f.wfn").c_str());
    // A failure here leaves `start` at once, with no back buffer made. The framework then skips
    // the test body but still runs `TearDown`, which is why that one tests the buffer for null.
    ASSERT_NE(gfx::fonts[0], nullptr);
    gfx::back_buffer = create_bitmap_ex(depth, 320, 200);
    clear_to_color(gfx::back_buffer, 0);
    gfx::set_draw_target(gfx::back_buffer);
    gfx::set_render_host(&render);
    gfx::dirty_init(200);
    // The array is a plain member without initial values, so it is cleared before the engine is
    // given a pointer to it.
    reset_guis();
    data::guis = guis;
    data::game_definition.gui_count = 1;
    ui::gui_disabled_mode = ui::kGuiDisabledGreyOut;
    ui::reset_gui_runtime();
    ui::gui_under_mouse = -1;
    gfx::active_inventory_sprite = -1;
    ui::mouse_x = ui::mouse_y = 0;
  }
  // Plain tests run at 32 bits and multiplier 1. The parameterised fixtures override this and pass
  // their own values to `start`.
  void SetUp() override { start(32); }
  static void reset_controls() {
    // The controls live in global arrays that outlast a test, so each one is assigned a fresh
    // default object. Tests lean on those defaults, for example a slider's range of 0 to 10.
    for (auto& b : data::gui_buttons) b = data::GUIButton();
    for (auto& l : data::gui_labels) l = data::GUILabel();
    for (auto& s : data::gui_sliders) s = data::GUISlider();
    for (auto& t : data::gui_text_boxes) t = data::GUITextBox();
    for (auto& l : data::gui_list_boxes) l = data::GUIListBox();
    for (auto& i : data::gui_inv_windows) i = data::GUIInv();
  }
  // Every GUI empty and off, no control holding the mouse.
  void reset_guis() {
    // Zero will not do for the fields set to -1 below: 0 is a valid control number and would mean
    // that the first control is under the mouse, held or highlighted.
    std::memset(guis, 0, sizeof guis);
    for (auto& g : guis) {
      g.mouse_over_control = g.mouse_down_control = g.highlight_control = -1;
      g.last_mouse_x = g.last_mouse_y = -1;
    }
    reset_controls();
    ui::reset_gui_runtime();
  }
  void TearDown() override {
    gfx::free_render_images();
    gfx::free_game_fonts();
    // The draw target is dropped before its bitmap is destroyed, so that it does not point at
    // freed memory in between.
    gfx::set_draw_target(nullptr);
    if (gfx::back_buffer) destroy_bitmap(gfx::back_buffer);
    gfx::back_buffer = nullptr;
    // The host and the GUI array are members of this fixture and die with it, so the global
    // pointers to them must be cleared here.
    gfx::set_render_host(nullptr);
    data::guis = nullptr;
    reset_controls();
    data::views.clear();
    data::game_definition.reset();
    ui::reset_gui_runtime();
    ui::gui_disabled_mode = ui::kGuiDisabledGreyOut;
    // A test at multiplier 2 would otherwise leave its doubled screen size behind for whatever
    // runs next in the process.
    gfx::set_screen_globals(320, 200, 320, 200);
    base::set_exit_handler(nullptr);
  }

  // GUI g gets control (type, index).
  void add(int g, int type, int index) {
    // A reference packs the type into the upper 16 bits and the index within that type into the
    // lower 16: type 3, index 2 gives 196610. The control's number in the GUI is its position in
    // this list, so the order of `add` calls decides which control is 0.
    data::GUIMain& gui = guis[g];
    gui.control_refs[gui.control_count++] = type << 16 | index;
  }
  void place(data::GUIObject& c, int x, int y, int w, int h) {
    c.x = x, c.y = y, c.width = w, c.height = h;
  }
  // A sprite of one colour number, or of two in a 2x2 check.
  void add_sprite(int n, int w, int h, int colour, int second = -1) {
    BitmapPtr b(create_bitmap_ex(depth_, w, h));
    // Halving x and y makes blocks of 2 x 2, and an odd sum of the halves picks the second colour.
    // Pixel (3, 1) gives 1 + 0 and takes it; pixel (3, 2) gives 1 + 1 and takes the first. With
    // `second` at -1 there is one colour throughout.
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++)
        putpixel(b.get(), x, y, c(second >= 0 && ((x / 2 + y / 2) % 2) ? second : colour));
    render.sprites[n] = std::move(b);
  }

  // GUI 0 drawn the way the renderer draws it: its own bitmap cleared to
  // the mask colour.
  BitmapPtr drawn() {
    BitmapPtr b(create_bitmap_ex(depth_, guis[0].width, guis[0].height));
    clear_to_color(b.get(), bitmap_mask_color(b.get()));
    ui::draw_gui(0, b.get());
    return b;
  }

  // ---- The painter.
  int c(int n) const { return gfx::colour_number_at_depth(depth_, n); }
  // Starts from the same mask colour as `drawn`, so pixels that neither side touches compare equal
  // and a stray pixel on either side shows up as a difference.
  BitmapPtr canvas(int w, int h) const {
    BitmapPtr b(create_bitmap_ex(depth_, w, h));
    clear_to_color(b.get(), bitmap_mask_color(b.get()));
    return b;
  }
  static void px(BITMAP* b, int x, int y, int colour) { ui_test::px(b, x, y, colour); }
  static void box(BITMAP* b, int x1, int y1, int x2, int y2, int colour) { ui_test::box(b, x1, y1, x2, y2, colour); }
  static void frame(BITMAP* b, int x1, int y1, int x2, int y2, int colour) { ui_test::frame(b, x1, y1, x2, y2, colour); }
  void text(BITMAP* b, const std::string& s, int x, int y, int colour) const { ui_test::text(font, b, s, x, y, colour); }
  static int width_of(const std::string& s) { return ui_test::width_of(s); }
  // Odd columns start one row lower, so a pixel is set where its column and row offsets are both
  // even or both odd. At height 9, column 0 gets rows 0, 2, 4, 6, 8 and column 1 gets rows 1, 3,
  // 5, 7.
  void checker(BITMAP* b, int x, int y, int w, int h) const {
    for (int i = 0; i < w; i++)
      for (int j = i % 2; j < h; j += 2) px(b, x + i, y + j, c(8));
  }
  // Copies pixels one by one, without leaving out the mask colour. `at` throws for a number that
  // was not registered, so a typing error in a case does not pass as an empty picture.
  void sprite_at(BITMAP* b, int n, int x, int y) const {
    BITMAP* s = render.sprites.at(n).get();
    for (int j = 0; j < s->h; j++)
      for (int i = 0; i < s->w; i++) px(b, x + i, y + j, getpixel(s, i, j));
  }
  ::testing::AssertionResult same(BITMAP* got, BITMAP* want) const {
    // The sizes are compared first because the loops run over the expected size. The scan stops at
    // the first differing pixel, row by row from the top, and reports both colours in hexadecimal.
    if (got->w != want->w || got->h != want->h) return ::testing::AssertionFailure() << "size";
    for (int y = 0; y < want->h; y++)
      for (int x = 0; x < want->w; x++)
        if (getpixel(got, x, y) != getpixel(want, x, y))
          return ::testing::AssertionFailure() << "(" << x << ", " << y << "): " << std::hex << getpixel(got, x, y)
                                               << ", expected " << getpixel(want, x, y);
    return ::testing::AssertionSuccess();
  }

  testkit::WfnSpec font = testkit::patterned_wfn(kGlyphW, kGlyphH);
  testkit::TempDir dir;
  GuiRenderHost render;
  // A full-length array, as the engine reaches it through `data::guis` and may look at numbers
  // above those a test uses.
  data::GUIMain guis[data::kMaxGuis];
  int depth_ = 32;
  int xm = 1, ym = 1;  // the resolution multipliers
};

// ---------------------------------------------------------------- pictures

struct PictureCase {
  // Traced when a picture differs, since the test itself is numbered by the row's index and not
  // named after it.
  const char* name;
  // Sets up GUI 0 (80 x 50) and its controls.
  std::function<void(GuiFixture&)> setup;
  // Paints what the GUI must look like.
  std::function<void(GuiFixture&, BITMAP*)> paint;
};

using Painter = GuiFixture;
Painter& P(GuiFixture& f) { return f; }

// A slider's handle from (HL, HT) to (HR, HB): colour 7, lit on the top
// and left edges, shaded on the right and bottom ones.
void slider_handle(Painter& p, BITMAP* b, int HL, int HT, int HR, int HB) {
  // The order settles the corners. The shaded right edge starts one row down and the shaded bottom
  // edge one column in, so the top right and bottom left corners keep colour 15, while the bottom
  // right one becomes 16.
  p.box(b, HL, HT, HR, HB, p.c(7));
  p.box(b, HL, HT, HR, HT, p.c(15));
  p.box(b, HL, HT, HL, HB, p.c(15));
  p.box(b, HR, HT + 1, HR, HB, p.c(16));
  p.box(b, HL + 1, HB, HR, HB, p.c(16));
}

// The horizontal slider at (4, 10) 64 x 15 of the cases below with its
// handle's left edge at `HL`: t = 5, the bar from (5, 12) to (67, 23).
void slider_picture(GuiFixture& f, BITMAP* b, int HL) {
  // The bar is painted first and the handle over it. The handle reaches from y 8 to 27, beyond the
  // slider's own rows 10 to 24, and is 5 pixels wide at multiplier 1 and 9 at multiplier 2. The
  // bar itself does not scale.
  Painter& p = P(f);
  const int L = 5, T = 12, R = 67, B = 23;
  p.box(b, L + 1, T + 1, R - 1, B - 1, p.c(16));
  p.box(b, L, T, L, B, p.c(8));
  p.box(b, L, T, R, T, p.c(8));
  // Painted after the colour 8 edges. The bottom edge spans the full width and takes the bottom
  // left corner, while the right edge starts at T + 1 and leaves the top right corner at 8.
  p.box(b, R, T + 1, R, B, p.c(15));
  p.box(b, L, B, R, B, p.c(15));
  slider_handle(p, b, HL, T + 1 - 5, HL + 4 * p.xm, 10 + 7 + 10);
}

// A button's face. `upper` is painted last and so owns the top right and bottom left corners. A
// raised button has 8 below and 15 above, a pushed one has them swapped, and a disabled one has 8
// on all four sides.
void bevel(Painter& p, BITMAP* b, int x, int y, int w, int h, int lower, int upper) {
  p.box(b, x, y, x + w - 1, y + h - 1, p.c(7));
  p.box(b, x, y + h - 1, x + w - 1, y + h - 1, p.c(lower));
  p.box(b, x + w - 1, y, x + w - 1, y + h - 1, p.c(lower));
  p.box(b, x, y, x + w - 1, y, p.c(upper));
  p.box(b, x, y, x, y + h - 1, p.c(upper));
}

// Sets up button 0 as control 0 at (10, 10), 40 x 14, covering x 10 to 49 and y 10 to 23; the
// painters below repeat these numbers. The reference lets a case change flags or pictures after
// the common part. Cases that want a greyed look set flag 4, and flag 1 asks for the outline.
data::GUIButton& text_button(Painter& p, const char* caption) {
  data::GUIButton& b = data::gui_buttons[0];
  p.place(b, 10, 10, 40, 14);
  std::strcpy(b.text, caption);
  b.text_colour = 4;
  p.add(0, data::kGuiButton, 0);
  return b;
}

// Each row sets up GUI 0 and says separately what must come out. Control positions and sizes are
// bitmap pixels and stay the same at both multipliers; just the parts that a painter writes with
// `xm` or `ym` grow.
const PictureCase kPictures[] = {
    {"background, border and background picture",
     [](GuiFixture& f) {
       P(f).guis[0].background_colour = 2;
       P(f).guis[0].foreground_colour = 0;  // drawn as 16
       P(f).add_sprite(30, 6, 4, 5);
       P(f).guis[0].background_sprite = 30;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       p.box(b, 0, 0, 79, 49, p.c(2));
       p.frame(b, 0, 0, 79, 49, p.c(16));
       if (p.xm > 1) p.frame(b, 1, 1, 78, 48, p.c(16));  // doubled above multiplier 1
       // The picture comes after the fill and the border, so its 6 x 4 pixels cover the border's
       // top left corner.
       p.sprite_at(b, 30, 0, 0);
     }},
    {"text button",
     [](GuiFixture& f) { text_button(P(f), "Ok"); },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       bevel(p, b, 10, 10, 40, 14, 8, 15);
       // Centred on x 30, the middle of the button: two glyphs of 4 make 8 pixels, so the text
       // starts at 26.
       p.text(b, "Ok", 10 + 20 - p.width_of("Ok") / 2, 12, p.c(4));
     }},
    {"text button pushed under the mouse, with its outline",
     [](GuiFixture& f) {
       data::GUIButton& b = text_button(P(f), "Go");
       b.is_over = b.is_pushed = 1;
       b.flags = 1;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       bevel(p, b, 10, 10, 40, 14, 15, 8);
       // The outline lies one pixel outside the button on each side: 9 to 50 across and 9 to 24
       // down, around a button of 10 to 49 and 10 to 23.
       p.frame(b, 9, 9, 50, 24, p.c(16));
       // A pushed button moves its caption one pixel right and one down, from (26, 12) to (27,
       // 13).
       p.text(b, "Go", 10 + 20 - p.width_of("Go") / 2 + 1, 13, p.c(4));
     }},
    {"disabled text button",
     [](GuiFixture& f) { text_button(P(f), "No").flags = 4; },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       // Greying out flattens the bevel to colour 8 and takes the caption's colour 4 away as well.
       // It depends on the disabled mode that `start` selects.
       bevel(p, b, 10, 10, 40, 14, 8, 8);
       p.text(b, "No", 10 + 20 - p.width_of("No") / 2, 12, p.c(8));
     }},
    {"picture button hides the caption New Button",
     [](GuiFixture& f) {
       // With a picture, this exact caption is not drawn. The next case has the same words in
       // lower case and does show them, so the comparison must stay case-sensitive.
       data::GUIButton& b = text_button(P(f), "New Button");
       P(f).add_sprite(3, 12, 9, 5, 6);
       b.picture = 3;
       // With no current picture the normal one is expected, so 0 here must fall back to
       // `picture`.
       b.current_picture = 0;
     },
     [](GuiFixture& f, BITMAP* b) { P(f).sprite_at(b, 3, 10, 10); }},
    {"picture button with a caption in lower case, greyed out",
     [](GuiFixture& f) {
       data::GUIButton& b = text_button(P(f), "new button");
       P(f).add_sprite(3, 12, 9, 5);
       b.picture = 3;
       b.flags = 4;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       p.sprite_at(b, 3, 10, 10);
       // The check pattern covers the picture's own 12 x 9 pixels, not the button's 40 x 14. The
       // caption comes after it and stays whole.
       p.checker(b, 10, 10, 12, 9);
       p.text(b, "new button", 10 + 20 - p.width_of("new button") / 2, 12, p.c(8));
     }},
    {"picture button shows the active item centred",
     [](GuiFixture& f) {
       data::GUIButton& b = text_button(P(f), "(invns)");
       P(f).add_sprite(3, 40, 14, 5);
       P(f).add_sprite(9, 6, 4, 12);
       b.picture = 3;
       gfx::active_inventory_sprite = 9;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       p.sprite_at(b, 3, 10, 10);
       // The item keeps its own size of 6 x 4, with its middle on the button's middle: x is 30 - 3
       // = 27 and y is 17 - 2 = 15. The caption that asks for this is not drawn itself.
       p.sprite_at(b, 9, 10 + 20 - 3, 10 + 7 - 2);
     }},
    {"label, centred, with its tokens",
     [](GuiFixture& f) {
       data::GUILabel& l = data::gui_labels[0];
       P(f).place(l, 4, 6, 72, 30);
       // Mixed case shows that token names are matched without regard to case.
       std::strcpy(l.text, "@SCORE@/@totalscore@ @nope@x");
       l.text_colour = 11;
       l.alignment = 2;
       P(f).add(0, data::kGuiLabel, 0);
       script::play_state.score = 7;
       script::play_state.total_score = 12;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       const std::string line = "7/12 @nope@x";  // the unknown token stays as typed
       // Centring uses the expanded text. Twelve glyphs make 48 pixels, so the line starts at 4 +
       // 36 - 24 = 16; measuring the typed text would put it elsewhere.
       p.text(b, line, 4 + 36 - p.width_of(line) / 2, 6, p.c(11));
     }},
    {"label aligned right, on two lines",
     [](GuiFixture& f) {
       data::GUILabel& l = data::gui_labels[0];
       P(f).place(l, 4, 6, 72, 30);
       // The bracket is the line break. Each line is aligned by its own width, \"Hi\" at x 68 and
       // \"there\" at x 56, and the second one starts a glyph height plus one pixel lower, at y
       // 13.
       std::strcpy(l.text, "Hi[there");
       l.text_colour = 11;
       l.alignment = 1;
       P(f).add(0, data::kGuiLabel, 0);
     },
     [](GuiFixture& f, BITMAP* b) {
       P(f).text(b, "Hi", 4 + 72 - P(f).width_of("Hi"), 6, P(f).c(11));
       P(f).text(b, "there", 4 + 72 - P(f).width_of("there"), 6 + kGlyphH + 1, P(f).c(11));
     }},
    {"text box with its cursor",
     [](GuiFixture& f) {
       data::GUITextBox& t = data::gui_text_boxes[0];
       P(f).place(t, 5, 5, 60, 12);
       std::strcpy(t.text, "abc");
       t.text_colour = 13;
       P(f).add(0, data::kGuiTextBox, 0);
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       const int xm = p.xm, ym = p.ym;
       p.frame(b, 5, 5, 64, 16, p.c(13));
       // At multiplier 2 the border gets a second ring one pixel further in, from (6, 6) to (63,
       // 15).
       if (xm > 1) p.frame(b, 6, 6, 5 + 60 - xm, 5 + 12 - ym, p.c(13));
       p.text(b, "abc", 5 + xm + 1, 5 + ym + 1, p.c(13));
       // The cursor follows the text: 5 + 3 + 12 = 20 across, at y 12. It is 6 x 1 pixels at
       // multiplier 1 and 11 x 2 at multiplier 2. The 3 does not scale, although the text's own
       // start does.
       const int cx = 5 + 3 + p.width_of("abc"), cy = 5 + 1 + kGlyphH;
       p.box(b, cx, cy, cx + 5 * xm, cy + xm - 1, p.c(13));
     }},
    {"list box with a selection and no room for every item",
     [](GuiFixture& f) {
       data::GUIListBox& l = data::gui_list_boxes[0];
       P(f).place(l, 2, 2, 60, 30);
       for (const char* s : {"one", "two", "three", "four", "five"}) ui::list_box_add_item(l, s);
       // Selection counts items, not rows. With item 1 at the top, item 2 is on row 1 of the
       // picture, which is visible at both multipliers.
       l.selected = 2;
       l.top_item = 1;
       l.text_colour = 10;
       l.selected_text_colour = 3;
       P(f).add(0, data::kGuiListBox, 0);
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       const int xm = p.xm, ym = p.ym;
       // 3 rows of 8 at multiplier 1, 2 rows of 10 at multiplier 2.
       const int x = 2, y = 2, w = 59, h = 29, row = kGlyphH + 2 * ym, rows = h / row;
       p.frame(b, x, y, x + w - 1 + xm, y + h - 1 + ym, p.c(10));
       if (xm > 1) p.frame(b, x + 1, y + 1, x + w, y + h, p.c(10));
       // The scroll column's left line, at x 54 for multiplier 1, followed by the line at half
       // height that separates the two arrow fields.
       p.box(b, x + w - 7 * xm, y, x + w - 1 - 6 * xm, y + h, p.c(10));
       p.box(b, x + w - 7 * xm, y + h / 2, x + w, y + h / 2 - 1 + xm, p.c(10));
       const int ax = x + w - 5 * xm - 1, ay = y + h - (5 * ym + 3);
       // The lower arrow points down and the upper one up. At multiplier 1 their flat sides run
       // from x 55 to 59 at y 23 and y 10, and their tips are at (57, 28) and (57, 5).
       triangle(b, ax, ay, ax + 4 * xm, ay, ax + 2 * xm, ay + 5 * ym, p.c(10));
       triangle(b, ax, y + 3 + 5 * ym, ax + 4 * xm, y + 3 + 5 * ym, ax + 2 * xm, y + 3, p.c(10));
       const char* items[] = {"two", "three", "four"};
       for (int r = 0; r < rows; r++) {
         const int ry = y + ym + r * row;
         // The selected row is filled with the normal text colour before its text goes on in the
         // selected colour. At multiplier 1 the fill ends at x 53, just short of the scroll
         // column.
         if (r == 1) p.box(b, x + xm, ry, x + w - xm - 7 * xm, ry + row - ym, p.c(10));
         p.text(b, items[r], x + xm + 1, ry + 1, p.c(r == 1 ? 3 : 10));
       }
     }},
    {"horizontal slider",
     [](GuiFixture& f) {
       data::GUISlider& s = data::gui_sliders[0];
       P(f).place(s, 4, 10, 64, 15);
       // Value 5 in the default range of 0 to 10 is half way along the 60 pixels that a 64-wide
       // slider leaves for travel, which makes 30.
       s.value = 5;
       P(f).add(0, data::kGuiSlider, 0);
     },
     // The handle 30 along.
     [](GuiFixture& f, BITMAP* b) { slider_picture(f, b, 4 + 2 + 30 - 2); }},
    {"horizontal slider over the whole int range, its value at the top",
     [](GuiFixture& f) {
       data::GUISlider& s = data::gui_sliders[0];
       P(f).place(s, 4, 10, 64, 15);
       // The span from bottom to top does not fit in an int, so working it out in plain int
       // arithmetic would overflow. The handle has to land at the full 60 pixels.
       s.min_value = INT_MIN, s.max_value = INT_MAX, s.value = INT_MAX;
       P(f).add(0, data::kGuiSlider, 0);
     },
     [](GuiFixture& f, BITMAP* b) { slider_picture(f, b, 4 + 2 + 60 - 2); }},
    {"horizontal slider whose bottom is the largest int",
     [](GuiFixture& f) {
       data::GUISlider& s = data::gui_sliders[0];
       P(f).place(s, 4, 10, 64, 15);
       // Even a bottom that has no larger int above it must give a range that is not empty, since
       // the position is a division by its length. The value 5 lies below that range and counts as
       // the bottom, so the handle is 0 along.
       s.min_value = INT_MAX, s.max_value = 0, s.value = 5;  // the range becomes INT_MAX - 1 .. INT_MAX
       P(f).add(0, data::kGuiSlider, 0);
     },
     [](GuiFixture& f, BITMAP* b) { slider_picture(f, b, 4 + 2 + 0 - 2); }},
    {"vertical slider with a tiled background picture",
     [](GuiFixture& f) {
       data::GUISlider& s = data::gui_sliders[0];
       // No field names the direction: the slider is taller than it is wide, and that makes it
       // vertical. The top of the range is at the upper end, so value 10 puts the handle at y 2.
       P(f).place(s, 10, 2, 12, 40);
       s.value = 10;
       P(f).add_sprite(40, 6, 9, 9);
       s.background_sprite = 40;
       P(f).add(0, data::kGuiSlider, 0);
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       // t = 4: the bar from y 3 to 41; tiles of 9 at 3, 12, 21, 30 (39 would end past 41).
       for (int ty : {3, 12, 21, 30}) p.sprite_at(b, 40, 10 + 6 - 3, ty);
       const int L = 10 + 6 - 4, HT = 2 + 2 - 2;
       // The background tiles replace the plain bar, so no bevelled bar is painted here. The
       // handle lies across the tiles from x 9 to 24, and its height of 5 pixels grows to 9 at
       // multiplier 2.
       slider_handle(p, b, L + 1 - 4, HT, 10 + 6 + 8, HT + 4 * p.ym);
     }},
    {"inventory window",
     [](GuiFixture& f) {
       data::GUIInv& inv = data::gui_inv_windows[0];
       // Cells of 40 x 22 game pixels: 2 columns and 2 rows at multiplier
       // 1, one cell at multiplier 2.
       P(f).place(inv, 0, 0, 80, 50);
       P(f).add(0, data::kGuiInventory, 0);
       for (int i = 1; i <= 5; i++) {
         P(f).add_sprite(50 + i, 5, 5, i);
         data::game_definition.inventory_items[i].picture = 50 + i;
       }
       script::PlayState& ps = script::play_state;
       ps.inv_item_width = 40, ps.inv_item_height = 22;
       // Left at 0 so that the picture comes out right only if drawing works out for itself how
       // many cells fit.
       ps.inv_items_per_window = 0;
       ps.inventory_list_count = 5;
       for (int i = 0; i < 5; i++) ps.inventory_list[i] = static_cast<int16_t>(i + 1);
       ps.inv_top_item = 1;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       // Cells scale but the window does not. At multiplier 1 a cell is 40 x 22, giving 2 columns,
       // 2 rows and 4 items; at multiplier 2 it is 80 x 44, giving one.
       const int cw = 40 * p.xm, ch = 22 * p.ym, columns = 80 / cw, shown = 50 / ch * columns;
       // The list starts at entry 1, which is item 2 with sprite 52. Cells fill row by row, so
       // with two columns n = 3 lands at (40, 22).
       for (int n = 0; n < shown; n++) p.sprite_at(b, 52 + n, n % columns * cw, n / columns * ch);
     }},
    {"highlighted control",
     [](GuiFixture& f) {
       data::GUITextBox& t = data::gui_text_boxes[0];
       P(f).place(t, 20, 20, 30, 12);
       // This flag drops the border, so the painter below draws just the cursor and the marks.
       t.box_flags = 1;
       t.text_colour = 13;
       P(f).add(0, data::kGuiTextBox, 0);
       P(f).guis[0].highlight_control = 0;
     },
     [](GuiFixture& f, BITMAP* b) {
       Painter& p = P(f);
       const int xm = p.xm, ym = p.ym;
       const int cy = 20 + 1 + kGlyphH;
       p.box(b, 23, cy, 23 + 5 * xm, cy + xm - 1, p.c(13));
       // Blobs of a multiplier plus one pixel at the four corners.
       const int r = 50, bt = 32;
       for (auto k : {std::pair<int, int>{r - 2 * xm, 20}, {20, bt - 2 * ym}, {20, 20}, {r - 2 * xm, bt - 2 * ym}})
         p.box(b, k.first, k.second, k.first + xm, k.second + ym, p.c(14));
     }},
};

// Depth, multiplier (both ways), case.
class GuiPictures : public GuiFixture, public ::testing::WithParamInterface<std::tuple<int, int, size_t>> {
 protected:
  void SetUp() override { start(std::get<0>(GetParam()), std::get<1>(GetParam())); }
};

TEST_P(GuiPictures, ControlsDrawAsThePainterDoes) {
  const PictureCase& pc = kPictures[std::get<2>(GetParam())];
  SCOPED_TRACE(pc.name);
  // The GUI's size and state come first, so that a row's setup can add to them. Painting comes
  // last because it reads the sprites that the setup registered.
  guis[0].width = 80;
  guis[0].height = 50;
  guis[0].on = 1;
  pc.setup(*this);
  BitmapPtr got = drawn();
  BitmapPtr want = canvas(80, 50);
  pc.paint(*this, want.get());
  EXPECT_TRUE(same(got.get(), want.get()));
}

// The range is taken from the table's length, so a new row runs at both depths and both
// multipliers without a change here.
INSTANTIATE_TEST_SUITE_P(DepthsAndMultipliers, GuiPictures,
                         ::testing::Combine(::testing::Values(8, 32), ::testing::Values(1, 2),
                                            ::testing::Range<size_t>(0, sizeof kPictures / sizeof kPictures[0])));

// Sliders placed and sized at the ends of the int range, with a handle
// offset and a tiled background of one pixel, draw nothing into the GUI
// (or what shows of them) without overflowing or tiling for ever.
TEST_F(GuiFixture, SlidersAtTheEndsOfTheIntRangeAreOnlyClipped) {
  guis[0].width = 80;
  guis[0].height = 50;
  add_sprite(40, 1, 1, 9);
  data::GUISlider& s = data::gui_sliders[0];
  add(0, data::kGuiSlider, 0);
  const int ends[] = {INT_MIN, -1, INT_MAX};
  for (int a : ends)
    for (int b : ends)
      for (int tiled : {0, 1}) {
        SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b) + (tiled ? ", tiled" : ""));
        s = data::GUISlider();
        // INT_MIN is swapped for INT_MAX as a size, but -1 stays, so empty and huge sliders are
        // both covered at each of the three positions.
        place(s, a, b, a == INT_MIN ? INT_MAX : a, b == INT_MIN ? INT_MAX : b);
        s.handle_offset = a;
        // The pairs include ranges that are upside down and, where `a` equals `b`, ranges of no
        // length.
        s.min_value = b, s.max_value = a, s.value = a;
        s.background_sprite = tiled ? 40 : 0;
        BitmapPtr picture = drawn();
        // There is no picture to compare with. What counts is that `drawn` returns at all.
        EXPECT_NE(picture, nullptr);
      }
  // A bar as long as the int range, on the GUI: only the tiles that show
  // are drawn (the test would not end otherwise).
  s = data::GUISlider();
  place(s, 0, 10, INT_MAX, 3);
  s.background_sprite = 40;
  BitmapPtr long_bar = drawn();
  // The last column of the GUI, on the middle row of the 3-pixel bar. The tiling must reach this
  // far and then stop.
  EXPECT_EQ(getpixel(long_bar.get(), 79, 11), c(9));
}

TEST_F(GuiFixture, DisabledControlsAreHiddenOrLeftAsTheyAreByTheGamesChoice) {
  guis[0].width = 80;
  guis[0].height = 50;
  data::GUIButton& b = data::gui_buttons[0];
  place(b, 10, 10, 40, 14);
  std::strcpy(b.text, "Ok");
  b.flags = 4;
  add(0, data::kGuiButton, 0);
  ui::gui_disabled_mode = ui::kGuiDisabledHideControls;
  BitmapPtr hidden = drawn();
  // A hidden control leaves no pixel at all, so the result equals an untouched canvas.
  EXPECT_TRUE(same(hidden.get(), canvas(80, 50).get()));
  ui::gui_disabled_mode = ui::kGuiDisabledUnchanged;
  BitmapPtr unchanged = drawn();
  // The button's top left corner tells the looks apart: 15 on an enabled bevel, 8 on a greyed one.
  EXPECT_EQ(getpixel(unchanged.get(), 10, 10), c(15)) << "drawn as enabled";
}

// ---------------------------------------------------------------- the draw step

TEST_F(GuiFixture, TheDrawStepBlendsTranslucentAndAlphaGuisOverTheFrame) {
  data::game_definition.gui_count = 3;
  const uint32_t under = makecol32(40, 80, 120);
  clear_to_color(gfx::back_buffer, static_cast<int>(under));
  // GUI 0 opaque, GUI 1 translucent (opacity 100), GUI 2 an alpha picture.
  for (int g = 0; g < 3; g++) {
    // The GUIs start at x 10, 70 and 130 and are 40 wide, so there is bare frame between them and
    // each sampled pixel below belongs to one GUI.
    guis[g].x = 10 + 60 * g, guis[g].y = 10, guis[g].width = 40, guis[g].height = 20;
    guis[g].on = 1;
    guis[g].z_order = g;
  }
  // Border and background share a colour, so a sample does not depend on whether it hits the
  // border.
  guis[0].background_colour = guis[1].background_colour = 4;
  guis[0].foreground_colour = guis[1].foreground_colour = 4;
  guis[1].transparency = 100;
  BitmapPtr pic(create_bitmap_ex(32, 40, 20));
  for (int y = 0; y < 20; y++)
    for (int x = 0; x < 40; x++)
      putpixel(pic.get(), x, y, static_cast<int>(makeacol32(200, 100, 0, x < 20 ? 255 : 128)));
  render.sprites[7] = std::move(pic);
  render.flags[7] = gfx::SPRITE_ALPHA;
  guis[2].background_sprite = 7;
  // The draw order is a stored list, so it has to be rebuilt once the GUI count and z-orders are
  // set and before anything is drawn.
  ui::update_gui_zorder();
  // Marks the GUI pictures as out of date. The draw step has to set it back to 0, which is checked
  // right after.
  data::guis_changed = 1;
  gfx::clear_draw_list();
  core::draw_things();
  EXPECT_EQ(data::guis_changed, 0);
  // Compares the three colour channels, so what a blend leaves in the top byte of a 32-bit pixel
  // does not matter.
  auto rgb = [](int p) { return std::vector<int>{getr32(p), getg32(p), getb32(p)}; };
  const int four = gfx::colour_number_at_depth(32, 4);
  EXPECT_EQ(rgb(getpixel(gfx::back_buffer, 20, 20)), rgb(four));
  // Translucent: each channel moves from the frame towards the GUI by 101/256.
  const std::vector<int> src = rgb(four), dst = rgb(static_cast<int>(under));
  std::vector<int> blended;
  for (int k = 0; k < 3; k++) {
    const int d = src[k] - dst[k];
    // The difference is shifted as a positive number and the sign put back, which rounds towards
    // zero. For d = -50, 5050 >> 8 is 19 and the result is -19; shifting the negative number
    // directly would give -20.
    blended.push_back(dst[k] + (d >= 0 ? (d * 101) >> 8 : -((-d * 101) >> 8)));
  }
  EXPECT_EQ(rgb(getpixel(gfx::back_buffer, 80, 20)), blended);
  EXPECT_EQ(rgb(getpixel(gfx::back_buffer, 9, 20)), dst) << "nothing outside the GUIs";
  // Alpha: the opaque half is the picture, the half at 128 lies between.
  EXPECT_EQ(rgb(getpixel(gfx::back_buffer, 135, 20)), (std::vector<int>{200, 100, 0}));
  // 128 of 255 is just over a half, so the plain average is allowed an error of 2. The expected
  // channels are 120, 90 and 60.
  const std::vector<int> half = rgb(getpixel(gfx::back_buffer, 160, 20));
  for (int k = 0; k < 3; k++) {
    const int want = (std::vector<int>{200, 100, 0}[static_cast<size_t>(k)] + dst[static_cast<size_t>(k)]) / 2;
    EXPECT_NEAR(half[static_cast<size_t>(k)], want, 2) << k;
  }
}

// GUI positions in screen pixels, points of the hit tests in game units, at
// multipliers 1 and 2.
class GuiAtMultiplier : public GuiFixture, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override { start(32, GetParam()); }
};

TEST_P(GuiAtMultiplier, DrawOrderIsStableByZOrderAndTheTopmostGuiIsHit) {
  data::game_definition.gui_count = 4;
  // Two GUIs share z-order 5. Sorting upwards gives GUI 3, GUI 1, then 0 and 2 in number order, so
  // GUI 2 is drawn last and lies on top.
  const int z[] = {5, 1, 5, 0};
  for (int g = 0; g < 4; g++) {
    guis[g].z_order = z[g];
    // The sizes are in screen pixels. The point (50, 50) in game units becomes (100, 100) at
    // multiplier 2, exactly on the edge of a GUI 100 wide, and 51 becomes 102 and misses.
    guis[g].x = 0, guis[g].y = 0, guis[g].width = 50 * xm, guis[g].height = 50 * ym;
    guis[g].on = 1;
  }
  ui::update_gui_zorder();
  const int32_t* order = script::play_state.gui_draw_order;
  EXPECT_EQ(std::vector<int>(order, order + 4), (std::vector<int>{3, 1, 0, 2}));
  EXPECT_EQ(ui::gui_at_point(50, 50), 2) << "edges included; the higher number of equal z-orders";
  // A GUI that does not take clicks is passed over and the next one down answers. Below, switching
  // GUI 0 off has the same effect and leaves GUI 1.
  guis[2].flags = 1;  // not clickable
  EXPECT_EQ(ui::gui_at_point(10, 10), 0);
  guis[0].on = 0;
  EXPECT_EQ(ui::gui_at_point(10, 10), 1);
  EXPECT_EQ(ui::gui_at_point(51, 10), -1);
}

// ---------------------------------------------------------------- mouse routing

// GUI 0 at (100, 50): button 0 at (10, 10) 30 x 10 (pictures 1, 2 over, 3
// pushed), slider 0 at (10, 30) 104 x 10 with min 0 and max 10.
struct RouteStep {
  const char* what;
  // Taking off the GUI's corner gives the point within it: (115, 65) is (15, 15), on the button,
  // and (105, 55) is (5, 5), on the GUI but on no control.
  int x, y;      // mouse position in screen pixels
  char action;   // 'm' move (poll), 'd' press, 'u' release
  // 0 is the button, 1 the slider and -1 none. `kMouseCaptured` means that a pressed slider holds
  // the mouse wherever it goes.
  int over;      // mouse_over_control after it
  int picture;   // the button's current picture after it
  int activated; // the button's activation counter
  int slider;    // the slider's value
};

struct RouteCase {
  const char* name;
  // Runs after the common layout is in place and before the first step, so it can override single
  // fields.
  std::function<void()> setup;
  std::vector<RouteStep> steps;
};

TEST_F(GuiFixture, MouseRoutingFollowsTheTable) {
  // The activation counter rises on a release over the button, not on the press. In the slider
  // case x 162 is 52 pixels into a slider 104 wide, its middle, hence 5. The drag to (300, 150) is
  // outside the GUI and still moves the captured slider to 10. The release gives the capture up
  // but leaves the slider as the control under the mouse until the next poll.
  const RouteCase cases[] = {
      {"over, press, release inside",
       [] {},
       {{"move over", 115, 65, 'm', 0, 2, 0, 0},
        {"press", 115, 65, 'd', 0, 3, 0, 0},
        {"release", 115, 65, 'u', 0, 2, 1, 0},
        {"leave", 105, 55, 'm', -1, 1, 1, 0}}},
      {"release outside the button",
       [] {},
       {{"move over", 115, 65, 'm', 0, 2, 0, 0},
        {"press", 115, 65, 'd', 0, 3, 0, 0},
        {"move off", 105, 55, 'm', -1, 1, 0, 0},
        {"release", 105, 55, 'u', -1, 1, 0, 0}}},
      {"disabled button",
       [] { data::gui_buttons[0].flags = 4; },
       {{"move over", 115, 65, 'm', -1, 1, 0, 0}, {"press", 115, 65, 'd', -1, 1, 0, 0}, {"release", 115, 65, 'u', -1, 1, 0, 0}}},
      {"interface disabled",
       [] {
         script::play_state.disabled_user_interface = 1;
         // Setting the counter is followed by this call, which brings the state that the GUI code
         // works with into line.
         ui::update_gui_disabled_state();
       },
       {{"move over", 115, 65, 'm', -1, 1, 0, 0}, {"press", 115, 65, 'd', -1, 1, 0, 0}}},
      {"slider captured and dragged past its end",
       [] {},
       {{"move to the middle", 100 + 10 + 52, 85, 'm', 1, 1, 0, 0},
        {"press", 100 + 10 + 52, 85, 'd', ui::kMouseCaptured, 1, 0, 5},
        {"drag past the end", 300, 150, 'm', ui::kMouseCaptured, 1, 0, 10},
        {"release", 300, 150, 'u', 1, 1, 0, 10},
        {"moved off after the release", 300, 150, 'm', -1, 1, 0, 10}}},
  };
  for (const RouteCase& rc : cases) {
    SCOPED_TRACE(rc.name);
    // Clears the control list too; otherwise `add` would append to the controls of the case before
    // and the numbers in the table would be off.
    reset_guis();
    data::GUIMain& g = guis[0];
    g.x = 100, g.y = 50, g.width = 150, g.height = 60, g.on = 1;
    data::GUIButton& b = data::gui_buttons[0];
    b = data::GUIButton();
    place(b, 10, 10, 30, 10);
    b.picture = b.current_picture = 1;
    b.mouse_over_picture = 2;
    b.pushed_picture = 3;
    // Added first, so the button is control 0 and the slider below is control 1, as the table
    // expects.
    add(0, data::kGuiButton, 0);
    data::GUISlider& s = data::gui_sliders[0];
    s = data::GUISlider();
    place(s, 10, 30, 104, 10);
    add(0, data::kGuiSlider, 0);
    script::play_state.disabled_user_interface = 0;
    rc.setup();
    for (const RouteStep& st : rc.steps) {
      SCOPED_TRACE(st.what);
      ui::mouse_x = st.x;
      ui::mouse_y = st.y;
      // A step carries out one action. Press and release do not poll first here, so each relies on
      // the move step before it to have found the control under the mouse.
      if (st.action == 'm') ui::poll_gui(0);
      if (st.action == 'd') ui::gui_mouse_down(0);
      if (st.action == 'u') ui::gui_mouse_up(0);
      EXPECT_EQ(g.mouse_over_control, st.over);
      EXPECT_EQ(b.current_picture, st.picture);
      EXPECT_EQ(b.activated, st.activated);
      EXPECT_EQ(s.value, st.slider);
    }
    script::play_state.disabled_user_interface = 0;
  }
}

TEST_F(GuiFixture, ClosingThePopupArmsItAgainAndLetsTheGameGoOn) {
  data::game_definition.gui_count = 2;
  for (int g = 0; g < 2; g++) {
    guis[g].popup_style = data::kPopupMouseY;
    guis[g].popup_y = 10;
    guis[g].width = 320, guis[g].height = 20;
    guis[g].on = 1;
  }
  ui::pause_level = 1;  // the popup paused the game
  // The open popup is put together by hand: GUI 0 is the popup, the game is paused once, and the
  // mouse rests on it. Closing has to undo all three.
  ui::set_popup_gui(0);
  ui::gui_under_mouse = 0;
  ui::mouse_y = 15;
  // GUI 1 is a popup of the same style and is on, but it is not the open one, so nothing may
  // change.
  ui::close_popup_gui(1);
  EXPECT_EQ(ui::popup_gui(), 0) << "only the open popup closes";
  EXPECT_EQ(ui::pause_level, 1);
  EXPECT_TRUE(ui::gui_mouse_over(0));
  ui::close_popup_gui(0);
  EXPECT_EQ(ui::popup_gui(), -1);
  EXPECT_EQ(guis[0].on, 0) << "armed again";
  EXPECT_EQ(ui::pause_level, 0);
  EXPECT_EQ(ui::gui_under_mouse, -1);
  EXPECT_EQ(data::guis_changed, 1);
  EXPECT_FALSE(ui::gui_mouse_over(0)) << "a GUI that is not on is not under the mouse";
  ui::pause_level = 0;
}

// ---------------------------------------------------------------- controls

TEST_F(GuiFixture, TextBoxesTakeKeysWhileTheTextFits) {
  data::GUITextBox& t = data::gui_text_boxes[0];
  place(t, 0, 0, 50, 12);
  // 50 - 5 - 6 = 39 pixels: nine glyphs of 4 fit, the tenth does not.
  for (int i = 0; i < 12; i++) ui::text_box_key_press(t, 'a' + i);
  EXPECT_STREQ(t.text, "abcdefghi");
  ui::text_box_key_press(t, 8);
  EXPECT_STREQ(t.text, "abcdefgh");
  ui::text_box_key_press(t, 200);
  EXPECT_STREQ(t.text, "abcdefgh") << "keys of 128 and above do nothing";
  ui::text_box_key_press(t, 13);
  EXPECT_EQ(t.activated, 1);
  std::strcpy(t.text, "");
  // Backspace on an empty text must leave it alone and not write in front of the buffer.
  ui::text_box_key_press(t, 8);
  EXPECT_STREQ(t.text, "");
}

TEST_F(GuiFixture, ListBoxesSelectScrollAndLoseItems) {
  guis[0].width = 80, guis[0].height = 50;
  data::GUIListBox& l = data::gui_list_boxes[0];
  place(l, 0, 0, 60, 30);  // 3 rows of 8
  add(0, data::kGuiListBox, 0);
  // Adding returns the index of the new item.
  for (int i = 0; i < 5; i++) EXPECT_EQ(ui::list_box_add_item(l, ("item" + std::to_string(i)).c_str()), i);
  // Drawing works out how many rows fit, and the clicks below need that number. Without this call
  // they would act on a list that has not been measured.
  drawn();
  ASSERT_EQ(l.rows_shown, 3);
  // The press takes no position of its own; it uses the one left by the move, so the two calls
  // must stay in this order.
  auto click = [&](int x, int y) {
    ui::control_mouse_move(guis[0], 0, x, y);
    ui::control_mouse_down(guis[0], 0);
  };
  click(5, 9);
  EXPECT_EQ(l.selected, 1);
  EXPECT_EQ(l.activated, 1);
  // Five items with three rows shown leave 2 as the last possible top item, so the third click
  // must not scroll further.
  click(57, 25);  // the lower arrow
  click(57, 25);
  click(57, 25);  // the last page: nothing more
  EXPECT_EQ(l.top_item, 2);
  click(57, 2);
  EXPECT_EQ(l.top_item, 1);
  l.selected = 4;
  ui::list_box_remove_item(l, 4);
  EXPECT_EQ(l.selected, -1) << "the selected last item went";
  l.selected = 3;
  // The selection moves down with its item: number 3 becomes 2 when an item in front of it goes.
  ui::list_box_remove_item(l, 0);
  EXPECT_EQ(l.selected, 2);
  EXPECT_EQ(l.items[0], "item1");
  // There are three items left, so index 7 names none and the call must be ignored.
  ui::list_box_remove_item(l, 7);
  EXPECT_EQ(l.item_count, 3);
  for (int i = 3; i < data::kMaxListBoxItems; i++) ui::list_box_add_item(l, "x");
  EXPECT_EQ(ui::list_box_add_item(l, "one too many"), -1);
  // Counts and rows from files are not trusted.
  l.row_height = 0;
  l.top_item = -5;
  // A row height of 0 would be a division by zero, and a top item of -5 would read in front of the
  // list. There is nothing to compare: the click and the drawing just have to come back.
  click(5, 9);
  drawn();
}

TEST_F(GuiFixture, ActivationsRunTheirActions) {
  guis[0].control_count = 0;
  data::GUIButton& none = data::gui_buttons[0];
  none.left_click_action = 0;
  add(0, data::kGuiButton, 0);
  add(0, data::kGuiLabel, 0);
  ui::process_gui_click(0, 0);  // nothing happens
  // A label has no click action, and control 9 does not exist in a GUI with two controls. Both end
  // in the same fatal message.
  EXPECT_EQ(testkit::fatal_message_of([] { ui::process_gui_click(0, 1); }),
            "unknown GUI object triggered process_interface");
  EXPECT_EQ(testkit::fatal_message_of([] { ui::process_gui_click(0, 9); }),
            "unknown GUI object triggered process_interface");
  data::game_definition.cursor_count = 3;
  none.left_click_action = 1;
  // Action 1 passes its data on as a cursor mode. With three cursors -1 is out of range, so the
  // message proves that the action was reached and its data handed over.
  none.left_click_data = -1;
  EXPECT_EQ(testkit::fatal_message_of([] { ui::process_gui_click(0, 0); }), "!SetCursorMode: invalid cursor mode specified");
}

TEST_F(GuiFixture, ButtonAnimationsStepThroughTheLoopAndKeepTheLastPicture) {
  data::View v{};
  v.loop_count = 1;
  v.frame_counts[0] = 3;
  // Sprites 20, 21 and 22 with delays 0, 1 and 2, so that each frame stays for a different time.
  for (int f = 0; f < 3; f++) {
    v.frames[0][f].sprite = 20 + f;
    v.frames[0][f].delay = static_cast<int16_t>(f);
  }
  data::views.push_back(v);
  data::GUIButton& b = data::gui_buttons[4];
  // Button 4 plays view 0, loop 0. The -1 is the frame: the animation starts in front of frame 0,
  // so the first step shows it.
  ui::animating_gui_buttons[0] = ui::AnimatingGUIButton{4, 0, 0, 0, 0, -1, 0, 0, 0};
  ui::animating_gui_button_count = 1;
  std::vector<int> pictures;
  int frames = 0;
  // Each frame lasts its delay plus one call: one for sprite 20, two for 21 and three for 22. The
  // seventh call reports the end and leaves the picture at 22. The bound of 20 keeps an animation
  // that does not end from hanging the test.
  while (frames < 20 && !ui::advance_button_animation(0)) {
    pictures.push_back(b.picture);
    frames++;
  }
  // Frame 0 at once, frame 1 one frame later, frame 2 after its delay of 1.
  EXPECT_EQ(pictures, (std::vector<int>{20, 21, 21, 22, 22, 22}));
  EXPECT_EQ(b.picture, 22);
  ui::remove_button_animation(0);
  EXPECT_EQ(ui::animating_button_count(), 0);
  // Rows from saved games: a view or loop that is not there ends at once.
  ui::animating_gui_buttons[0] = ui::AnimatingGUIButton{4, 0, 0, 5, 0, 0, 0, 1, 0};
  ui::animating_gui_buttons[1] = ui::AnimatingGUIButton{4, 0, 0, 0, 3, 0, 0, 1, 0};
  ui::animating_gui_buttons[2] = ui::AnimatingGUIButton{300, 0, 1, 0, 0, 0, 0, 1, 0};
  ui::animating_gui_button_count = 3;
  for (int i = 0; i < 3; i++) EXPECT_TRUE(ui::advance_button_animation(i)) << i;
  // Takes out the rows for GUI 0, object 0, which are the first two. The third belongs to object 1
  // and stays.
  ui::stop_button_animations_for(0, 0);
  EXPECT_EQ(ui::animating_button_count(), 1);
}

TEST_P(GuiAtMultiplier, InventoryCellsUnderTheMouseAreCheckedAgainstTheList) {
  script::PlayState& ps = script::play_state;
  ps.inv_item_width = 40, ps.inv_item_height = 22;
  ps.inv_columns = 2, ps.inv_items_per_window = 4, ps.inv_top_item = 1;
  ps.inventory_list_count = 4;
  for (int i = 0; i < 4; i++) ps.inventory_list[i] = static_cast<int16_t>(10 + i);
  struct Case {
    int x, y, item;
  };
  // Cells of 40 x 22 game pixels; clicks in game pixels of the window.
  const Case cases[] = {{0, 0, 11}, {45, 0, 12}, {0, 25, 13}, {45, 25, -1}, {85, 0, -1}, {-3, 0, -1}, {39, 21, 11}};
  for (const Case& k : cases) {
    ui::inventory_click_x = k.x * xm, ui::inventory_click_y = k.y * ym;
    EXPECT_EQ(ui::inventory_slot_at_click(), k.item) << k.x << "," << k.y;
  }
  // Cell sizes and counts a script wrote are clamped where they are used.
  ps.inv_item_width = 0;
  ps.inventory_list_count = 100000;
  // Not multiplied this time: the cell is one pixel wide on the screen at both multipliers, so x 1
  // is column 1 and entry 2, item 12.
  ui::inventory_click_x = 1, ui::inventory_click_y = 0;
  EXPECT_EQ(ui::inventory_slot_at_click(), 12) << "one-pixel cells";
}

TEST_P(GuiAtMultiplier, AnInventoryWindowTakesPointsInGameUnits) {
  script::PlayState& ps = script::play_state;
  ps.inv_item_width = 40, ps.inv_item_height = 22;
  ps.inv_columns = 2, ps.inv_items_per_window = 4, ps.inv_top_item = 0;
  ps.inventory_list_count = 4;
  for (int i = 0; i < 4; i++) ps.inventory_list[i] = static_cast<int16_t>(20 + i);
  // GUI 0 at game (100, 50); its inventory window at (10, 5) in it.
  guis[0].x = 100 * xm, guis[0].y = 50 * ym, guis[0].width = 120 * xm, guis[0].height = 60 * ym;
  guis[0].on = 1;
  data::GUIInv& inv = data::gui_inv_windows[0];
  // The window's corner is at (110, 55) in game units. (151, 56) is 41 pixels in and so in the
  // second column; (189, 98) is the last pixel of the fourth cell; x 105 and 195 are on the GUI
  // but beside the window.
  place(inv, 10 * xm, 5 * ym, 80 * xm, 44 * ym);
  add(0, data::kGuiInventory, 0);
  struct Case {
    int x, y, item;
  } cases[] = {{111, 56, 20}, {151, 56, 21}, {111, 78, 22}, {189, 98, 23}, {105, 56, -1}, {195, 56, -1}};
  for (const Case& k : cases) EXPECT_EQ(ui::inventory_item_in_gui_at(0, k.x, k.y), k.item) << k.x << "," << k.y;
}

INSTANTIATE_TEST_SUITE_P(Multipliers, GuiAtMultiplier, ::testing::Values(1, 2));

// The lowest-numbered control under the point answers for the GUI: an
// inventory window under a button with a lower number shows no item there.
TEST_F(GuiFixture, GetInvAtTakesTheLowestNumberedControlOfAnyType) {
  script::PlayState& ps = script::play_state;
  ps.inv_item_width = 40, ps.inv_item_height = 22;
  ps.inv_columns = 2, ps.inv_items_per_window = 4, ps.inv_top_item = 0;
  ps.inventory_list_count = 4;
  for (int i = 0; i < 4; i++) ps.inventory_list[i] = static_cast<int16_t>(10 + i);
  guis[0].x = 20, guis[0].y = 10, guis[0].width = 200, guis[0].height = 100;
  guis[0].on = 1;
  // The search for the GUI under a point goes by the stored draw order, which must be current.
  ui::update_gui_zorder();
  struct Case {
    const char* order;
    int x, y, item;
  };
  const Case cases[] = {
      {"button first", 25, 15, -1},      // on the button, over the first cell
      {"button first", 65, 15, 11},      // beside the button: the second cell
      {"button first", 25, 37, 12},      // below it
      {"window first", 25, 15, 10},      // the window is control 0 now
  };
  for (const Case& k : cases) {
    reset_controls();
    // `reset_controls` clears the control objects but not the GUI's list of them, so the list is
    // emptied separately before the order is built anew.
    guis[0].control_count = 0;
    if (std::strcmp(k.order, "button first") == 0) add(0, data::kGuiButton, 0);
    add(0, data::kGuiInventory, 0);
    if (std::strcmp(k.order, "window first") == 0) add(0, data::kGuiButton, 0);
    // The button covers most of the first cell: (25, 15) is (5, 5) in the GUI and hits both
    // controls, while (25, 37) is (5, 27), below the button and in the second row.
    place(data::gui_buttons[0], 0, 0, 30, 20);
    place(data::gui_inv_windows[0], 0, 0, 80, 44);
    EXPECT_EQ(ui::GetInvAt(k.x, k.y), k.item) << k.order << " " << k.x << "," << k.y;
  }
}

TEST_F(GuiFixture, LabelTokensAreBounded) {
  script::play_state.score = 3;
  script::play_state.total_score = 9;
  std::strcpy(data::game_definition.game_name, "Quest");
  struct Case {
    const char* text;
    const char* want;
  };
  // A name that is not known is copied as typed, and its closing @ may open the next token, so
  // \"@a@score@\" still finds the score. A lone @ stays. Brackets pass through unchanged, as
  // breaking lines is left to the drawing.
  const Case cases[] = {{"@ScoreText@!", "3 of 9!"},
                        {"[@gamename@]", "[Quest]"},
                        {"@a@score@", "@a3"},
                        {"50@", "50@"},
                        {"@verylongtokenthatgoesonandon@", "@verylongtokenthatgoesonandon@"}};
  char out[200];
  for (const Case& k : cases) {
    ui::expand_label_tokens(k.text, out, sizeof out);
    EXPECT_STREQ(out, k.want) << k.text;
  }
  std::string many;
  // Each token grows to \"3 of 9\", so 60 of them would need 360 characters. The result has to
  // stop at 199 and leave the last byte of the buffer for the terminator.
  for (int i = 0; i < 60; i++) many += "@scoretext@";
  ui::expand_label_tokens(many.c_str(), out, sizeof out);
  EXPECT_EQ(std::strlen(out), 199u);
}

}  // namespace
