// LoadImageFile finds a picture by name in the game's folder or inside the
// game's archive, without regard to case, and never by a path.
#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/fatal.h"
#include "core/saved_games.h"
#include "data/archive.h"
#include "gfx/sprite_cache.h"
#include "script/script_memory.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/tempdir.h"

namespace {

// The bytes of a BMP file of a w x h picture filled with `colour`.
std::vector<uint8_t> bmp_bytes(const testkit::TempDir& d, int w, int h, int colour) {
  // Allegro's own writer makes the picture, by way of a file, so the tests need no stored image
  // data.
  BITMAP* b = create_bitmap_ex(32, w, h);
  clear_to_color(b, colour);
  const std::string path = d.file("made.bmp");
  EXPECT_EQ(save_bmp(path.c_str(), b, nullptr), 0);
  destroy_bitmap(b);
  const std::string bytes = [&] {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::string s;
    // An int, so that a byte of 0xFF is not taken for EOF.
    int c;
    while (f && (c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
    if (f) std::fclose(f);
    return s;
  }();
  // The directory also serves as the game's folder, so the working file must not stay there as one
  // more picture to find.
  std::remove(path.c_str());
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(LoadImageFile, FindsPicturesInTheArchiveAndOnDiskByNameOnly) {
  testkit::start_allegro_headless();
  base::set_throwing_exit_handler();
  set_color_depth(32);
  testkit::TempDir d;
  // Declared after the directory object, so it is destroyed first and the process has left the
  // folder before that is cleaned up.
  testkit::ScopedChdir here(d.path());
  testkit::ArchiveSpec archive;
  archive.add("Inside.BMP", bmp_bytes(d, 5, 3, makecol32(10, 20, 30)));
  testkit::write_archive(d.path(), "game.qav", archive);
  // The two pictures differ in size and colour, so the checks below can tell which one was loaded.
  testkit::write_file(d.file("beside.bmp"), bmp_bytes(d, 2, 7, makecol32(40, 50, 60)));
  ASSERT_EQ(data::open_archive(d.file("game.qav").c_str()), 0);
  BITMAP* zero = create_bitmap_ex(32, 1, 1);
  // A result of 0 means failure below, so no loaded picture may land in this slot.
  gfx::sprite_cache.set_image(0, zero);  // slot 0 is never given out

  // Room for the longest name below, 20 characters and the NUL; strcpy does not check it.
  const uint32_t name = script::script_memory().allocate(script::ScriptPool::General, 64);
  auto load = [&](const char* text) {
    std::strcpy(reinterpret_cast<char*>(script::script_memory().host(name)), text);
    return core::LoadImageFile(static_cast<int32_t>(name));
  };
  const int inside = load("inside.bmp");
  ASSERT_GT(inside, 0) << "a member of the archive, in any case";
  ASSERT_NE(gfx::sprite_cache.get(inside), nullptr);
  EXPECT_EQ(gfx::sprite_cache.get(inside)->w, 5);
  EXPECT_EQ(getpixel(gfx::sprite_cache.get(inside), 4, 2), makecol32(10, 20, 30));
  const int beside = load("BESIDE.bmp");
  ASSERT_GT(beside, 0) << "a file of the game's folder, in any case";
  EXPECT_EQ(gfx::sprite_cache.get(beside)->h, 7);
  EXPECT_EQ(load("missing.bmp"), 0);
  // Pictures with these base names exist, so a 0 shows that the folder part is not just cut off
  // before the search.
  EXPECT_EQ(load("../beside.bmp"), 0);
  EXPECT_EQ(load("sub/inside.bmp"), 0);
  EXPECT_EQ(load("~game.qav~inside.bmp"), 0) << "another archive's member by name";

  gfx::DeleteSprite(inside);
  gfx::DeleteSprite(beside);
  // The cache lets go of the picture first, because the test owns it and destroys it next.
  gfx::sprite_cache.release_image(0);
  destroy_bitmap(zero);
  script::script_memory().release(script::ScriptPool::General, name);
  data::open_archive(nullptr);
  base::set_exit_handler(nullptr);
}

}  // namespace
