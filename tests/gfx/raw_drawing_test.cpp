// Raw drawing on the room background: every command against a painter of
// the test's own, pixel for pixel, at multipliers 1 and 2, with the frame's
// modified flag, the dirty screen and the draw target left alone; the saved
// copy and its restore; the checks of every command.
#include "gfx/raw_drawing.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/room_file.h"
#include "gfx/blenders.h"
#include "gfx/dirty.h"
#include "gfx/draw.h"
#include "gfx/fonts.h"
#include "gfx/render.h"
#include "render_test_host.h"
#include "script/play_state.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

using namespace gfx;

namespace {

// Both sizes divide evenly by each multiplier the suite runs with: 40 x 30 game units at 1, 20 x
// 15 at 2. A further multiplier has to divide both, or the game size that SetUp works out is cut
// short.
constexpr int kW = 40, kH = 30;  // the background in screen pixels
// The three channels differ from one another and from 0, so a blend that mixed up its channels
// would give a wrong pixel.
constexpr int kBackdrop = 0x102030;

// Sprites of the test: 1 a 3 x 2 picture with a mask pixel, 2 an 8-bit one.
class RawHost : public QuietRenderHost {
 public:
  // Looked up again on each call, so a test moves the drawing to another frame just by changing
  // bg_frame.
  BITMAP* room_background() override { return data::current_room.frames[script::play_state.bg_frame]; }
  BITMAP* sprite(int n) override {
    if (n == 1) return picture.get();
    if (n == 2) return eight_bit.get();
    // The script-error cases count on this: slots 7 and 9 are plausible numbers with no picture
    // behind them.
    return nullptr;
  }
  BitmapPtr picture, eight_bit;
};

// The painter's picture: one pixel value per screen pixel.
struct Model {
  // Row by row, kW values to a row, starting as the plain backdrop, so an untouched Model stands
  // for "nothing was drawn".
  std::vector<int> px;
  Model() : px(kW * kH, kBackdrop) {}
  // Clips like a bitmap does, so a painter may run over the edges. at() has no such check and
  // needs a position inside the picture.
  void set(int x, int y, int c) {
    if (x >= 0 && y >= 0 && x < kW && y < kH) px[y * kW + x] = c;
  }
  int at(int x, int y) const { return px[y * kW + x]; }
};

// Blends each channel on its own with the weight (opacity + 1) / 256, so 255 gives exactly the
// upper colour. At opacity 100, 0xFF over 0x10 is 16 + 239 * 101 / 256 = 110. A darker upper
// colour makes the product negative and the division rounds toward zero: 0 over 48 is 48 - 18 =
// 30.
int opacity_blend(int over, int under, int opacity) {
  int out = 0;
  for (int shift : {16, 8, 0}) {
    const int x = (over >> shift) & 0xFF, y = (under >> shift) & 0xFF;
    out |= (y + (x - y) * (opacity + 1) / 256) << shift;
  }
  return out;
}

// Owns the room's frames as raw bitmaps in the global current_room and lends its host to the
// renderer, so TearDown has to undo both. The parameter is the screen multiplier.
class RawDrawing : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    set_color_depth(32);
    reset_render_state_fields();
    mult = GetParam();
    set_screen_globals(kW, kH, kW / mult, kH / mult);
    data::game_definition.color_depth = 4;
    display_depth = 32;
    data::current_room.frame_count = 3;
    // Frames 0 and 1 differ by one in the blue channel, enough to tell them apart. Frame 2 is made
    // 8-bit below, for the case that refuses 256-colour backgrounds.
    for (int i = 0; i < 2; i++) {
      data::current_room.frames[i] = create_bitmap_ex(32, kW, kH);
      clear_to_color(data::current_room.frames[i], kBackdrop + i);
    }
    data::current_room.frames[2] = create_bitmap_ex(8, kW, kH);
    clear_to_color(data::current_room.frames[2], 7);
    host.picture.reset(create_bitmap_ex(32, 3, 2));
    // The mask pixel is number 4, which the loop below puts at (4 % 3, 4 / 3) = (1, 1). Drawing
    // must leave the background showing there.
    const int pic[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, bitmap_mask_color(host.picture.get()), 0xFFFFFF};
    for (int i = 0; i < 6; i++) putpixel(host.picture.get(), i % 3, i / 3, pic[i]);
    host.eight_bit.reset(create_bitmap_ex(8, 2, 2));
    clear_to_color(host.eight_bit.get(), 3);
    set_render_host(&host);
    script::play_state.bg_frame = 0;
    for (int& f : script::play_state.bg_frame_modified) f = 0;
    script::play_state.raw_colour = 0;
    pending_transparency = 0;
    dirty_init(kH);
    // The saved copy outlives a single test, and one test begins by restoring when there is no
    // copy.
    free_raw_drawing_copy();
    // A small bitmap that no command should draw on. It is the draw target when each command
    // starts, and must be the target again when the command returns.
    other_target = create_bitmap_ex(32, 4, 4);
    set_draw_target(other_target);
  }
  void TearDown() override {
    free_raw_drawing_copy();
    set_render_host(nullptr);
    set_draw_target(nullptr);
    destroy_bitmap(other_target);
    // By reference, so that the global slots themselves become null and no later test finds a
    // destroyed bitmap there. Slots that were never filled are passed over.
    for (BITMAP*& f : data::current_room.frames) {
      if (f) destroy_bitmap(f);
      f = nullptr;
    }
    // These globals outlive the fixture, so plain values are put back for whichever test runs next
    // in the same process.
    data::current_room.frame_count = 1;
    data::game_definition.color_depth = 1;
    display_depth = 0;
    set_screen_globals(320, 200, 320, 200);
    base::set_exit_handler(nullptr);
  }
  BITMAP* bg() { return data::current_room.frames[0]; }
  // Compares the background with the painter's picture, and checks what
  // every drawing command leaves behind.
  void expect_picture(const Model& m, const std::string& what, bool drew = true) {
    // Counts all the differing pixels but prints only the first three, so a command that goes
    // wrong everywhere does not flood the log.
    int differing = 0;
    for (int y = 0; y < kH; y++)
      for (int x = 0; x < kW; x++)
        if (getpixel(bg(), x, y) != m.at(x, y) && differing++ < 3)
          ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << getpixel(bg(), x, y)
                        << ", the painter has " << m.at(x, y);
    EXPECT_EQ(differing, 0) << what;
    EXPECT_EQ(script::play_state.bg_frame_modified[0], drew ? 1 : 0) << what;
    // Checked only after a drawing; with drew false the dirty state is left unexamined.
    if (drew) { EXPECT_EQ(dirty_rect_count, kWholeScreenDirty) << what; }
    EXPECT_EQ(draw_target, other_target) << what;
  }
  int mult = 1;
  RawHost host;
  BITMAP* other_target = nullptr;
};

