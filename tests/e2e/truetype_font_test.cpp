// A game whose font 0 is a TrueType font, in whole runs of the engine at 320
// x 200 and at 640 x 400. The first "repeatedly_execute" puts text in font 0
// on the screen, the third saves a screenshot and quits. The text's pixels
// are compared with FreeType's own rendering of the same file, placed as text
// lines are placed: the pen starts at the line's left edge, the baseline lies
// the face's ascender below the line's top, each glyph's bitmap sits at its
// bearings and the pen moves on by its advance.
// - A text overlay is drawn in one colour; with anti-aliasing asked for (game
//   option 25) it stays one colour, since its background is transparent.
// - RawPrint on the room's background with anti-aliasing asked for blends
//   each pixel's grey coverage over the room.
// - A Display box in the TrueType font: the default frame round one line,
//   the line drawn one pixel higher than a bitmap font's line in its box,
//   on top of the pixel every TrueType line sits higher.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/screenshot.h"
#include "gfx/draw.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

using e2e::Picture;

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kWidth = 320, kHeight = 200;  // game pixels
constexpr uint32_t kRoom = 0x202040;
// The colour of 16-bit 5:6:5 colour number 0x07E0 (the overlay's), and of
// RawSetColorRGB(0, 255, 0).
constexpr uint32_t kInk = 0x00FF00;
constexpr int kFontSize = 14;  // the font flags' pixel size
// The overlay, in game pixels.
constexpr int kOverlayX = 20, kOverlayY = 80, kOverlayW = 280;
const char* const kText = "Hey, TrueType jumps 42!";

// The global script: the first frame runs `first_frame` (the string "text"
// is kText); the third saves shot.bmp and quits.
std::string shot_after(const std::string& first_frame) {
  return ".data\n"
         "frames: .int 0\n"
         ".strings\n"
         "text: .asciz \"Hey, TrueType jumps 42!\"\n"
         "shot: .asciz \"shot.bmp\"\n"
         ".code\n"
         ".func repeatedly_execute$0\n"
         "sourceline 1\n"
         "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
         "$mov bx, 1\n$$cmp ax, bx\njz not1\n" +
         first_frame +
         "ret\n"
         "not1:\n"
         "$mov mar, @data frames\n$memread ax\n"
         "$mov bx, 3\n$$cmp ax, bx\njz not3\n"
         "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
         "$mov bx, 0\nfarcall QuitGame, bx\n"
         "not3:\n"
         "ret\n";
}

const std::string kOverlayScript = shot_after(
    // CreateTextOverlay(20, 80, 280, 0, 0x07E0, text)
    "$mov ax, @str text\n$farpush ax\n$mov ax, 2016\n$farpush ax\n$mov ax, 0\n$farpush ax\n"
    "$mov ax, 280\n$farpush ax\n$mov ax, 80\n$farpush ax\n$mov ax, 20\n$farpush ax\n"
    "setfuncargs 6\n$mov ax, @import CreateTextOverlay\n$farcall ax\nfarsubsp 6\n");

