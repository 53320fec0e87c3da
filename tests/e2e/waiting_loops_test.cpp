// Every loop that waits on its own keeps the game alive, in whole runs of the
// engine: the text box of Display, a blocking speech line, the conversation
// options (the built-in list and a GUI), the inventory window, each standard
// dialog and the video player. For each of them:
//   - the music goes on: a crossfade started just before the loop runs its
//     course during it, and the tune queued behind the new one starts when
//     that one ends, heard through the capture sound driver;
//   - SIGTERM ends the engine within a second, with code 91 and no report;
//   - a click whose press and release fall within one tick, on a button of
//     the loop (or anywhere, for the loops that a click ends), acts.
// The game's "on_key_press" opens the loop for "A" and writes acted.txt for
// "W": a "W" typed later reaches the script only when the click ended the
// loop (a loop still open takes the key itself). The video plays from
// "game_start", before any frame, since the test's input clock does not
// advance while it plays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/one_room_game.h"
#include "testkit/assembler.h"
#include "testkit/audio_writer.h"
#include "testkit/flic_writer.h"
#include "testkit/game_writer.h"
#include "testkit/gui_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sound_probe.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"
#include "testkit/wfn_writer.h"

namespace {

constexpr int kCaptureDriver = 0x43415054;  // "CAPT"
constexpr double kOldHz = 300, kNewHz = 500, kQueuedHz = 800;

struct Loop {
  const char* name;
  const char* open;  // the script's code that opens it
  bool from_game_start;
  bool options_gui;
  int click_x, click_y;  // game pixels (320 x 200)
};

// Dialog buttons are 60 x 11 at their dialog-unit corner (multiplier 1):
// restore (195, 45) and cancel (195, 45 + row + 5); OK (195, 85); the quit
// question's no (165, 105). The inventory window of one 16 x 10 item is
// 105 x 48 at (108, 76); its close button is the third of the bar at y 96.
const Loop kLoops[] = {
    {"text box", "$mov bx, @str hello\nfarcall Display, bx\n", false, false, 160, 100},
    {"speech line", "$mov bx, 0\n$mov cx, @str long_line\nfarcall DisplaySpeech, bx, cx\n", false, false, 160, 100},
    {"conversation options", "$mov bx, 0\nfarcall RunDialog, bx\n", false, false, 20, 197},
    {"conversation options in a GUI", "$mov bx, 0\nfarcall RunDialog, bx\n", false, true, 20, 123},
    {"inventory window", "farcall InventoryScreen\n", false, false, 157, 100},
    {"restore dialog", "farcall RestoreGameDialog\n", false, false, 225, 63},
    {"save dialog", "farcall SaveGameDialog\n", false, false, 225, 63},
    {"quit question", "$mov bx, 1\nfarcall QuitGame, bx\n", false, false, 195, 110},
    {"input box", "$mov bx, @str prompt\n$mov cx, @data name\nfarcall InputBox, bx, cx\n", false, false, 225, 90},
    {"video", "$mov bx, 1\n$mov cx, 2\nfarcall PlayFlic, bx, cx\n", true, false, 160, 100},
};

std::string write_marker(const char* which) {
  return std::string("$mov bx, @str ") + which + "\n$mov cx, @str wb\nfarcall FileOpen, bx, cx\n$$mov ax, cx\nfarcall FileClose, cx\n";
}

// Music 1 plays, music 2 crossfades in, music 3 waits in the queue; then the
// loop opens.
std::string open_loop(const Loop& loop) {
  return "$mov bx, 1\nfarcall PlayMusic, bx\n$mov bx, 2\nfarcall PlayMusic, bx\n"
         "$mov bx, 3\nfarcall PlayMusicQueued, bx\n" +
         write_marker("open") + loop.open;
}

std::string global_script(const Loop& loop) {
  std::string long_line;
  for (int i = 0; i < 40; i++) long_line += "HELLO ";
  std::string s =
      ".data\n"
      "key: .int 0\n"
      "name: .zero 200\n"
      ".strings\n"
      "open: .asciz \"open.txt\"\n"
      "acted: .asciz \"acted.txt\"\n"
      "wb: .asciz \"wb\"\n"
      "hello: .asciz \"HELLO\"\n"
      "prompt: .asciz \"NAME?\"\n"
      "long_line: .asciz \"" + long_line + "\"\n"
      ".code\n";
  if (loop.from_game_start) s += ".func game_start$0\nsourceline 1\n" + open_loop(loop) + "ret\n";
  s += ".func on_key_press$1\n"
       "sourceline 10\n"
       "arg 0, bx\n$mov mar, @data key\n$memwrite bx\n"
       "$mov mar, @data key\n$memread ax\n$mov bx, 87\n$$cmp ax, bx\njz not_w\n" +
       write_marker("acted") + "ret\nnot_w:\n";
  if (!loop.from_game_start) s += "$mov mar, @data key\n$memread ax\n$mov bx, 65\n$$cmp ax, bx\njz done\n" + open_loop(loop);
  s += "done:\nret\n";
  return s;
}

void write_game(const testkit::TempDir& d, const Loop& loop, const std::string& timeline) {
  testkit::GameSpec game = testkit::minimal_game(26);
  game.header.color_depth = 4;
  game.header.options[data::kOptionCrossfadeSpeed] = 4;  // crossfades of 40 frames
  game.global_script = testkit::assemble_scom(global_script(loop));
  game.views.push_back(testkit::make_view(1, 1, 1));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 60, 150);
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", 2)};
  game.items[1].flags = data::kInventoryStartsWithPlayer;
  data::MouseCursor cursor{};
  cursor.picture = 3;
  cursor.view = -1;
  game.cursors.assign(8, cursor);
  testkit::DialogSpec topic;
  for (int o = 0; o < 2; o++) {
    std::snprintf(topic.topic.option_names[o], sizeof topic.topic.option_names[o], "%s", o == 0 ? "HELLO" : "BYE");
    topic.topic.option_flags[o] = 1 | 4;  // shown, not spoken
    topic.topic.entry_points[o] = 1;
  }
  topic.topic.option_count = 2;
  topic.code = {4, 5};  // startup: show the options; each option: stop
  topic.topic.startup_entry_point = 0;
  topic.has_code = true;
  game.dialogs = {topic};
  if (loop.options_gui) {
    game.gui.guis.push_back(testkit::make_gui("gNone", 0, 0, 10, 10, data::kPopupModal));
    game.gui.guis.push_back(testkit::make_gui("gOptions", 0, 120, 320, 80, data::kPopupModal));
    game.header.options[data::kOptionDialogGui] = 1;
  }
  testkit::SpriteFileSpec sprites;
  sprites.slots.resize(2044);
  sprites.slots[0] = testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, 0x606060)};
  sprites.slots[1] = testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, 0x3060C0)};
  sprites.slots[2] = testkit::SpriteImage{4, 16, 10, e2e::solid_pixels(16, 10, 0x804020)};
  sprites.slots[3] = testkit::SpriteImage{4, 3, 3, e2e::solid_pixels(3, 3, 0xFFFFFF)};
  for (int s = 2041; s <= 2043; s++)
    sprites.slots[static_cast<size_t>(s)] = testkit::SpriteImage{4, 20, 12, e2e::solid_pixels(20, 12, 0x808000)};
  game.sprite_flags.assign(2044, 0);
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = e2e::solid_pixels(320, 200, 0x406040);
  const testkit::WfnSpec font = testkit::patterned_wfn(4, 6);
  e2e::write_one_room_game(d, game, sprites, room, &font);
  testkit::write_file(d.file("mwsetup.cfg"),
                      testkit::to_bytes("[sound]\ndigiid=" + std::to_string(kCaptureDriver) + "\nmidiid=-1\n"));
  testkit::write_file(d.file("music1.ogg"), testkit::ogg_tone(kOldHz, 20));
  testkit::write_file(d.file("music2.ogg"), testkit::ogg_tone(kNewHz, 2.5));
  testkit::write_file(d.file("music3.ogg"), testkit::ogg_tone(kQueuedHz, 20));
  testkit::write_file(d.file("flic1.flc"), testkit::moving_block_flic(200, 40));
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));
}