// Shapes whose pixels do not depend on the library's stepping: whole game
// units of rectangles, straight and diagonal lines drawn thick.
TEST_P(RawDrawing, RectanglesLinesAndClearingMatchThePainter) {
  // The painters work in screen pixels while the commands take game units, so the painters
  // multiply by m. Both corners of a rectangle belong to it: (2, 1)-(5, 3) at multiplier 2 covers
  // x 4 to 11 and y 2 to 7.
  const int m = mult;
  struct Case {
    const char* name;
    std::function<void()> draw;
    std::function<void(Model&)> paint;
  };
  const int red = 0xC00000;
  const Case cases[] = {
      {"RawDrawRectangle(0, 0, 0, 0)", [] { RawDrawRectangle(0, 0, 0, 0); },
       [&](Model& p) {
         for (int y = 0; y < m; y++)
           for (int x = 0; x < m; x++) p.set(x, y, red);
       }},
      {"RawDrawRectangle(2, 1, 5, 3)", [] { RawDrawRectangle(2, 1, 5, 3); },
       [&](Model& p) {
         for (int y = 1 * m; y < 4 * m; y++)
           for (int x = 2 * m; x < 6 * m; x++) p.set(x, y, red);
       }},
      {"RawDrawRectangle off the edge", [] { RawDrawRectangle(-5, 10, 100, 11); },
       [&](Model& p) {
         for (int y = 10 * m; y < 12 * m; y++)
           for (int x = 0; x < kW; x++) p.set(x, y, red);
       }},
      {"RawDrawLine across", [] { RawDrawLine(1, 2, 9, 2); },
       [&](Model& p) {
         // The last game unit is filled to its full width: at multiplier 2 the line from 1 to 9
         // covers x 2 to 19, on rows 4 and 5.
         for (int x = 1 * m; x <= 9 * m + m - 1; x++)
           for (int j = 0; j < m; j++) p.set(x, 2 * m + j, red);
       }},
      {"RawDrawLine down", [] { RawDrawLine(3, 0, 3, 7); },
       [&](Model& p) {
         for (int y = 0; y <= 7 * m + m - 1; y++)
           for (int i = 0; i < m; i++) p.set(3 * m + i, y, red);
       }},
      {"RawDrawLine diagonal", [] { RawDrawLine(0, 0, 6, 6); },
       [&](Model& p) {
         // An m x m square stamped at each screen pixel of the diagonal. At multiplier 2 that is
         // 13 squares, with corners from (0, 0) to (12, 12).
         for (int k = 0; k <= 6 * m; k++)
           for (int i = 0; i < m; i++)
             for (int j = 0; j < m; j++) p.set(k + i, k + j, red);
       }},
      {"RawClearScreen(pixel value)", [] { RawClearScreen(kRawPixelBit | 0x00ABCD); },
       [&](Model& p) {
         // The marker bit is expected to stay in the stored pixel, so the comparison includes it.
         for (int& v : p.px) v = kRawPixelBit | 0x00ABCD;
       }},
      {"RawClearScreen(standard colour 4)", [] { RawClearScreen(4); },
       [&](Model& p) {
         // The table holds red in the high byte, then green, then blue; makecol32 turns that into
         // the bitmap's own channel order.
         const uint32_t c = standard_colours[4];
         for (int& v : p.px) v = makecol32((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
       }},
  };
  for (const Case& c : cases) {
    clear_to_color(bg(), kBackdrop);
    // Cleared along with the dirty rows before each case, so that the checks afterwards show what
    // this command did and not an earlier one.
    script::play_state.bg_frame_modified[0] = 0;
    dirty_init(kH);
    RawSetColorRGB(0xC0, 0, 0);
    c.draw();
    Model model;
    c.paint(model);
    expect_picture(model, c.name);
  }
}

// Filled circles and triangles: every pixel well inside is filled, every
// pixel well outside untouched.
TEST_P(RawDrawing, CirclesAndTrianglesFillTheirInsideOnly) {
  const int m = mult;
  RawSetColor(kRawPixelBit | 0x00FF00);
  EXPECT_EQ(script::play_state.raw_colour, kRawPixelBit | 0x00FF00);
  RawDrawCircle(8, 7, 4);
  int cx = 8 * m, cy = 7 * m, r = 4 * m;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      // Only pixels more than one screen pixel away from the edge are judged. At multiplier 2 the
      // radius is 8: distances below 7 must be filled, those above 9 untouched, and the ring
      // between is left to the library's rounding.
      const double d = std::hypot(x - cx, y - cy);
      if (d < r - 1) { EXPECT_EQ(getpixel(bg(), x, y), kRawPixelBit | 0x00FF00) << x << "," << y; }
      if (d > r + 1) { EXPECT_EQ(getpixel(bg(), x, y), kBackdrop) << x << "," << y; }
    }
  EXPECT_EQ(script::play_state.bg_frame_modified[0], 1);
  EXPECT_EQ(draw_target, other_target);

  clear_to_color(bg(), kBackdrop);
  RawDrawTriangle(0, 0, 16, 0, 0, 12);  // the corner below the line 12x + 16y = 192 (game units)
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      const double gx = static_cast<double>(x) / m, gy = static_cast<double>(y) / m;
      // The vector (12, 16) has length 20, so side / 20 is the distance from the slanted edge in
      // game units, negative inside. The limits of 20 below leave one unit unjudged on either
      // side: (0, 0) gives -192 and is inside, (8, 6) gives 0 and is skipped.
      const double side = 12 * gx + 16 * gy - 192;
      if (side < -20 && gx < 16 && gy < 12) { EXPECT_EQ(getpixel(bg(), x, y), kRawPixelBit | 0x00FF00) << x << "," << y; }
      if (side > 20) { EXPECT_EQ(getpixel(bg(), x, y), kBackdrop) << x << "," << y; }
    }
  // A negative radius draws nothing.
  clear_to_color(bg(), kBackdrop);
  // The frame's flag and the dirty state still stand from the shapes drawn above, which is why
  // expect_picture keeps its default drew here.
  RawDrawCircle(8, 7, -3);
  Model untouched;
  expect_picture(untouched, "negative radius");
}

