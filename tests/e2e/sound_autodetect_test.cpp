// Sound found by autodetection: a machine whose MIDI driver needs digital
// voices it cannot have (no sound card) plays without MIDI instead of
// stopping at the "press a key" message.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "e2e/screenshot.h"
#include "testkit/assembler.h"

namespace {

TEST(SoundAutodetect, AGameStartsWithoutAskingForAKey) {
  testkit::TempDir d;
  testkit::GameSpec game = testkit::minimal_game(26);
  game.global_script = testkit::assemble_scom(e2e::kShotOnFifthFrameScript);
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  testkit::SpriteFileSpec sprites;
  sprites.slots = {testkit::SpriteImage{1, 4, 4, std::vector<uint8_t>(16, 7)}};
  e2e::write_one_room_game(d, game, sprites, testkit::minimal_room());
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes("[sound]\ndigiid=-1\nmidiid=-1\n"));
  ASSERT_EQ(e2e::run_engine_in(d.path()), 91) << e2e::read_file(d.file("engine.out"));
  const std::string out = e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(out.find("Unable to initialize your audio hardware"), std::string::npos) << out;
  EXPECT_EQ(out.find("Press a key to continue without sound"), std::string::npos) << out;
}

}  // namespace