std::vector<uint8_t> font_file() {
  const std::string bytes = e2e::read_file(kDejaVu);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// RawSetColorRGB(0, 255, 0), RawPrint(20, 80, text).
const std::string kRawPrintScript = shot_after(
    "$mov ax, 0\n$farpush ax\n$mov ax, 255\n$farpush ax\n$mov ax, 0\n$farpush ax\n"
    "setfuncargs 3\n$mov ax, @import RawSetColorRGB\n$farcall ax\nfarsubsp 3\n"
    "$mov ax, @str text\n$farpush ax\n$mov ax, 80\n$farpush ax\n$mov ax, 20\n$farpush ax\n"
    "setfuncargs 3\n$mov ax, @import RawPrint\n$farcall ax\nfarsubsp 3\n");

void write_game(const testkit::TempDir& d, const std::string& script, int multiplier, bool antialias) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.header.options[data::kOptionAntialiasFonts] = antialias ? 1 : 0;
  game.font_flags = {kFontSize};
  game.global_script = testkit::assemble_scom(script);
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 300, 195);
  game.sprite_flags.assign(2, 0);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{4, 1, 1, {0, 0, 0, 0}},
                   testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, 0x808080)}};
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = e2e::solid_pixels(kWidth, kHeight, kRoom);

  const std::string res = multiplier == 2 ? "[misc]\nscreenres=1\n" : "";
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes(res + "[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(room));
  archive.add("qavfnt0.ttf", font_file());
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

// FreeType's face at `size` pixels, for measuring and painting.
class Face {
 public:
  explicit Face(int size) {
    if (FT_Init_FreeType(&lib_) != 0) return;
    if (FT_New_Face(lib_, kDejaVu, 0, &face_) != 0) face_ = nullptr;
    if (face_ && FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) != 0) {
      FT_Done_Face(face_);
      face_ = nullptr;
    }
  }
  ~Face() {
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  bool ok() const { return face_ != nullptr; }
  int ascender() const { return static_cast<int>(face_->size->metrics.ascender >> 6); }
  // The sum of the advances.
  int width(const std::string& text) {
    int w = 0;
    for (unsigned char c : text)
      if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) == 0) w += static_cast<int>(face_->glyph->advance.x >> 6);
    return w;
  }
  // Each pixel a rendering of `text` in `mode` covers, with its coverage
  // (255 for every pixel of a one-colour rendering), the line's top-left
  // corner at (x, y).
  template <typename Plot>
  void paint(const std::string& text, int x, int y, FT_Render_Mode mode, Plot plot) {
    const int baseline = y + ascender();
    for (unsigned char c : text) {
      if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0) continue;
      FT_GlyphSlot g = face_->glyph;
      if (FT_Render_Glyph(g, mode) == 0) {
        const FT_Bitmap& b = g->bitmap;
        for (unsigned r = 0; r < b.rows; r++) {
          const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
          for (unsigned col = 0; col < b.width; col++) {
            const bool mono = mode == FT_RENDER_MODE_MONO;
            const int coverage = mono ? (row[col >> 3] & (0x80 >> (col & 7)) ? 255 : 0) : row[col];
            const int px = x + g->bitmap_left + static_cast<int>(col);
            if (coverage) plot(px, baseline - g->bitmap_top + static_cast<int>(r), coverage);
          }
        }
      }
      x += static_cast<int>(g->advance.x >> 6);
    }
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

struct Case {
  int multiplier;
  bool antialias;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << "x" << c.multiplier << (c.antialias ? ", anti-aliasing asked for" : "");
}

// Runs the game and reads its screenshot.
std::optional<Picture> run_and_shoot(const testkit::TempDir& d, int multiplier, const std::string& env = "") {
  EXPECT_EQ(e2e::run_engine_in(d.path(), env + "QAV_TEST_FRAMES=400"), 91) << e2e::read_file(d.file("engine.out"));
  std::optional<Picture> shot = e2e::load_screenshot(d.file("shot.bmp"));
  EXPECT_TRUE(shot.has_value()) << e2e::read_file(d.file("engine.out"));
  if (shot && (shot->w != kWidth * multiplier || shot->h != kHeight * multiplier)) {
    ADD_FAILURE() << "the screenshot is " << shot->w << "x" << shot->h;
    return std::nullopt;
  }
  return shot;
}

class TrueTypeFontE2E : public ::testing::TestWithParam<Case> {};