TEST_P(RawDrawing, ImagesAtTheirTransparencyAndResized) {
  const int m = mult;
  const int mask = bitmap_mask_color(host.picture.get());
  auto paint_picture = [&](Model& p, int x0, int y0, int scale, int opacity) {
    for (int y = 0; y < 2 * scale; y++)
      for (int x = 0; x < 3 * scale; x++) {
        // Integer division picks the source pixel, so each one becomes a scale x scale block.
        const int c = getpixel(host.picture.get(), x / scale, y / scale);
        if (c == mask) continue;
        p.set(x0 + x, y0 + y, opacity == 255 ? c : opacity_blend(c, kBackdrop, opacity));
      }
  };
  struct Case {
    const char* name;
    std::function<void()> draw;
    int scale, opacity;  // opacity -1: nothing drawn
  };
  // The opacities follow (100 - transparency) * 2.5: 10 gives 225 and 60 gives 100. The ends are
  // special: 0 is a plain copy, written as 255, and 100 leaves no visible pixel.
  const Case cases[] = {
      {"RawDrawImage", [] { RawDrawImage(2, 3, 1); }, 1, 255},
      {"RawDrawImageTransparent 0", [] { RawDrawImageTransparent(2, 3, 1, 0); }, 1, 255},
      {"RawDrawImageTransparent 10", [] { RawDrawImageTransparent(2, 3, 1, 10); }, 1, 225},
      {"RawDrawImageTransparent 60", [] { RawDrawImageTransparent(2, 3, 1, 60); }, 1, 100},
      {"RawDrawImageTransparent 100", [] { RawDrawImageTransparent(2, 3, 1, 100); }, 1, -1},
      {"RawDrawImageResized 6 x 4", [] { RawDrawImageResized(2, 3, 1, 6, 4); }, 2, 255},
  };
  for (const Case& c : cases) {
    clear_to_color(bg(), kBackdrop);
    script::play_state.bg_frame_modified[0] = 0;
    c.draw();
    Model model;
    // Only the resized image grows with the multiplier, because its size is given in game units: 6
    // x 4 is scale 2 at multiplier 1 and scale 4, or 12 x 8 pixels, at 2. The other commands keep
    // the sprite's own 3 x 2 pixels and multiply just the position.
    if (c.opacity >= 0) paint_picture(model, 2 * m, 3 * m, c.scale * (c.scale == 2 ? m : 1), c.opacity);
    // An invisible image is drawn all the same: the frame counts as changed.
    expect_picture(model, c.name);
    EXPECT_EQ(pending_transparency, 0) << c.name;
  }
  // A size of 0 draws nothing.
  clear_to_color(bg(), kBackdrop);
  script::play_state.bg_frame_modified[0] = 0;
  RawDrawImageResized(2, 3, 1, 0, 4);
  expect_picture(Model(), "size 0", false);
}

