// Sprite preparation on load: resolution scaling, depth conversion, the
// 16-bit channel fix and alpha stripping.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sprite_test_env.h"

namespace {

using gfx::SpriteCache;
using testkit::SpriteFileSpec;

// Adds a shortcut to the shared sprite environment: each test sets depth, flags and multipliers
// first and opens its file afterwards, because sizes are worked out while the file is indexed and
// the pixels are converted on the first get.
class SpritePrepareTest : public SpriteTestEnv {
 protected:
  // A cache over a file holding `slots`.
  std::unique_ptr<SpriteCache> open(const std::vector<testkit::SpriteImage>& slots) {
    SpriteFileSpec spec;
    spec.slots = slots;
    std::string path = write(spec);
    auto cache = std::make_unique<SpriteCache>(gfx::kMaxSprites);
    // The ASSERT macros return without a value, so they cannot be used in a function with a
    // result; EXPECT records the failure instead.
    EXPECT_EQ(cache->open_file(path.c_str()), 0);
    return cache;
  }
};

TEST_F(SpritePrepareTest, ScaledSizes) {
  struct Case {
    bool hires;
    int multiplier, width, height, out_width, out_height;
  };
  // A high-resolution sprite is halved and then multiplied, in that order: at multiplier 3 a width
  // of 41 becomes 41 / 2 = 20, then 60, where multiplying first would give 61. A size of 1 stays 1
  // instead of dropping to 0. Other sprites are just multiplied, 41 by 2 giving 82.
  const Case cases[] = {
      {true, 1, 41, 21, 20, 10}, {true, 2, 41, 21, 41, 21}, {true, 1, 1, 1, 1, 1},
      {true, 3, 41, 21, 60, 30}, {false, 1, 41, 21, 41, 21}, {false, 2, 41, 21, 82, 42},
  };
  for (const auto& c : cases) {
    data::game_definition.sprite_flags[7] = c.hires ? gfx::SPRITE_HIRES : 0;
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = c.multiplier;
    int w = 0, h = 0;
    gfx::scaled_sprite_size(7, c.width, c.height, w, h);
    EXPECT_EQ(w, c.out_width) << c.hires << " x" << c.multiplier;
    EXPECT_EQ(h, c.out_height) << c.hires << " x" << c.multiplier;
  }
}

TEST_F(SpritePrepareTest, SpritesAreStretchedToTheResolutionAndChargedAtTheirNewSize) {
  gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 2;
  testkit::SpriteImage s = testkit::patterned_sprite(1, 3, 2, 5);
  s.pixels[0] = 0;  // the mask colour stays transparent
  auto cache = open({s});
  EXPECT_EQ(gfx::sprite_width[0], 6);  // indexed at the screen size already
  BITMAP* b = cache->get(0);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->w, 6);
  ASSERT_EQ(b->h, 4);
  for (int y = 0; y < 4; y++) {
    // Each stored pixel becomes a block of 2 by 2: the corner (5, 3) reads index 1 * 3 + 2 = 5,
    // the last of the six.
    for (int x = 0; x < 6; x++) EXPECT_EQ(getpixel(b, x, y), s.pixels[(y / 2) * 3 + x / 2]) << x << "," << y;
  }
  // The charge is 6 * 4 bytes at the new size, not the 6 bytes stored in the file.
  EXPECT_EQ(cache->sizes[0], 24);
  EXPECT_EQ(gfx::sprite_height[0], 4);
}

TEST_F(SpritePrepareTest, DepthConversions) {
  struct Case {
    const char* name;
    int display, game_bpp, sprite_bpp, result_depth;
  };
  // The 8-bit and 24-bit sprites keep their depth on a 32-bit display, while the 16-bit one is
  // converted. In the first case the charge is 12 * 2 = 24 bytes although the resulting bitmap is
  // 32 bits deep.
  const Case cases[] = {
      {"16-bit sprite on a 32-bit display", 32, 4, 2, 32},
      {"32-bit sprite on a 16-bit display", 16, 2, 4, 16},
      {"16-bit game on a 15-bit display", 15, 2, 2, 15},
      {"32-bit game on a 24-bit display", 24, 4, 4, 24},
      {"8-bit sprite in a 32-bit game", 32, 4, 1, 8},
      {"24-bit sprite in a 32-bit game", 32, 4, 3, 24},
  };
  for (const auto& c : cases) {
    gfx::display_depth = c.display;
    data::game_definition.color_depth = c.game_bpp;
    testkit::SpriteImage s = testkit::patterned_sprite(c.sprite_bpp, 4, 3, 9);
    auto cache = open({s});
    BITMAP* b = cache->get(0);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(bitmap_color_depth(b), c.result_depth) << c.name;
    // Charged at the stored depth.
    EXPECT_EQ(cache->sizes[0], 12 * c.sprite_bpp) << c.name;
    if (c.display == 15) {
      // The drawing layer's conversion, pixel for pixel.
      BITMAP* src = create_bitmap_ex(16, 4, 3);
      // A row is 4 pixels of 2 bytes, so row y starts at byte y * 8 of the packed pixels.
      for (int y = 0; y < 3; y++) std::memcpy(src->line[y], s.pixels.data() + y * 8, 8);
      BITMAP* want = gfx::convert_bitmap_for_display(src);
      for (int y = 0; y < 3; y++) EXPECT_EQ(std::memcmp(want->line[y], b->line[y], 8), 0) << "row " << y;
      destroy_bitmap(want);
      destroy_bitmap(src);
    }
  }
}