TEST_P(TrueTypeFontE2E, ATextOverlayInATrueTypeFontShowsFreeTypesGlyphsWhereTheLineRulesPutThem) {
  const Case c = GetParam();
  const int m = c.multiplier;
  // The font is loaded at the flags' size, doubled on a doubled screen for a
  // game whose fonts are not drawn at their design size.
  const int size = kFontSize * m;
  Face face(size);
  ASSERT_TRUE(face.ok()) << "fonts-dejavu-core is needed: " << kDejaVu;
  testkit::TempDir d;
  write_game(d, kOverlayScript, m, c.antialias);
  const std::optional<Picture> shot = run_and_shoot(d, m);
  ASSERT_TRUE(shot.has_value());
  // The overlay: one line, as tall as the font's pixel size, on a box 3
  // game pixels deeper above and below; placed so that its text ends at the
  // y given, over the whole width given.
  const int box_x = kOverlayX * m, box_w = kOverlayW * m, box_h = size + 6 * m;
  const int box_y = std::max(kOverlayY * m - size, 5);
  // The line centred on the box, 3 game pixels down; a TrueType line is
  // drawn one pixel higher than a bitmap font's.
  const int text_w = face.width(kText);
  ASSERT_LT(text_w, box_w - 6) << "the text is one line";
  const int line_x = box_x + box_w / 2 - text_w / 2, line_y = box_y + 3 * m - 1;

  Picture expected{shot->w, shot->h, std::vector<uint32_t>(shot->px.size(), kRoom)};
  int ink = 0;
  face.paint(kText, line_x, line_y, FT_RENDER_MODE_MONO, [&](int x, int y, int) {
    if (x < box_x || x >= box_x + box_w || y < box_y || y >= box_y + box_h) return;
    expected.at(x, y) = kInk;
    ink++;
  });
  ASSERT_GT(ink, 100);

  // Everything from the screen's left to its right edge, from well above the
  // box to well below it.
  int differing = 0;
  std::ostringstream first;
  for (int y = box_y - 10 * m; y < box_y + box_h + 10 * m; y++)
    for (int x = 0; x < shot->w; x++)
      if (shot->at(x, y) != expected.at(x, y) && differing++ == 0)
        first << "(" << x << ", " << y << "): expected " << std::hex << expected.at(x, y) << ", got "
              << shot->at(x, y);
  EXPECT_EQ(differing, 0) << "of " << ink << " ink pixels; the first at " << first.str();
}

INSTANTIATE_TEST_SUITE_P(Multipliers, TrueTypeFontE2E,
                         ::testing::Values(Case{1, false}, Case{2, false}, Case{1, true}, Case{2, true}),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return "x" + std::to_string(i.param.multiplier) +
                                  (i.param.antialias ? "AntialiasAsked" : "OneColour");
                         });

// Each channel of `ink` laid over `under` at coverage 0..255, as a plain
// mix: under + (ink - under) x coverage / 255.
uint32_t mix(uint32_t under, uint32_t ink, int coverage) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int u = static_cast<int>(under >> shift & 0xFF), i = static_cast<int>(ink >> shift & 0xFF);
    out |= static_cast<uint32_t>(u + (i - u) * coverage / 255) << shift;
  }
  return out;
}

// The largest difference of one channel.
int channel_distance(uint32_t a, uint32_t b) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8)
    d = std::max(d, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  return d;
}

class TrueTypeRawPrintE2E : public ::testing::TestWithParam<int> {};

TEST_P(TrueTypeRawPrintE2E, AntiAliasedTextBlendsFreeTypesGreyCoverageOverTheRoom) {
  const int m = GetParam();
  const int size = kFontSize * m;
  Face face(size);
  ASSERT_TRUE(face.ok()) << "fonts-dejavu-core is needed: " << kDejaVu;
  testkit::TempDir d;
  write_game(d, kRawPrintScript, m, true);
  const std::optional<Picture> shot = run_and_shoot(d, m);
  ASSERT_TRUE(shot.has_value());
  // The line's top at the point given, one pixel higher for a TrueType font.
  const int line_x = kOverlayX * m, line_y = kOverlayY * m - 1;
  std::vector<int> coverage(shot->px.size(), 0);
  int full = 0, partial = 0;
  face.paint(kText, line_x, line_y, FT_RENDER_MODE_NORMAL, [&](int x, int y, int c) {
    if (x < 0 || y < 0 || x >= shot->w || y >= shot->h) return;
    coverage[static_cast<size_t>(y * shot->w + x)] = c;
    (c == 255 ? full : partial)++;
  });
  ASSERT_GT(full, 50);
  ASSERT_GT(partial, 50);

  // Fully covered pixels are the ink itself, partly covered ones the mix
  // within the rounding of an 8-bit blender, all others the room.
  int differing = 0;
  std::ostringstream first;
  for (int y = line_y - 10 * m; y < line_y + 2 * size; y++)
    for (int x = 0; x < shot->w; x++) {
      const int c = coverage[static_cast<size_t>(y * shot->w + x)];
      const uint32_t want = c == 0 ? kRoom : c == 255 ? kInk : mix(kRoom, kInk, c);
      const int slack = c == 0 || c == 255 ? 0 : 2;
      if (channel_distance(shot->at(x, y), want) > slack && differing++ == 0)
        first << "(" << x << ", " << y << ") at coverage " << c << ": expected " << std::hex << want << ", got "
              << shot->at(x, y);
    }
  EXPECT_EQ(differing, 0) << "of " << full << " + " << partial << " covered pixels; the first at " << first.str();
}