TEST_P(RawDrawing, AnotherFrameOverTheBackgroundCopiedOrBlended) {
  BITMAP* other = data::current_room.frames[1];
  // A gradient that stays below 256 (39 * 6 = 234, 29 * 8 = 232) and gives each pixel its own
  // colour, so a shifted or mirrored copy cannot match.
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) putpixel(other, x, y, makecol32(x * 6, y * 8, 200));
  RawDrawFrameTransparent(1, 0);
  Model copied;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) copied.set(x, y, getpixel(other, x, y));
  expect_picture(copied, "transparency 0");

  // The copy above covered the whole background; the blend has to start from the plain backdrop
  // again, since the painter mixes with kBackdrop. Transparency 40 is opacity 60 * 2.5 = 150.
  clear_to_color(bg(), kBackdrop);
  RawDrawFrameTransparent(1, 40);
  Model blended;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) blended.set(x, y, opacity_blend(getpixel(other, x, y), kBackdrop, 150));
  expect_picture(blended, "transparency 40");
}

TEST_P(RawDrawing, TheSavedCopyComesBackPlainOrTinted) {
  RawRestoreScreen();  // nothing saved: nothing happens, and the game goes on
  expect_picture(Model(), "restore without a copy", false);
  RawSaveScreen();
  EXPECT_EQ(script::play_state.bg_frame_modified[0], 0);
  RawSetColorRGB(255, 255, 255);
  // Reaches past the right and bottom edges at both multipliers, so no backdrop pixel is left for
  // the restore to get right by accident.
  RawDrawRectangle(0, 0, 100, 100);
  RawRestoreScreen();
  expect_picture(Model(), "restored");

  // Tinted: what the tint step makes of the copy.
  BitmapPtr want(create_bitmap_ex(32, kW, kH));
  // The restore above leaves the copy in place, so it can serve again here. The expected picture
  // comes from the tint function itself: this checks that the command passes its values on, not
  // the tint's arithmetic.
  apply_image_tint(raw_saved_screen(), want.get(), 200, 0, 0, 50, 255);
  RawRestoreScreenTinted(200, 0, 0, 50);
  Model tinted;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) tinted.set(x, y, getpixel(want.get(), x, y));
  expect_picture(tinted, "tinted");
  EXPECT_NE(tinted.at(0, 0), kBackdrop);

  // Leaving the room frees the copy.
  free_raw_drawing_copy();
  EXPECT_EQ(raw_saved_screen(), nullptr);
}

