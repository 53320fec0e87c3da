// The 8-bit games of the palette tests: the game keeps its first 16 colours
// and leaves the rest to room 1, whose background is 16 bands of 20 columns,
// each of one palette entry.
#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>

#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/tempdir.h"

namespace e2e::banded {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kGameColours = 16;  // 0 to 15 are the game's own

struct Colour {
  uint8_t r, g, b;  // 0..63
};
// What the game data gives for the room's colours, which the room replaces.
constexpr Colour kGameDefaultForRoomColours = {1, 1, 1};

// A palette colour as a 24- or 32-bit screen shows it.
inline uint32_t shown(Colour c) {
  return static_cast<uint32_t>(_rgb_scale_6[c.r]) << 16 | static_cast<uint32_t>(_rgb_scale_6[c.g]) << 8 |
         static_cast<uint32_t>(_rgb_scale_6[c.b]);
}

// Writes `game` into the folder's archive with its palette, entry i below
// kGameColours game_colour(i), and room 1 with room_colour(i) for every
// entry and the background of `bands`, band b in entry bands[b].
inline void write_game_and_room(const testkit::TempDir& d, testkit::GameSpec game, Colour (*game_colour)(int),
                                Colour (*room_colour)(int), const int (&bands)[16]) {
  for (int i = 0; i < 256; i++) {
    const bool own = i < kGameColours;
    game.header.palette_uses[i] = own ? 0 : 2;
    const Colour c = own ? game_colour(i) : kGameDefaultForRoomColours;
    game.header.default_palette[i][0] = c.r;
    game.header.default_palette[i][1] = c.g;
    game.header.default_palette[i][2] = c.b;
  }
  testkit::RoomSpec room = testkit::minimal_room();  // the player's room 1
  room.palette.assign(1024, 0);
  for (int i = 0; i < 256; i++) {
    const Colour c = room_colour(i);
    room.palette[static_cast<size_t>(4 * i)] = c.r;
    room.palette[static_cast<size_t>(4 * i + 1)] = c.g;
    room.palette[static_cast<size_t>(4 * i + 2)] = c.b;
  }
  room.background.pixels.assign(kWidth * kHeight, 0);
  for (int y = 0; y < kHeight; y++)
    for (int x = 0; x < kWidth; x++)
      room.background.pixels[static_cast<size_t>(y * kWidth + x)] = static_cast<uint8_t>(bands[x / 20]);
  testkit::ArchiveSpec archive;
  testkit::add_game(archive, game);
  archive.add("room1.zol", testkit::write_room_file(room));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

}  // namespace e2e::banded
