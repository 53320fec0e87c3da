// The ground of the sprite tests: the library headless with pinned shifts, a
// throwing exit handler, a fresh game record of 32-bit colour, a 32-bit
// display at multiplier 1, and a folder for sprite files.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fatal.h"
#include "data/game_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "testkit/allegro_env.h"
#include "testkit/archive_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

class SpriteTestEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    base::set_throwing_exit_handler();
    data::game_definition.reset();
    data::game_definition.color_depth = 4;
    gfx::display_depth = 32;
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    gfx::fix_16bit_channels = 0;
    log.clear();
    gfx::sprite_cache_log = [this](const std::string& s) { log.push_back(s); };
  }
  void TearDown() override {
    gfx::sprite_cache_log = nullptr;
    gfx::fix_16bit_channels = 0;
    gfx::resolution_multiplier_x = gfx::resolution_multiplier_y = 1;
    testkit::pin_colour_shifts();
  }
  // Writes the sprite file of `spec` and returns its path.
  std::string write(const testkit::SpriteFileSpec& spec) {
    std::string path = dir.file("mwsprset.spr");
    testkit::write_file(path, testkit::build_sprite_file(spec));
    return path;
  }

  testkit::TempDir dir;
  std::vector<std::string> log;  // lines of the cache's error reports
};