// Drawing lands on the frame on show and flags that frame.
TEST_P(RawDrawing, TheCurrentFrameIsDrawnOnAndFlagged) {
  script::play_state.bg_frame = 1;
  RawClearScreen(kRawPixelBit | 5);
  EXPECT_EQ(getpixel(data::current_room.frames[1], 0, 0), kRawPixelBit | 5);
  EXPECT_EQ(getpixel(bg(), 0, 0), kBackdrop);
  EXPECT_EQ(script::play_state.bg_frame_modified[1], 1);
  EXPECT_EQ(script::play_state.bg_frame_modified[0], 0);
}

TEST_P(RawDrawing, TextIsDrawnOutlinedInTheRawColourOnTheBackground) {
  testkit::TempDir dir;
  const std::string font_file = dir.file("raw.wfn");
  testkit::write_file(font_file, testkit::build_wfn(testkit::patterned_wfn(3, 2)));
  fonts[2] = load_font_file(font_file.c_str());
  ASSERT_NE(fonts[2], nullptr);
  data::game_definition.font_outlines[2] = -1;  // no outline: the text alone
  script::play_state.normal_font = 2;
  // What the text must look like: the font's glyphs at the multiplied place
  // in the raw colour, over the background as it was.
  BitmapPtr want(create_bitmap_ex(32, kW, kH));
  // The text is drawn over a copy of the background, so the comparison also covers the pixels
  // between the letters.
  blit(bg(), want.get(), 0, 0, 0, 0, kW, kH);
  set_draw_target(want.get());
  text_colour = makecol32(1, 2, 3);
  draw_text(5 * mult, 6 * mult, fonts[2], "Hello");
  set_draw_target(other_target);
  // Both globals are set to values RawPrint must replace: the ink has to come from the raw colour,
  // and the text background has to be off afterwards.
  text_colour = 0;
  text_background_on = 1;
  RawSetColorRGB(1, 2, 3);
  RawPrint(5, 6, "Hello");
  free_font(fonts[2]);
  fonts[2] = nullptr;
  data::game_definition.font_outlines[2] = 0;
  int differing = 0, inked = 0;
  for (int y = 0; y < kH; y++)
    for (int x = 0; x < kW; x++) {
      differing += getpixel(bg(), x, y) != getpixel(want.get(), x, y);
      inked += getpixel(want.get(), x, y) == makecol32(1, 2, 3);
    }
  EXPECT_EQ(differing, 0);
  // Guards the comparison above, which two pictures without any text would also pass.
  EXPECT_GT(inked, 0);
  EXPECT_EQ(text_background_on, 0);
  EXPECT_EQ(script::play_state.bg_frame_modified[0], 1);
  EXPECT_EQ(draw_target, other_target);
}