INSTANTIATE_TEST_SUITE_P(Multipliers, TrueTypeRawPrintE2E, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "x" + std::to_string(i.param); });

// The second "repeatedly_execute" shows kText with Display; a key from the
// input timeline takes the box away, and the script saves the picture the
// box was shown on and quits.
const char* const kDisplayScript =
    ".data\n"
    "frames: .int 0\n"
    ".strings\n"
    "text: .asciz \"Hey, TrueType jumps 42!\"\n"
    "shot: .asciz \"shot.bmp\"\n"
    ".code\n"
    ".func repeatedly_execute$0\n"
    "sourceline 1\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 2\n$$cmp ax, bx\njz wait\n"
    "$mov bx, @str text\nfarcall Display, bx\n"
    "$mov bx, @str shot\nfarcall SaveScreenShot, bx\n"
    "$mov bx, 0\nfarcall QuitGame, bx\n"
    "wait:\n"
    "ret\n";

class TrueTypeDisplayE2E : public ::testing::TestWithParam<int> {};

TEST_P(TrueTypeDisplayE2E, ADisplayBoxFramesFreeTypesGlyphsTwoPixelsAboveItsTextOrigin) {
  const int m = GetParam();
  const int size = kFontSize * m;
  Face face(size);
  ASSERT_TRUE(face.ok()) << "fonts-dejavu-core is needed: " << kDejaVu;
  testkit::TempDir d;
  write_game(d, kDisplayScript, m, false);
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes("20 key 1 97\n"));
  const std::optional<Picture> shot = run_and_shoot(d, m, "QAV_TEST_INPUT=timeline.txt ");
  ASSERT_TRUE(shot.has_value());
  // One line as tall as the font's pixel size. The box shrinks to the line
  // plus 3 game pixels each side and 3 above and below, and is centred:
  // horizontally on the screen, vertically with its line's middle 3 pixels
  // below the screen's.
  const int sw = kWidth * m, sh = kHeight * m;
  const int text_w = face.width(kText);
  ASSERT_LT(text_w, sw * 3 / 4 - 6 * m) << "the text is one line";
  const int box_w = text_w + 6 * m, box_h = size + 6 * m;
  const int box_x = sw / 2 - box_w / 2, box_y = sh / 2 - size / 2 - 3;
  // The default frame: filled with colour 15 and edged with colour 16, the
  // text in colour 16 from the origin (3, 3), lifted one pixel for a TrueType
  // font and one more by the TrueType drawing itself.
  const uint32_t fill = gfx::standard_colours[15], ink = gfx::standard_colours[16];
  Picture expected{shot->w, shot->h, std::vector<uint32_t>(shot->px.size(), kRoom)};
  // The player, sprite 1 (4 x 4, grey), stands with its feet at (300, 195).
  for (int y = 191 * m; y < 195 * m; y++)
    for (int x = 298 * m; x < 302 * m; x++) expected.at(x, y) = 0x808080;
  for (int y = box_y; y < box_y + box_h; y++)
    for (int x = box_x; x < box_x + box_w; x++) {
      const bool edge = x == box_x || y == box_y || x == box_x + box_w - 1 || y == box_y + box_h - 1;
      expected.at(x, y) = edge ? ink : fill;
    }
  int painted = 0;
  face.paint(kText, box_x + 3, box_y + 3 - 2, FT_RENDER_MODE_MONO, [&](int x, int y, int) {
    if (x < box_x || x >= box_x + box_w || y < box_y || y >= box_y + box_h) return;
    expected.at(x, y) = ink;
    painted++;
  });
  ASSERT_GT(painted, 100);

  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < shot->h; y++)
    for (int x = 0; x < shot->w; x++)
      if (shot->at(x, y) != expected.at(x, y) && differing++ == 0)
        first << "(" << x << ", " << y << "): expected " << std::hex << expected.at(x, y) << ", got "
              << shot->at(x, y);
  EXPECT_EQ(differing, 0) << "of " << painted << " ink pixels; the first at " << first.str();
}

INSTANTIATE_TEST_SUITE_P(Multipliers, TrueTypeDisplayE2E, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "x" + std::to_string(i.param); });

}  // namespace