TEST_F(SpritePrepareTest, SixteenBitChannelFixRunsOnSixteenBitSprites) {
  gfx::display_depth = 16;
  data::game_definition.color_depth = 2;
  testkit::SpriteImage s = testkit::patterned_sprite(2, 4, 2, 3);
  BITMAP* want = create_bitmap_ex(16, 4, 2);
  for (int y = 0; y < 2; y++) std::memcpy(want->line[y], s.pixels.data() + y * 8, 8);
  // Pixel 1 is full red and full blue without green, Allegro's 16-bit mask colour. Swapping red
  // and blue leaves it unchanged, so it must come out as 0xF81F again. The next line puts it into
  // the file's pixels too, so both sides start equal.
  reinterpret_cast<uint16_t*>(want->line[0])[1] = 0xF81F;
  std::memcpy(s.pixels.data() + 2, want->line[0] + 2, 2);
  // A card that keeps blue at bit 11 and red at bit 0.
  _rgb_r_shift_16 = 0, _rgb_b_shift_16 = 11;
  gfx::fix_16bit_channels = 1;
  gfx::channel_reduce_shifts[0] = 3, gfx::channel_reduce_shifts[1] = 2, gfx::channel_reduce_shifts[2] = 3;
  // The expected picture comes from calling the fix by hand, after the shifts are set. The test
  // thus shows that loading applies the fix, not that its arithmetic is right.
  gfx::fix_16bit_channel_order(want);
  auto cache = open({s});
  BITMAP* b = cache->get(0);
  ASSERT_NE(b, nullptr);
  for (int y = 0; y < 2; y++) EXPECT_EQ(std::memcmp(want->line[y], b->line[y], 8), 0) << "row " << y;
  EXPECT_EQ(reinterpret_cast<uint16_t*>(b->line[0])[1], 0xF81F);
  destroy_bitmap(want);
}

TEST_F(SpritePrepareTest, AlphaIsStrippedOnDisplaysBelowThirtyTwoBitsAndStaysStrippedAfterAReload) {
  // Top bit set: visible; clear: gone, whatever the other alpha bits say.
  std::vector<uint32_t> argb = {0xFF102030, 0x7FFFFFFF, 0x80FF0000, 0x00000000, 0xC000FF00, 0x01234567};
  for (int display : {16, 24}) {
    gfx::display_depth = display;
    data::game_definition.color_depth = display == 16 ? 2 : 4;
    // Set again for each display, because the pass before leaves the flag at
    // SPRITE_ALPHA_STRIPPED.
    data::game_definition.sprite_flags[0] = gfx::SPRITE_ALPHA;
    auto cache = open({testkit::sprite_from_argb(3, 2, argb)});
    // The second round reloads the sprite from the file, alpha included, while its flag already
    // says stripped; the loader has to strip it again on the strength of that flag.
    for (int round = 0; round < 2; round++) {
      BITMAP* b = cache->get(0);
      ASSERT_NE(b, nullptr);
      ASSERT_EQ(bitmap_color_depth(b), display);
      for (int i = 0; i < 6; i++) {
        uint32_t p = argb[i];
        // On the 24-bit display 0x80FF0000 becomes 0xFF0000, while 0x7FFFFFFF becomes the mask
        // colour despite its nearly full alpha.
        int want = !(p & 0x80000000u) ? bitmap_mask_color(b)
                   : display == 24    ? static_cast<int>(p & 0xFFFFFF)
                                      : makecol16((p >> 16) & 255, (p >> 8) & 255, p & 255);
        EXPECT_EQ(getpixel(b, i % 3, i / 3), want) << "display " << display << " pixel " << i << " round " << round;
      }
      EXPECT_EQ(data::game_definition.sprite_flags[0], gfx::SPRITE_ALPHA_STRIPPED);
      cache->evict_all();
      ASSERT_EQ(cache->images[0], nullptr);
    }
  }
}

TEST_F(SpritePrepareTest, AlphaIsKeptOnAThirtyTwoBitDisplay) {
  std::vector<uint32_t> argb = {0x7F102030, 0x80FFFFFF};
  data::game_definition.sprite_flags[0] = gfx::SPRITE_ALPHA;
  auto cache = open({testkit::sprite_from_argb(2, 1, argb)});
  BITMAP* b = cache->get(0);
  ASSERT_NE(b, nullptr);
  // An alpha of 0x7F would turn into the mask colour on a lower depth; here the pixel keeps all 32
  // bits.
  EXPECT_EQ(static_cast<uint32_t>(getpixel(b, 0, 0)), 0x7F102030u);
  EXPECT_EQ(data::game_definition.sprite_flags[0], gfx::SPRITE_ALPHA);
}

}  // namespace