TEST_P(RawDrawing, BadValuesFromScriptsAreScriptErrors) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // With a copy held, the tinted restore has something to work on, so its cases test the
  // parameters and not a missing copy.
  RawSaveScreen();
  // With three frames, 3 is the first invalid number, 2 is the 8-bit frame and 0 the one on show.
  // Transparency 100 is refused for a frame but allowed for an image, where 101 is the first bad
  // value. The huge coordinates matter because of the multiplier: 2000000000 doubled does not fit
  // a 32-bit int.
  const Case cases[] = {
      {[] { RawRestoreScreenTinted(256, 0, 0, 50); },
       "!RawRestoreScreenTinted: invalid parameter. R,G,B must be 0-255, opacity 1-100"},
      {[] { RawRestoreScreenTinted(0, 0, 0, 0); },
       "!RawRestoreScreenTinted: invalid parameter. R,G,B must be 0-255, opacity 1-100"},
      {[] { RawDrawFrameTransparent(3, 0); },
       "!RawDrawFrameTransparent: invalid parameter (transparency must be 0-99, frame a valid BG frame)"},
      {[] { RawDrawFrameTransparent(1, 100); },
       "!RawDrawFrameTransparent: invalid parameter (transparency must be 0-99, frame a valid BG frame)"},
      {[] { RawDrawFrameTransparent(2, 0); }, "!RawDrawFrameTransparent: 256-colour backgrounds not supported"},
      {[] { RawDrawFrameTransparent(0, 0); }, "!RawDrawFrameTransparent: cannot draw current background onto itself"},
      {[] { RawSetColorRGB(0, -1, 0); }, "!RawSetColorRGB: colour values must be 0-255"},
      {[] { RawDrawImage(0, 0, 15000); }, "!RawDrawImage: invalid sprite slot number specified"},
      {[] { RawDrawImage(0, 0, 7); }, "!RawDrawImage: invalid sprite slot number specified"},
      {[] { RawDrawImage(0, 0, -1); }, "!RawDrawImage: invalid sprite slot number specified"},
      {[] { RawDrawImageTransparent(0, 0, 1, 101); }, "!RawDrawImageTransparent: invalid transparency setting"},
      {[] { RawDrawImageResized(0, 0, 9, 4, 4); }, "!RawDrawImageResized: invalid sprite slot number specified"},
      {[] { RawDrawImageResized(0, 0, 2, 4, 4); },
       "!RawDrawImageResized: image colour depth mismatch: the background image must have the same colour depth as "
       "the sprite being drawn"},
      {[] { RawDrawImageResized(0, 0, 1, 9000, 4); }, "!RawDrawImageResized: the size is too large"},
      {[] { RawDrawCircle(10, 10, 2000000000); }, "!RawDrawCircle: coordinates out of range"},
      {[] { RawDrawLine(0, 0, 10001, 0); }, "!RawDrawLine: coordinates out of range"},
      {[] { RawDrawRectangle(-10001, 0, 0, 0); }, "!RawDrawRectangle: coordinates out of range"},
      {[] { RawDrawTriangle(0, 0, 0, 0, 0, 1 << 30); }, "!RawDrawTriangle: coordinates out of range"},
      {[] { RawPrint(1 << 29, 0, "x"); }, "!RawPrint: coordinates out of range"},
  };
  // The whole text is compared, so rewording a message means changing it here too.
  for (const Case& c : cases) EXPECT_EQ(testkit::fatal_message_of(c.call), c.message);
}

// Without a room on show nothing is drawn and nothing ends.
TEST_P(RawDrawing, NothingWithoutARoom) {
  BITMAP* kept = data::current_room.frames[0];
  QuietRenderHost none;
  set_render_host(&none);
  RawClearScreen(3);
  RawDrawRectangle(0, 0, 3, 3);
  // Put back before none goes out of scope, as the renderer holds only a pointer to its host.
  set_render_host(&host);
  EXPECT_EQ(getpixel(kept, 0, 0), kBackdrop);
}

INSTANTIATE_TEST_SUITE_P(Multipliers, RawDrawing, ::testing::Values(1, 2));

}  // namespace
