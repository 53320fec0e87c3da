// The game folder most end-to-end tests run: the game, its sprites and its
// one room (room 2), font 0 when one is given, and a setup file without
// sound.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "testkit/archive_writer.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace e2e {

// The same with more rooms: each of `rooms` as room<number>.zol.
inline void write_game_with_rooms(const testkit::TempDir& d, const testkit::GameSpec& game,
                                  const testkit::SpriteFileSpec& sprites,
                                  const std::vector<std::pair<int, testkit::RoomSpec>>& rooms,
                                  const testkit::WfnSpec* font = nullptr) {
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  for (const auto& room : rooms)
    archive.add("room" + std::to_string(room.first) + ".zol", testkit::write_room_file(room.second));
  if (font) archive.add("qavfnt0.wfn", testkit::build_wfn(*font));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
}

inline void write_one_room_game(const testkit::TempDir& d, const testkit::GameSpec& game,
                                const testkit::SpriteFileSpec& sprites, const testkit::RoomSpec& room,
                                const testkit::WfnSpec* font = nullptr) {
  write_game_with_rooms(d, game, sprites, {{2, room}}, font);
}

}  // namespace e2e
