/*
 * Saves bitmaps with SaveScreenShot and checks its return value, the file it leaves, and the
 * pixels and palette read back from that file. The function takes its picture from the global
 * back_buffer, which the fixture points at a small 32-bit bitmap. Each test first changes into the
 * fixture's temporary folder, so a bare file name lands where dir.file looks for it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "gfx/draw.h"
#include "gfx/raw_drawing.h"
#include "testkit/allegro_env.h"
#include "testkit/tempdir.h"

using namespace gfx;

namespace {

bool exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    back.reset(create_bitmap_ex(32, 20, 10));
    // The components reach at most 190 and 180, so none wraps and each pixel has its own colour.
    for (int y = 0; y < 10; y++)
      for (int x = 0; x < 20; x++) putpixel(back.get(), x, y, makecol32(x * 10, y * 20, 77));
    back_buffer = back.get();
  }
  // back_buffer only borrows the bitmap, so it is cleared before the fixture's members are
  // destroyed.
  void TearDown() override { back_buffer = nullptr; }
  testkit::TempDir dir;
  BitmapPtr back;
};

TEST_F(ScreenshotTest, SavesTheBackBufferAndAppendsBmpToANameWithoutADot) {
  testkit::ScopedChdir in(dir.path());
  ASSERT_EQ(SaveScreenShot("shot"), 1);
  ASSERT_TRUE(exists(dir.file("shot.bmp")));
  PALETTE pal;
  // load_bitmap converts to the current colour depth, so the 24-bit file arrives as 32-bit.
  set_color_depth(32);
  set_color_conversion(COLORCONV_TOTAL);
  BitmapPtr read(load_bitmap(dir.file("shot.bmp").c_str(), pal));
  set_color_depth(8);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->w, 20);
  ASSERT_EQ(read->h, 10);
  // Saved at 24 bits: compare the colours.
  for (int y = 0; y < 10; y++)
    for (int x = 0; x < 20; x++) {
      const int a = getpixel(read.get(), x, y), b = getpixel(back.get(), x, y);
      ASSERT_EQ(bitmap_color_depth(read.get()), 32);
      ASSERT_EQ(a & 0xFFFFFF, b & 0xFFFFFF) << x << "," << y;
    }
}

// An 8-bit game faded out shows a black palette; its screenshot still has
// the game's colours.
TEST_F(ScreenshotTest, AnEightBitShotCarriesTheGamePaletteNotTheOneOnScreen) {
  testkit::ScopedChdir in(dir.path());
  BitmapPtr eight(create_bitmap_ex(8, 16, 16));
  // Each index appears once: 37 sits at (5, 2).
  for (int i = 0; i < 256; i++) putpixel(eight.get(), i % 16, i / 16, i);
  back_buffer = eight.get();
  RGB* game = game_palette();
  // Components stay within 0 to 63; entry 100 is (36, 27, 25).
  for (int i = 0; i < PAL_SIZE; i++)
    game[i] = RGB{static_cast<unsigned char>(i % 64), static_cast<unsigned char>(63 - i % 64),
                  static_cast<unsigned char>(i / 4), 0};
  set_palette(black_palette);  // after FadeOut
  ASSERT_EQ(SaveScreenShot("faded.bmp"), 1);
  set_palette(default_palette);
  PALETTE pal;
  // Without conversion the bitmap keeps the file's depth, so raw indexes can be compared.
  set_color_conversion(COLORCONV_NONE);
  BitmapPtr read(load_bitmap(dir.file("faded.bmp").c_str(), pal));
  set_color_conversion(COLORCONV_TOTAL);
  ASSERT_TRUE(read);
  ASSERT_EQ(bitmap_color_depth(read.get()), 8);
  for (int i = 0; i < 256; i++) {
    ASSERT_EQ(getpixel(read.get(), i % 16, i / 16), i);
    // The file keeps 8 bits a component: the 6-bit value shifted up.
    EXPECT_EQ(pal[i].r, game[i].r) << i;
    EXPECT_EQ(pal[i].g, game[i].g) << i;
    EXPECT_EQ(pal[i].b, game[i].b) << i;
  }
}

TEST_F(ScreenshotTest, AnotherExtensionChoosesTheLibrarysFormat) {
  testkit::ScopedChdir in(dir.path());
  EXPECT_EQ(SaveScreenShot("shot.tga"), 1);
  EXPECT_TRUE(exists(dir.file("shot.tga")));
  EXPECT_FALSE(exists(dir.file("shot.tga.bmp")));
}

TEST_F(ScreenshotTest, NamesOutsideTheGameDirectoryAreRefused) {
  testkit::ScopedChdir in(dir.path());
  // Even sub/x.bmp is refused, though it would stay below the current folder.
  for (const char* name : {"../escape.bmp", "/tmp/abs.bmp", "sub/x.bmp", "C:x.bmp", "..\\up.bmp", ""})
    EXPECT_EQ(SaveScreenShot(name), 0) << name;
  EXPECT_FALSE(exists(dir.path() + "/../escape.bmp"));
  // An unknown extension saves nothing and reports it.
  EXPECT_EQ(SaveScreenShot("shot.xyz"), 0);
}

}  // namespace
