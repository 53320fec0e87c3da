// The pointer keeps showing its picture when the sprite it came from goes
// away, in a real run at 320 x 200 and at 640 x 400 with a sprite cache of
// 1 KB (the setup file's "cachemax"):
// - The player holds an item (cursor mode 4, the item's picture as the
//   pointer) while the script draws a different full-screen sprite on the
//   room every frame: twelve of them, 3 MB at 320 x 200, more than the cache
//   holds even with the 2 MB it adds for the cursors' locked pictures, so
//   that it evicts the item's picture. The mouse moves about (the input
//   timeline) and then stands still.
// - The script then loads a picture file as a dynamic sprite, makes it cursor
//   2's picture, shows cursor 2 and deletes the sprite; the script moves the
//   mouse on for twenty frames and parks it. The next picture it loads gets
//   the deleted sprite's slot again.
// Each time the mouse stands still the script says so in a file and waits
// for the test's answer; the test reads the engine's window back meanwhile
// and finds the pointer's own pixels, in the colours the test painted, where
// the mouse and the hotspot put them. The sanitizer builds run this too: a
// pointer drawn from a freed picture stops the run with their report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/window_grab.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/tempdir.h"

namespace {

constexpr int kW = 320, kH = 200;  // game pixels
constexpr int kItemSprite = 5, kFirstBig = 10, kBigCount = 12;
// The item's picture: 16 x 12, its left half red, its right half blue.
constexpr int kItemW = 16, kItemH = 12;
constexpr uint32_t kItemLeft = 0xFF0000, kItemRight = 0x0000FF;
// The picture file: 10 x 8, its top half green, its bottom half yellow.
constexpr int kDynW = 10, kDynH = 8;
constexpr uint32_t kDynTop = 0x00FF00, kDynBottom = 0xFFFF00;
// Where the mouse stands still, in game pixels.
constexpr int kParkAX = 160, kParkAY = 100, kParkBX = 200, kParkBY = 120;

uint32_t big_colour(int k) { return 0x203040u + static_cast<uint32_t>(k) * 0x080000u; }

// The global script. Every frame draws big sprite kFirstBig + frames % 12 over
// the room; `phase` steps through the item pointer (1, 2), the dynamic cursor
// (3, 4, 5) and the end.
std::string global_script() {
  std::ostringstream s;
  s << ".data\n"
       "frames: .int 0\n"
       "phase: .int 0\n"
       "moves: .int 0\n"
       "dyn: .int 0\n"
       "handle: .int 0\n"
       ".strings\n"
       "aready: .asciz \"a.ready\"\n"
       "agrab: .asciz \"a.grabbed\"\n"
       "bready: .asciz \"b.ready\"\n"
       "bgrab: .asciz \"b.grabbed\"\n"
       "picture: .asciz \"dyn.bmp\"\n"
       "out: .asciz \"slots.dat\"\n"
       "wb: .asciz \"wb\"\n"
       "rb: .asciz \"rb\"\n"
       ".code\n"
       ".func repeatedly_execute$0\n"
       "sourceline 1\n"
       "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
       "$mov bx, "
    << kBigCount << "\n$$mod ax, bx\n$add ax, " << kFirstBig
    << "\n$$mov ax, cx\n$mov ax, 0\n$mov bx, 0\nfarcall RawDrawImage, ax, bx, cx\n"
       // Phase 0, the first frame: the item becomes the active one.
       "$mov mar, @data phase\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz not0\n"
       "$mov ax, 1\nfarcall SetActiveInventory, ax\n"
       "$mov ax, 4\nfarcall SetCursorMode, ax\n"
       "$mov mar, @data phase\n$mov ax, 1\n$memwrite ax\nret\n"
       "not0:\n"
       // Phase 1: at frame 40 the mouse has stood still for ten frames.
       "$mov mar, @data phase\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz not1\n"
       "$mov mar, @data frames\n$memread ax\n$mov bx, 40\n$$cmp ax, bx\njz wait1\n"
       "$mov ax, @str aready\n$mov bx, @str wb\nfarcall FileOpen, ax, bx\nfarcall FileClose, ax\n"
       "$mov mar, @data phase\n$mov ax, 2\n$memwrite ax\n"
       "wait1:\nret\n"
       "not1:\n"
       // Phases 2 and 5: on to the next once the test's answer is there.
       "$mov mar, @data phase\n$memread ax\n$mov bx, 2\n$$cmp ax, bx\njz not2\n"
       "$mov ax, @str agrab\n$mov bx, @str rb\nfarcall FileOpen, ax, bx\n"
       "$mov mar, @data handle\n$memwrite ax\n$mov bx, 0\n$$ncmp ax, bx\njz wait2\n"
       "$mov mar, @data handle\n$memread ax\nfarcall FileClose, ax\n"
       "$mov mar, @data phase\n$mov ax, 3\n$memwrite ax\n"
       "wait2:\nret\n"
       "not2:\n"
       // Phase 3: the picture file as cursor 2's picture, cursor 2 shown, the
       // sprite deleted.
       "$mov mar, @data phase\n$memread ax\n$mov bx, 3\n$$cmp ax, bx\njz not3\n"
       "$mov ax, @str picture\nfarcall LoadImageFile, ax\n"
       "$mov mar, @data dyn\n$memwrite ax\n"
       "$$mov ax, bx\n$mov ax, 2\nfarcall ChangeCursorGraphic, ax, bx\n"
       "$mov ax, 2\nfarcall SetMouseCursor, ax\n"
       "$mov mar, @data dyn\n$memread ax\nfarcall DeleteSprite, ax\n"
       "$mov mar, @data phase\n$mov ax, 4\n$memwrite ax\nret\n"
       "not3:\n"
       // Phase 4: twenty frames moving the mouse, then parked.
       "$mov mar, @data phase\n$memread ax\n$mov bx, 4\n$$cmp ax, bx\njz not4\n"
       "$mov mar, @data moves\n$memread ax\n$add ax, 1\n$memwrite ax\n"
       "$mov bx, 20\n$$cmp ax, bx\njz moving\n"
       "$mov ax, "
    << kParkBX << "\n$mov bx, " << kParkBY
    << "\nfarcall SetMousePosition, ax, bx\n"
       "$mov ax, @str bready\n$mov bx, @str wb\nfarcall FileOpen, ax, bx\nfarcall FileClose, ax\n"
       "$mov mar, @data phase\n$mov ax, 5\n$memwrite ax\nret\n"
       "moving:\n"
       "$mov mar, @data moves\n$memread ax\n$mov bx, 6\n$$mul ax, bx\n$add ax, 40\n"
       "$mov mar, @data moves\n$memread bx\n$add bx, 150\nfarcall SetMousePosition, ax, bx\nret\n"
       "not4:\n"
       // Phase 5: once answered, the next picture's slot beside the deleted
       // one's in slots.dat, and the end.
       "$mov ax, @str bgrab\n$mov bx, @str rb\nfarcall FileOpen, ax, bx\n"
       "$mov mar, @data handle\n$memwrite ax\n$mov bx, 0\n$$ncmp ax, bx\njz wait5\n"
       "$mov mar, @data handle\n$memread ax\nfarcall FileClose, ax\n"
       "$mov ax, @str out\n$mov bx, @str wb\nfarcall FileOpen, ax, bx\n"
       "$mov mar, @data handle\n$memwrite ax\n"
       "$mov mar, @data dyn\n$memread bx\n$mov mar, @data handle\n$memread ax\nfarcall FileWriteInt, ax, bx\n"
       "$mov ax, @str picture\nfarcall LoadImageFile, ax\n$$mov ax, bx\n"
       "$mov mar, @data handle\n$memread ax\nfarcall FileWriteInt, ax, bx\n"
       "$mov mar, @data handle\n$memread ax\nfarcall FileClose, ax\n"
       "$mov ax, 0\nfarcall QuitGame, ax\n"
       "wait5:\nret\n";
  return s.str();
}

// A 24-bit bitmap file, bottom row first, each row padded to four bytes;
// `colour(x, y)` gives 0xRRGGBB.
template <typename Colour>
std::vector<uint8_t> bmp_file(int w, int h, Colour colour) {
  const int row = (w * 3 + 3) / 4 * 4;
  const uint32_t data = static_cast<uint32_t>(row * h), size = 54 + data;
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.push_back(v & 0xFF), b.push_back(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  b.push_back('B'), b.push_back('M');
  u32(size), u32(0), u32(54);
  u32(40), u32(static_cast<uint32_t>(w)), u32(static_cast<uint32_t>(h)), u16(1), u16(24), u32(0), u32(data);
  u32(2835), u32(2835), u32(0), u32(0);
  for (int y = h - 1; y >= 0; y--) {
    for (int x = 0; x < w; x++) {
      const uint32_t c = colour(x, y);
      b.push_back(c & 0xFF), b.push_back(c >> 8 & 0xFF), b.push_back(c >> 16 & 0xFF);
    }
    for (int p = w * 3; p < row; p++) b.push_back(0);
  }
  return b;
}

void write_game(const testkit::TempDir& d, int multiplier) {
  testkit::GameSpec game = testkit::minimal_game();
  game.header.color_depth = 4;
  game.global_script = testkit::assemble_scom(global_script());
  game.views.push_back(testkit::make_view(1, 1, 0));
  game.characters[0] = testkit::make_character("Player", "cPlayer", 2, 300, 195);
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", kItemSprite)};
  game.items[1].flags = data::kInventoryStartsWithPlayer;
  data::MouseCursor cursor{};
  cursor.picture = 0;
  cursor.view = -1;
  game.cursors.assign(8, cursor);

  testkit::SpriteFileSpec sprites;
  sprites.slots.resize(kFirstBig + kBigCount);
  sprites.slots[0] = testkit::SpriteImage{4, 4, 4, e2e::solid_pixels(4, 4, 0x808080)};
  std::vector<uint8_t> item;
  for (int y = 0; y < kItemH; y++) {
    const std::vector<uint8_t> left = e2e::solid_pixels(kItemW / 2, 1, kItemLeft);
    const std::vector<uint8_t> right = e2e::solid_pixels(kItemW / 2, 1, kItemRight);
    item.insert(item.end(), left.begin(), left.end());
    item.insert(item.end(), right.begin(), right.end());
  }
  sprites.slots[kItemSprite] = testkit::SpriteImage{4, kItemW, kItemH, item};
  for (int k = 0; k < kBigCount; k++)
    sprites.slots[static_cast<size_t>(kFirstBig + k)] = testkit::SpriteImage{4, kW, kH, e2e::solid_pixels(kW, kH, big_colour(k))};
  game.sprite_flags.assign(sprites.slots.size(), 0);
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = e2e::solid_pixels(kW, kH, 0x404040);

  const std::string res = multiplier == 2 ? "[misc]\nscreenres=1\ncachemax=1\n" : "[misc]\ncachemax=1\n";
  testkit::write_file(d.file("mwsetup.cfg"), testkit::to_bytes(res + "[sound]\ndigiid=0\nmidiid=0\n"));
  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("room2.zol", testkit::write_room_file(room));
  testkit::write_archive(d.path(), "mw2game.qav", archive);
  testkit::write_file(d.file("dyn.bmp"),
                      bmp_file(kDynW, kDynH, [](int, int y) { return y < kDynH / 2 ? kDynTop : kDynBottom; }));
}

// Waits for `path`, giving up when the run has ended (`ended` is there).
bool wait_for_file(const std::string& path, const std::string& ended, int seconds) {
  for (int i = 0; i < seconds * 20; i++) {
    if (access(path.c_str(), F_OK) == 0) return true;
    if (!ended.empty() && access(ended.c_str(), F_OK) == 0) return access(path.c_str(), F_OK) == 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The pixels of `shot` (w x h screen pixels) in the rectangle at (x, y) of
// rw x rh that differ from `colour(dx, dy)` (dx, dy inside the rectangle),
// and those in a frame of 2 pixels round it that show any of the pointer's
// colours (a picture drawn too large or in the wrong place).
template <typename Colour>
int wrong_pixels(const std::vector<uint32_t>& shot, int w, int h, int x, int y, int rw, int rh, Colour colour,
                 const std::vector<uint32_t>& pointer_colours) {
  int wrong = 0;
  for (int py = y - 2; py < y + rh + 2; py++)
    for (int px = x - 2; px < x + rw + 2; px++) {
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      const uint32_t c = shot[static_cast<size_t>(py * w + px)];
      if (px >= x && px < x + rw && py >= y && py < y + rh) {
        wrong += c != colour(px - x, py - y);
      } else {
        for (uint32_t p : pointer_colours) wrong += c == p;
      }
    }
  return wrong;
}

class PointerPictureE2E : public ::testing::TestWithParam<int> {};

TEST_P(PointerPictureE2E, TheHeldItemsAndADeletedDynamicSpritesPointerKeepTheirPictures) {
  const int m = GetParam();
  const int sw = kW * m, sh = kH * m;
  testkit::TempDir d;
  write_game(d, m);
  // Mouse-driver units: x doubled, y in game pixels. The mouse wanders over
  // the first 28 frames and stands still from frame 30 on.
  std::string timeline;
  for (int f = 2; f <= 28; f += 2)
    timeline += std::to_string(f) + " move " + std::to_string(2 * (40 + 4 * f)) + " " + std::to_string(40 + f) + "\n";
  timeline += "30 move " + std::to_string(2 * kParkAX) + " " + std::to_string(kParkAY) + "\n";
  testkit::write_file(d.file("timeline.txt"), testkit::to_bytes(timeline));

  e2e::PrivateDisplay display;
  ASSERT_FALSE(display.name().empty()) << "no virtual display";
  const std::string cmd = "cd '" + d.path() + "' && (DISPLAY=" + display.name() +
                          " QAV_TEST_INPUT=timeline.txt QAV_TEST_FRAMES=20000 timeout 240 '" + e2e::engine_path() +
                          "' mw2game.qav </dev/null >engine.out 2>&1; echo $? >rc.txt) &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  // Grabs the window until the pointer shows as expected (the window may
  // lag a frame behind), five looks at most.
  auto look = [&](auto colour, int x, int y, int rw, int rh, const std::vector<uint32_t>& colours) {
    int wrong = -1;
    for (int i = 0; i < 5 && wrong != 0; i++) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::vector<uint32_t> shot = e2e::grab_window(display.name(), sw, sh);
      if (shot.size() == static_cast<size_t>(sw * sh)) wrong = wrong_pixels(shot, sw, sh, x, y, rw, rh, colour, colours);
    }
    return wrong;
  };

  // The item's picture, doubled with the screen, its hotspot in its middle.
  ASSERT_TRUE(wait_for_file(d.file("a.ready"), d.file("rc.txt"), 180)) << e2e::read_file(d.file("engine.out"));
  const int iw = kItemW * m, ih = kItemH * m;
  const int item_wrong = look([&](int x, int) { return x < iw / 2 ? kItemLeft : kItemRight; }, kParkAX * m - iw / 2,
                              kParkAY * m - ih / 2, iw, ih, {kItemLeft, kItemRight});
  testkit::write_file(d.file("a.grabbed"), testkit::to_bytes(""));
  EXPECT_EQ(item_wrong, 0) << "pixels of the held item's pointer not where and as painted";

  // The picture file as it is (a dynamic sprite is in screen pixels), its
  // hotspot at its top-left corner.
  ASSERT_TRUE(wait_for_file(d.file("b.ready"), d.file("rc.txt"), 120)) << e2e::read_file(d.file("engine.out"));
  const int dyn_wrong = look([&](int, int y) { return y < kDynH / 2 ? kDynTop : kDynBottom; }, kParkBX * m,
                             kParkBY * m, kDynW, kDynH, {kDynTop, kDynBottom});
  testkit::write_file(d.file("b.grabbed"), testkit::to_bytes(""));
  EXPECT_EQ(dyn_wrong, 0) << "pixels of the deleted dynamic sprite's pointer not where and as painted";

  ASSERT_TRUE(wait_for_file(d.file("rc.txt"), "", 120));
  const std::string out = e2e::read_file(d.file("engine.out"));
  EXPECT_EQ(e2e::read_file(d.file("rc.txt")), "91\n") << out;
  EXPECT_EQ(out.find("ERROR: AddressSanitizer"), std::string::npos) << out;
  EXPECT_EQ(out.find("runtime error:"), std::string::npos) << out;
  // The deleted sprite's slot is given out again.
  const std::vector<int> slots = e2e::written_ints(d.file("slots.dat"));
  ASSERT_EQ(slots.size(), 2u) << out;
  EXPECT_GT(slots[0], 0);
  EXPECT_EQ(slots[1], slots[0]) << "the next picture loaded takes the deleted sprite's slot";
}

INSTANTIATE_TEST_SUITE_P(Multipliers, PointerPictureE2E, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& i) { return "x" + std::to_string(i.param); });

}  // namespace