// The game opens its loop at once: the key "A" in the first frame.
const char* const kOpenAtOnce = "1 key 1 65\n";

// "rc=N ms=M" or how it went wrong.
std::string terminate_inside(const testkit::TempDir& d, double seconds) {
  const std::string script = e2e::e2e_source_dir() + "/term-in-loop.sh";
  const std::string cmd = "cd '" + d.path() + "' && QAV_TEST_INPUT=timeline.txt sh '" + script + "' '" +
                          e2e::engine_path() + "' '" + d.path() + "' open.txt " + std::to_string(seconds);
  std::string out = e2e::command_output(cmd);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool ended_within_a_second_with_91(const std::string& how) {
  int rc = -1, ms = -1;
  return std::sscanf(how.c_str(), "rc=%d ms=%d", &rc, &ms) == 2 && rc == 91 && ms >= 0 && ms < 1000;
}

bool clean_output(const std::string& out) {
  return out.find("rror") == std::string::npos && out.find("Sanitizer") == std::string::npos &&
         out.find("runtime error") == std::string::npos;
}

// While the loop waits (5 seconds), the crossfade from music 1 to music 2
// (1 second) runs its course, and music 3, queued, comes in as music 2 ends;
// then SIGTERM ends the engine.
TEST(WaitingLoopsE2E, MusicGoesOnAndSigtermEndsTheGameInsideEveryLoop) {
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    testkit::TempDir d;
    write_game(d, loop, loop.from_game_start ? "" : kOpenAtOnce);
    const std::string how = terminate_inside(d, 5.0);
    const std::string out = e2e::read_file(d.file("engine.out"));
    EXPECT_TRUE(ended_within_a_second_with_91(how)) << how << "\n" << out;
    EXPECT_TRUE(clean_output(out)) << out;
    std::vector<int16_t> heard = e2e::captured_left_channel(e2e::read_file(d.file("capture.wav")));
    // The loop opened within the first frames: nearly all of the 5 seconds
    // were mixed, and they end in the queued tune alone.
    ASSERT_GT(heard.size(), static_cast<size_t>(4.5 * 44100)) << "sound stopped while the loop waited";
    const std::vector<int16_t> tail(heard.end() - 11025, heard.end());
    const double queued = testkit::tone_level(tail, 44100, kQueuedHz);
    EXPECT_GT(queued, 300) << "the queued tune did not start";
    EXPECT_LT(testkit::tone_level(tail, 44100, kOldHz), queued * 0.05) << "the crossfade did not end";
    EXPECT_LT(testkit::tone_level(tail, 44100, kNewHz), queued * 0.05) << "the queued tune did not take over";
    // Halfway through music 2 it plays alone: the crossfade from music 1 ran.
    const size_t mid = static_cast<size_t>(2.0 * 44100);
    const std::vector<int16_t> middle(heard.begin() + static_cast<long>(mid), heard.begin() + static_cast<long>(mid + 11025));
    const double fresh = testkit::tone_level(middle, 44100, kNewHz);
    EXPECT_GT(fresh, 300);
    EXPECT_LT(testkit::tone_level(middle, 44100, kOldHz), fresh * 0.05);
  }
}

// The press and the release of the click fall within one tick of the loop.
TEST(WaitingLoopsE2E, AClickWithinOneTickActsInEveryLoop) {
  for (const Loop& loop : kLoops) {
    SCOPED_TRACE(loop.name);
    testkit::TempDir d;
    const std::string at = std::to_string(loop.click_x * 2) + " " + std::to_string(loop.click_y);
    // The video plays before the first frame: its click is there at once.
    const std::string timeline = loop.from_game_start ? "0 click 0 " + at + "\n100 key 23 87\n"
                                                      : std::string(kOpenAtOnce) + "30 move " + at + "\n40 click 0 " +
                                                            at + "\n100 key 23 87\n";
    write_game(d, loop, timeline);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(e2e::run_engine_in(d.path(), "QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=150"), 91)
        << e2e::read_file(d.file("engine.out"));
    // 150 frames and the loop take 5 seconds; an 8-second video played to its end, or a
    // loop that kept the click from acting, takes longer.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 7.5);
    EXPECT_TRUE(std::ifstream(d.file("acted.txt")).good()) << "the click did not end the loop\n"
                                                           << e2e::read_file(d.file("engine.out"));
  }
}

}  // namespace
