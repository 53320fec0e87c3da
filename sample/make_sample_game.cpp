// Builds the sample game into a folder: make_sample_game DIR.
//
// The game is a 32-bit, 320x200 game of three rooms painted here in code: a
// meadow at dusk, a harbour at night and a lighthouse island at dawn. It
// opens with a short animated intro ("flic1.flc", a sun rising at dusk) that
// Escape skips; the pointer then waits in the open meadow, the player in view
// beside the oak. The player walks where a left click points, animated, round
// what is in the way and behind or in front of the walk-behinds (a tree and a
// bush; a stack of crates; a rock) by where they stand; on the island's path
// they grow smaller as they walk away. The right button turns the cursor
// mode (walk, look, interact); an icon bar at the top of the screen picks
// any mode, talk and use-the-item-in-hand included, opens the inventory
// window and quits (asking first, as Escape does). F5 and F7 open the save
// and restore dialogs, also while the icon bar is open; the save dialog also
// opens from the cat's conversation (its option "WAIT, I WANT TO SAVE THE
// GAME.", which asks "dialog_request" for it) and after looking at the key in
// the inventory window (the window stays open behind it), so that a game can
// be saved in those states too. Steps and the padlock are heard, and the
// player's last line is spoken (its voice is in the speech archive
// "speech.vox"). Looking at, talking to or using anything gets a reply, and
// the player first walks up to what he acts on (the walk-to points of
// sample_paint.h, when the game's setting for it is on).
//
// The story: in the meadow a key lies in the grass and a cat sits by the
// hill (talk to it, or use it and it follows). The signpost leads to the
// harbour, where a boat is chained to the pier by a padlock; the key opens
// it, and the boat sails to the island (the rooms change box by box); the
// way back from the harbour is the pier's left end, walked off. Using the
// lighthouse walks the player up to its door, and the game ends with a
// message that stays until a key. Each room has its looping tune; the tunes
// crossfade when the room changes. The folder also gets a setup file that
// asks for the 640x400 screen and the machine's own sound.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/game_records.h"
#include "sample/sample_paint.h"
#include "testkit/archive_writer.h"
#include "testkit/assembler.h"
#include "testkit/audio_writer.h"
#include "testkit/flic_writer.h"
#include "testkit/game_blocks.h"
#include "testkit/game_writer.h"
#include "testkit/room_writer.h"
#include "testkit/sound_file_writer.h"
#include "testkit/speech_writer.h"
#include "testkit/sprite_writer.h"
#include "testkit/wfn_writer.h"

namespace {

using sample::kRoomH;
using sample::kRoomW;
using sample::mix;
using sample::rgb;
constexpr uint32_t kClear = 0xFF00FF;  // the mask colour of 32-bit sprites
constexpr int kOptionWalkInLookMode = 2;  // the game option: walk to the walk-to point in the look mode too

// A picture of 0xRRGGBB pixels, and the few shapes the scenes are made of.
struct Canvas {
  int w, h;
  std::vector<uint32_t> px;
  Canvas(int width, int height, uint32_t fill) : w(width), h(height), px(static_cast<size_t>(width * height), fill) {}
  void set(int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[static_cast<size_t>(y * w + x)] = c;
  }
  uint32_t get(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
  void rect(int x0, int y0, int x1, int y1, uint32_t c) {  // x1, y1 exclusive
    for (int y = y0; y < y1; y++)
      for (int x = x0; x < x1; x++) set(x, y, c);
  }
  void vertical_gradient(int y0, int y1, uint32_t top, uint32_t bottom) {
    for (int y = y0; y < y1; y++) {
      const uint32_t c = mix(top, bottom, static_cast<double>(y - y0) / std::max(1, y1 - y0 - 1));
      for (int x = 0; x < w; x++) set(x, y, c);
    }
  }
  void disc(int cx, int cy, int r, uint32_t c) {
    for (int y = cy - r; y <= cy + r; y++)
      for (int x = cx - r; x <= cx + r; x++)
        if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) set(x, y, c);
  }
};

// The same shapes on a walk-behind mask: each pixel holds its area number.
struct Mask {
  std::vector<uint8_t> px = std::vector<uint8_t>(kRoomW * kRoomH, 0);
  void set(int x, int y, uint8_t area) {
    if (x >= 0 && y >= 0 && x < kRoomW && y < kRoomH) px[static_cast<size_t>(y * kRoomW + x)] = area;
  }
  // Every pixel of `c` inside the rectangle that differs from the background
  // `bg` joins the area: the mask follows what was painted.
  void trace(const Canvas& c, const Canvas& bg, int x0, int y0, int x1, int y1, uint8_t area) {
    for (int y = std::max(y0, 0); y < std::min(y1, kRoomH); y++)
      for (int x = std::max(x0, 0); x < std::min(x1, kRoomW); x++)
        if (c.get(x, y) != bg.get(x, y)) set(x, y, area);
  }
};

std::vector<uint8_t> le_bytes(const std::vector<uint32_t>& px) {
  std::vector<uint8_t> out;
  out.reserve(px.size() * 4);
  for (uint32_t v : px)
    for (int k = 0; k < 4; k++) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  return out;
}

testkit::SpriteImage sprite_of(const Canvas& c) { return {4, c.w, c.h, le_bytes(c.px)}; }

// A small deterministic generator for stars and grass.
struct Dice {
  uint32_t state;
  int roll(int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(n));
  }
};

// ---- Sprites. The player's walking view has four loops in the engine's
// order (0 down, 1 left, 2 right, 3 up) of five frames each: frame 0 stands,
// frames 1 to 4 are the walk (one leg forward, passing, the other leg
// forward, passing). The right loop is the left one drawn mirrored.
constexpr int kWalkFrames = 5;
enum Sprite {
  kBlank,
  kPlayer,  // standing, facing the screen: the down loop's frame 0
  kSignpost,
  kBoat,
  kLantern,
  kWalkDown,                                // the down loop's frames 1 to 4
  kWalkLeft = kWalkDown + kWalkFrames - 1,  // the left loop's frames 0 to 4
  kWalkUp = kWalkLeft + kWalkFrames,        // the up loop's frames 0 to 4
  kLanternDim = kWalkUp + kWalkFrames,      // the lantern's flame burning low
  kCursorWalk,                              // the pointers of the cursor modes
  kCursorLook,
  kCursorInteract,
  kIconWalk,  // the icon bar's six buttons: walk, look, interact, talk, inventory, quit
  kIconQuit = kIconWalk + 5,
  kIconBar,  // the bar behind them
  kKey,      // the key on the meadow's grass and in the inventory
  kCat,
  kPadlock,  // the chain that holds the boat, with its padlock
  kIconChest,  // the icon bar's seventh button: the inventory window
  kCursorWait,  // the wait pointer: an hourglass
  kCursorTalk,  // the talk mode's pointer
  kSpriteCount,
  // The inventory window's buttons: look, select and close.
  kInventoryLookButton = 2041,
  kInventorySelectButton,
  kInventoryCloseButton,
  kSpriteSlots
};

const uint32_t kSkin = rgb(240, 196, 150), kHair = rgb(90, 50, 20), kShoes = rgb(30, 25, 20),
               kEye = rgb(20, 20, 40);

// The player from the front (or from behind): each leg and each arm is
// drawn shorter by its lift, as a limb swinging towards or away from the
// viewer looks.
Canvas player_front_or_back(int frame, bool back) {
  // Lifts of the left and right leg and the left and right arm, per frame.
  static const int kLift[kWalkFrames][4] = {{0, 0, 0, 0}, {3, 0, 0, 2}, {1, 0, 0, 1}, {0, 3, 2, 0}, {0, 1, 1, 0}};
  const int* lift = kLift[frame];
  Canvas c(18, 44, kClear);
  const uint32_t shirt = sample::player_shirt(), trousers = sample::player_trousers();
  if (back) {
    c.disc(9, 6, 5, kHair);
    c.rect(4, 0, 14, 8, kHair);
    c.set(3, 6, kSkin);  // ears
    c.set(15, 6, kSkin);
  } else {
    c.disc(9, 6, 5, kSkin);
    c.rect(4, 0, 14, 3, kHair);
    c.rect(4, 3, 5, 6, kHair);
    c.rect(13, 3, 14, 6, kHair);
    c.set(7, 6, kEye);
    c.set(11, 6, kEye);
  }
  c.rect(7, 12, 11, 13, kSkin);  // neck
  c.rect(4, 13, 14, 28, shirt);
  c.rect(1, 14, 4, 26 - lift[2], shirt);  // arms
  c.rect(14, 14, 17, 26 - lift[3], shirt);
  c.rect(1, 26 - lift[2], 4, 29 - lift[2], kSkin);  // hands
  c.rect(14, 26 - lift[3], 17, 29 - lift[3], kSkin);
  c.rect(5, 28, 9, 41 - lift[0], trousers);
  c.rect(10, 28, 14, 41 - lift[1], trousers);
  c.rect(4, 41 - lift[0], 9, 44 - lift[0], kShoes);
  c.rect(10, 41 - lift[1], 15, 44 - lift[1], kShoes);
  return c;
}

Canvas player_sprite() { return player_front_or_back(0, false); }

// A limb of the side view: `width` pixels wide, from (x0, y0) down to
// (x1, y1), its columns following the line between them.
void limb(Canvas& c, int x0, int y0, int x1, int y1, int width, uint32_t colour) {
  for (int y = y0; y < y1; y++) {
    const int x = x0 + (x1 - x0) * (y - y0) / std::max(1, y1 - y0 - 1);
    c.rect(x - width / 2, y, x - width / 2 + width, y + 1, colour);
  }
}

// The player facing left. The far leg and arm are a shade darker; the legs
// stride apart at the contact frames, and at the passing frames one leg
// carries the weight while the other swings past it, lifted.
Canvas player_side(int frame) {
  struct Pose {
    int near_foot_x, near_foot_lift, far_foot_x, far_foot_lift, near_hand_x, far_hand_x;
  };
  static const Pose kPoses[kWalkFrames] = {
      {9, 0, 9, 0, 9, 9}, {4, 0, 13, 0, 13, 5}, {9, 0, 10, 3, 10, 8}, {13, 0, 4, 0, 5, 13}, {10, 3, 9, 0, 8, 10}};
  const Pose& p = kPoses[frame];
  Canvas c(18, 44, kClear);
  const uint32_t shirt = sample::player_shirt(), trousers = sample::player_trousers();
  const uint32_t far_shirt = mix(shirt, 0, 0.3), far_trousers = mix(trousers, 0, 0.3);
  // The far arm and leg first, the body and the near ones over them.
  limb(c, 9, 14, p.far_hand_x, 26, 3, far_shirt);
  c.rect(p.far_hand_x - 1, 26, p.far_hand_x + 2, 29, mix(kSkin, 0, 0.2));
  limb(c, 9, 28, p.far_foot_x, 41 - p.far_foot_lift, 4, far_trousers);
  c.rect(p.far_foot_x - 4, 41 - p.far_foot_lift, p.far_foot_x + 2, 44 - p.far_foot_lift, kShoes);
  c.disc(9, 6, 5, kSkin);
  c.rect(5, 0, 14, 3, kHair);
  c.rect(10, 3, 15, 8, kHair);  // the back of the head
  c.set(4, 7, kSkin);           // the nose
  c.set(6, 5, kEye);
  c.rect(8, 12, 11, 13, kSkin);  // neck
  c.rect(6, 13, 13, 28, shirt);
  limb(c, 9, 28, p.near_foot_x, 41 - p.near_foot_lift, 4, trousers);
  c.rect(p.near_foot_x - 4, 41 - p.near_foot_lift, p.near_foot_x + 2, 44 - p.near_foot_lift, kShoes);
  limb(c, 9, 14, p.near_hand_x, 26, 3, shirt);
  c.rect(p.near_hand_x - 1, 26, p.near_hand_x + 2, 29, kSkin);
  return c;
}

// The walking view: the loops' frames, their sprites and the mirrored right
// loop. Each picture shows for the character's animation speed plus one frame.
constexpr int kFootstepSound = 1;  // "sound1.wav"
constexpr int kPadlockSound = 2;   // "sound2.wav"

data::View walking_view() {
  data::View v;
  std::memset(&v, 0, sizeof v);
  v.loop_count = 4;
  auto frame = [&](int loop, int f, int sprite, bool mirrored) {
    data::ViewFrame& vf = v.frames[loop][f];
    vf.sprite = sprite;
    vf.delay = 0;
    vf.sound = (f == 1 || f == 3) ? kFootstepSound : -1;  // a step where a foot lands
    vf.flags = mirrored ? 1 : 0;  // bit 0: drawn mirrored
    v.frame_counts[loop] = static_cast<int16_t>(f + 1);
  };
  for (int f = 0; f < kWalkFrames; f++) {
    frame(0, f, f == 0 ? kPlayer : kWalkDown + f - 1, false);
    frame(1, f, kWalkLeft + f, false);
    frame(2, f, kWalkLeft + f, true);
    frame(3, f, kWalkUp + f, false);
  }
  return v;
}

Canvas signpost_sprite() {
  Canvas c(30, 40, kClear);
  c.rect(13, 10, 17, 40, rgb(110, 70, 35));
  c.rect(1, 2, 29, 16, rgb(170, 120, 60));
  c.rect(1, 2, 29, 3, rgb(200, 150, 90));
  for (int row : {6, 10})
    for (int x = 5; x < 25; x++)
      if (x % 6 != 4) c.set(x, row, rgb(70, 40, 20));
  return c;
}

Canvas boat_sprite() {
  Canvas c(60, 44, kClear);
  for (int y = 30; y < 44; y++) {
    const int inset = (y - 30) * 2 / 3;
    c.rect(inset, y, 60 - inset, y + 1, y < 33 ? rgb(150, 90, 40) : rgb(100, 55, 25));
  }
  c.rect(29, 2, 31, 30, rgb(80, 60, 40));  // mast
  for (int y = 4; y < 28; y++) c.rect(31, y, 31 + (y - 4) * 22 / 24, y + 1, rgb(225, 225, 235));
  return c;
}

Canvas lantern_sprite() {
  Canvas c(12, 18, kClear);
  c.rect(3, 0, 9, 2, rgb(40, 40, 40));
  c.rect(2, 2, 10, 15, rgb(50, 50, 50));
  c.rect(3, 3, 9, 14, rgb(255, 220, 110));
  c.rect(5, 5, 7, 12, rgb(255, 250, 200));
  c.rect(1, 15, 11, 18, rgb(40, 40, 40));
  return c;
}

// The lantern with its flame burning low, and the view (2) it flickers
// through: bright, low, bright for longer, low.
Canvas lantern_dim_sprite() {
  Canvas c = lantern_sprite();
  c.rect(3, 3, 9, 14, rgb(200, 130, 50));
  c.rect(5, 8, 7, 12, rgb(255, 200, 120));
  return c;
}

data::View lantern_view() {
  data::View v;
  std::memset(&v, 0, sizeof v);
  v.loop_count = 1;
  const int frames[][2] = {{kLantern, 6}, {kLanternDim, 2}, {kLantern, 11}, {kLanternDim, 3}};
  for (int f = 0; f < 4; f++) {
    v.frames[0][f].sprite = frames[f][0];
    v.frames[0][f].delay = static_cast<int16_t>(frames[f][1]);
    v.frames[0][f].sound = -1;
  }
  v.frame_counts[0] = 4;
  return v;
}

// The harbour's room script: on its first frame the lantern (object 1)
// takes view 2 and flickers for ever.
const char* const kHarbourScript =
    ".data\n"
    "lit: .int 0\n"
    ".code\n"
    ".func repeatedly_execute_always$0\n"
    "sourceline 1\n"
    "$mov mar, @data lit\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz already_lit\n"
    "$mov mar, @data lit\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, 1\n$mov cx, 2\nfarcall SetObjectView, bx, cx\n"
    "$mov bx, 1\n$farpush bx\n$mov bx, 0\n$farpush bx\n$farpush bx\n$mov bx, 1\n$farpush bx\n"
    "setfuncargs 4\n$mov ax, @import AnimateObject\n$farcall ax\nfarsubsp 4\n"
    "already_lit:\n"
    "ret\n";

// ---- Rooms.
struct RoomPicture {
  Canvas background{kRoomW, kRoomH, 0};
  Mask walkbehind;
  Mask walkable;  // area 1 where the player can stand
  Mask hotspots;  // hotspot 1: the tree, the moon
  std::vector<int16_t> baselines;  // one per area, area 0 first
};

// Room 1: rolling hills under a dusk sky, a tree and a bush in front.
RoomPicture meadow() {
  RoomPicture r;
  Canvas& c = r.background;
  c.vertical_gradient(0, 125, rgb(30, 40, 110), rgb(250, 150, 80));  // the hills cover its foot
  c.disc(240, 96, 16, rgb(255, 220, 120));
  for (int x = 0; x < kRoomW; x++) {
    const int far_hill = 100 + static_cast<int>(8 * std::sin(x / 23.0) + 5 * std::sin(x / 9.0 + 1));
    const int near_hill = sample::meadow_grass_top(x);
    // Hotspot 3 the sky, 4 the sun, 5 the far hills (the tree, painted
    // later, takes its own pixels).
    for (int y = 0; y < far_hill; y++)
      r.hotspots.set(x, y, (x - 240) * (x - 240) + (y - 96) * (y - 96) <= 16 * 16 ? 4 : 3);
    for (int y = far_hill; y < near_hill; y++) r.hotspots.set(x, y, 5);
    for (int y = far_hill; y < kRoomH; y++) c.set(x, y, mix(rgb(90, 110, 120), rgb(70, 120, 90), (y - far_hill) / 20.0));
    for (int y = near_hill; y < kRoomH; y++) c.set(x, y, mix(rgb(70, 150, 60), rgb(30, 90, 30), (y - near_hill) / 80.0));
  }
  Dice dice{7};
  for (int i = 0; i < 400; i++) {
    const int x = dice.roll(kRoomW), y = 125 + dice.roll(kRoomH - 125);
    c.set(x, y, rgb(100, 190, 80));
    c.set(x, y - 1, rgb(60, 140, 50));
  }
  const Canvas open = c;
  // The tree: area 1, its foot at y 182.
  c.rect(90, 70, 106, 182, rgb(90, 60, 30));
  c.rect(94, 70, 97, 182, rgb(120, 85, 45));
  for (auto [x, y, rad] : {std::array<int, 3>{98, 50, 30}, {76, 66, 20}, {120, 64, 22}, {98, 80, 18}})
    c.disc(x, y, rad, rgb(40, 110 + rad, 40));
  r.walkbehind.trace(c, open, 40, 0, 160, 182, 1);
  r.hotspots.trace(c, open, 40, 0, 160, 182, 1);
  // The bush: area 2, its foot at y 190.
  for (auto [x, y, rad] : {std::array<int, 3>{228, 178, 14}, {248, 172, 16}, {266, 180, 12}})
    c.disc(x, y, rad, rgb(30, 100 + rad * 3, 35));
  r.walkbehind.trace(c, open, 200, 150, 290, 195, 2);
  r.hotspots.trace(c, open, 200, 150, 290, 195, 2);
  r.baselines = {0, 182, 190};
  for (int y = 0; y < kRoomH; y++)
    for (int x = 0; x < kRoomW; x++)
      if (sample::meadow_walkable(x, y)) r.walkable.set(x, y, 1);
  return r;
}

// Room 2: a harbour at night, the moon over the sea, crates on the pier.
RoomPicture harbour() {
  RoomPicture r;
  Canvas& c = r.background;
  c.vertical_gradient(0, 100, rgb(5, 5, 30), rgb(40, 50, 100));
  Dice dice{11};
  for (int i = 0; i < 90; i++) {
    const int x = dice.roll(kRoomW), y = dice.roll(90);
    c.set(x, y, mix(rgb(40, 50, 100), rgb(255, 255, 230), 1.0 - y / 120.0));
  }
  // Hotspot 3 the sky, 2 the sea (the moon, 1, is set over the sky below).
  for (int y = 0; y < 150; y++)
    for (int x = 0; x < kRoomW; x++) r.hotspots.set(x, y, y < 100 ? 3 : 2);
  // The crescent: the moon's disc less a disc beside it.
  for (int y = 22; y <= 50; y++)
    for (int x = 56; x <= 84; x++)
      if ((x - 70) * (x - 70) + (y - 36) * (y - 36) <= 14 * 14 && (x - 76) * (x - 76) + (y - 32) * (y - 32) > 12 * 12)
        c.set(x, y, rgb(240, 240, 210));
  for (int y = 20; y <= 52; y++)
    for (int x = 54; x <= 86; x++)
      if ((x - 70) * (x - 70) + (y - 36) * (y - 36) <= 16 * 16) r.hotspots.set(x, y, 1);
  c.vertical_gradient(100, 150, rgb(20, 40, 80), rgb(10, 25, 55));
  for (int y = 104; y < 150; y += 5)
    for (int x = (y * 7) % 23; x < kRoomW; x += 23 + y % 7) c.rect(x, y, x + 6 + y % 5, y + 1, rgb(60, 90, 140));
  c.rect(0, 150, kRoomW, kRoomH, rgb(110, 80, 50));
  for (int y = 150; y < kRoomH; y += 8) c.rect(0, y, kRoomW, y + 1, rgb(70, 50, 30));
  for (int y = 150; y < kRoomH; y += 8)
    for (int x = (y / 8 % 2) * 30; x < kRoomW; x += 60) c.rect(x, y, x + 1, y + 8, rgb(70, 50, 30));
  const Canvas open = c;
  // The crates: area 1, their foot at y 192.
  const uint32_t wood = rgb(160, 120, 70), edge = rgb(90, 60, 30);
  for (auto [x0, y0, x1, y1] : {std::array<int, 4>{70, 150, 110, 192}, {108, 162, 138, 192}, {78, 122, 104, 150}}) {
    c.rect(x0, y0, x1, y1, edge);
    c.rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, wood);
    for (int k = 0; k < std::min(x1 - x0, y1 - y0) - 4; k++) c.set(x0 + 2 + k, y0 + 2 + k, edge);
  }
  r.walkbehind.trace(c, open, 60, 110, 150, 192, 1);
  r.hotspots.trace(c, open, 60, 110, 150, 192, 4);
  r.baselines = {0, 192};
  for (int y = 0; y < kRoomH; y++)
    for (int x = 0; x < kRoomW; x++)
      if (sample::harbour_walkable(x, y)) r.walkable.set(x, y, 1);
  return r;
}

// The harbour's second background frame: the waves' highlights moved along,
// left and right of the crates, so that the sea shimmers as the two frames
// take turns.
Canvas harbour_shimmer(const Canvas& background) {
  Canvas c = background;
  for (int y = 100; y < 150; y++) {
    const uint32_t sea = mix(rgb(20, 40, 80), rgb(10, 25, 55), (y - 100) / 50.0);
    for (int x = 0; x < kRoomW; x++)
      if (x < 60 || x >= 150) c.set(x, y, sea);
  }
  for (int y = 106; y < 150; y += 5)
    for (int x = (y * 5) % 19; x < kRoomW; x += 21 + y % 5)
      for (int k = 0; k < 5 + y % 4; k++)
        if (x + k < 60 || x + k >= 150) c.set(x + k, y, rgb(70, 105, 155));
  return c;
}

// Room 3: the lighthouse island at dawn. A path climbs from the shore at
// the front to the lighthouse's door far away, so the player shrinks as they
// walk up it; a rock in front of the path hides who walks behind it.
RoomPicture lighthouse() {
  RoomPicture r;
  Canvas& c = r.background;
  c.vertical_gradient(0, 80, rgb(90, 70, 140), rgb(255, 180, 140));
  c.disc(60, 80, 14, rgb(255, 230, 160));  // the sun on the horizon
  c.vertical_gradient(80, 110, rgb(120, 110, 150), rgb(60, 70, 120));  // the sea, over the sun's foot
  for (int y = 84; y < 110; y += 4)
    for (int x = (y * 3) % 17; x < kRoomW; x += 19 + y % 5) c.rect(x, y, x + 5, y + 1, rgb(230, 170, 140));
  for (int x = 0; x < kRoomW; x++) {
    const int shore = sample::lighthouse_ground_top(x);
    for (int y = shore; y < kRoomH; y++) c.set(x, y, mix(rgb(150, 140, 90), rgb(80, 110, 60), (y - shore) / 70.0));
  }
  // Hotspot 5 the sky, 6 the sun over the horizon, 4 the sea.
  for (int x = 0; x < kRoomW; x++)
    for (int y = 0; y < sample::lighthouse_ground_top(x); y++)
      r.hotspots.set(x, y, y >= 80 ? 4 : (x - 60) * (x - 60) + (y - 80) * (y - 80) <= 14 * 14 ? 6 : 5);
  // The path: sand, narrow at the door and wide at the front (hotspot 3).
  for (int y = 112; y < kRoomH; y++) {
    const int half = 8 + (y - 112) * 60 / 88;
    const int mid = 236 - (y - 112) * 76 / 88;
    c.rect(mid - half, y, mid + half, y + 1, mix(rgb(220, 200, 150), rgb(200, 170, 120), (y - 112) / 88.0));
    for (int x = mid - half; x < mid + half; x++) r.hotspots.set(x, y, 3);
  }
  // The lighthouse: white and red bands, the lamp lit, its door at the foot.
  for (int y = 20; y < 112; y++) {
    const int half = 9 + (y - 20) / 8;
    c.rect(236 - half, y, 236 + half, y + 1, (y / 12) % 2 ? rgb(200, 50, 50) : rgb(240, 240, 235));
  }
  c.rect(226, 10, 247, 20, rgb(255, 240, 150));  // the lamp
  c.rect(224, 6, 249, 10, rgb(50, 50, 60));
  c.rect(231, 96, 242, 112, rgb(80, 50, 30));  // the door
  for (int y = 6; y < 112; y++)  // hotspot 1: the lighthouse, lamp and door
    for (int x = 220; x < 254; x++)
      if (std::abs(x - 236) <= (y < 20 ? 12 : 9 + (y - 20) / 8)) r.hotspots.set(x, y, 1);
  const Canvas open = c;
  // The rock: area 1, its foot at y 186.
  for (auto [x, y, rad] : {std::array<int, 3>{70, 170, 22}, {98, 176, 16}, {50, 180, 12}})
    c.disc(x, y, rad, rgb(110 - rad, 105 - rad, 100 - rad));
  c.rect(34, 180, 116, 186, rgb(85, 80, 75));
  r.walkbehind.trace(c, open, 20, 140, 130, 186, 1);
  r.hotspots.trace(c, open, 20, 140, 130, 186, 2);
  r.baselines = {0, 186};
  for (int y = 0; y < kRoomH; y++)
    for (int x = 0; x < kRoomW; x++)
      if (sample::lighthouse_walkable(x, y)) r.walkable.set(x, y, 1);
  return r;
}

testkit::RoomSpec room_spec(const RoomPicture& pic) {
  testkit::RoomSpec room = testkit::minimal_room();
  room.color_depth = 4;
  room.background.pixels = le_bytes(pic.background.px);
  room.walkbehind_mask.pixels = pic.walkbehind.px;
  room.walkbehind_baselines = pic.baselines;
  room.walkable_mask.pixels = pic.walkable.px;
  room.hotspot_mask.pixels = pic.hotspots.px;
  return room;
}

// Hotspot 1 of a room: its look and interact handlers ("hotspot1_a",
// "hotspot1_b") in the room script.
testkit::RoomHotspotSpec hotspot(const std::string& name, int walk_x = 0, int walk_y = 0) {
  testkit::RoomHotspotSpec h;
  h.name = name;
  h.walk_x = static_cast<int16_t>(walk_x);  // 0: none (what is far off is acted on from where the player stands)
  h.walk_y = static_cast<int16_t>(walk_y);
  // Events by number: 0 standing on it (nothing), 1 looking at it, 2
  // interacting with it.
  h.interaction.event_types = {0, 1, 2};
  h.interaction.responses.push_back(nullptr);
  for (int letter = 0; letter < 2; letter++) {
    testkit::CommandListSpec list;
    testkit::CommandSpec run;
    run.type = 1;
    run.args[0].value = letter;
    list.commands.push_back(run);
    h.interaction.responses.push_back(std::make_shared<testkit::CommandListSpec>(list));
  }
  return h;
}

testkit::RoomObjectSpec object(const std::string& name, int sprite, int x, int top) {
  testkit::RoomObjectSpec o;
  o.name = name;
  o.sprite = static_cast<int16_t>(sprite);
  o.x = static_cast<int16_t>(x);
  o.y = static_cast<int16_t>(top);  // the room file gives the top edge
  return o;
}

// ---- Cursor modes: walk (an arrow), look (an eye) and interact (a hand),
// cycled by the right button. Each object has a look handler (the player
// walks up to it) and an interact handler (the player goes to the other
// room); the room scripts hold them.
Canvas cursor_picture(int mode) {
  Canvas c(11, 11, kClear);
  const uint32_t ink = mode == 0 ? rgb(250, 250, 250) : mode == 1 ? rgb(120, 220, 255) : rgb(255, 210, 80);
  const uint32_t edge = rgb(20, 20, 20);
  for (int y = 0; y < 11; y++)
    for (int x = 0; x < 11; x++) {
      bool in = false;
      if (mode == 0) in = x <= y && x + y / 2 < 11;                              // an arrow from the top left
      if (mode == 1) in = (x - 5) * (x - 5) + (y - 5) * (y - 5) * 4 <= 30;       // an eye
      if (mode == 2) in = (y >= 4 && x >= 1 && x <= 9) || (y < 4 && x % 2 == 1);  // a hand with fingers
      if (in) c.set(x, y, ink);
    }
  for (int y = 0; y < 11; y++)
    for (int x = 0; x < 11; x++)
      if (c.get(x, y) == ink && (x == 0 || y == 0 || x == 10 || y == 10 || c.get(x - 1, y) == kClear ||
                                 c.get(x + 1, y) == kClear || c.get(x, y - 1) == kClear || c.get(x, y + 1) == kClear))
        c.set(x, y, edge);
  if (mode == 1) c.set(5, 5, edge);  // the pupil
  return c;
}

// The wait pointer: an hourglass, sand at the top and the bottom.
Canvas wait_cursor_picture() {
  Canvas c(9, 11, kClear);
  const uint32_t glass = rgb(230, 230, 230), sand = rgb(230, 190, 90), edge = rgb(20, 20, 20);
  for (int y = 0; y < 11; y++) {
    const int half = y <= 5 ? 4 - y * 4 / 5 : (y - 5) * 4 / 5;  // narrowest in the middle
    for (int x = 4 - half; x <= 4 + half; x++) c.set(x, y, (y < 3 || y > 8) ? sand : glass);
    c.set(4 - half, y, edge);
    c.set(4 + half, y, edge);
  }
  for (int x = 0; x < 9; x++) {
    c.set(x, 0, edge);
    c.set(x, 10, edge);
  }
  return c;
}

std::vector<data::MouseCursor> sample_cursors() {
  std::vector<data::MouseCursor> cursors;
  const char* names[] = {"Walk", "Look", "Interact"};
  for (int m = 0; m < 3; m++) {
    data::MouseCursor c{};
    c.picture = kCursorWalk + m;
    c.hotspot_x = c.hotspot_y = m == 0 ? 0 : 5;
    c.view = -1;
    c.flags = 4;  // in the right button's cycle
    std::strncpy(c.name, names[m], sizeof c.name - 1);
    cursors.push_back(c);
  }
  return cursors;
}

// ---- The icon bar: a GUI across the top that opens when the mouse goes to
// the top edge; its buttons pick the walk, look, interact, talk and
// use-inventory modes, and the last one quits (through "interface_click").
// Talk and use-inventory are not in the right button's cycle.
constexpr int kIconW = 24, kIconH = 18, kIconCount = 7;

Canvas icon_picture(int icon) {
  Canvas c(kIconW, kIconH, rgb(70, 60, 50));
  c.rect(1, 1, kIconW - 1, kIconH - 1, rgb(150, 130, 100));
  if (icon < 3) {
    const Canvas pointer = cursor_picture(icon);
    for (int y = 0; y < pointer.h; y++)
      for (int x = 0; x < pointer.w; x++)
        if (pointer.get(x, y) != kClear) c.set(6 + x, 3 + y, pointer.get(x, y));
  } else if (icon == 3) {  // a speech bubble
    c.rect(5, 4, 19, 11, rgb(250, 250, 250));
    c.rect(8, 11, 10, 14, rgb(250, 250, 250));
  } else if (icon == 6) {  // a chest
    c.rect(5, 5, 19, 15, rgb(150, 100, 40));
    c.rect(5, 8, 19, 9, rgb(90, 60, 20));
    c.rect(11, 8, 13, 11, rgb(230, 200, 60));
  } else if (icon == 4) {  // a bag
    c.rect(6, 6, 18, 15, rgb(120, 70, 30));
    c.rect(9, 3, 15, 6, rgb(120, 70, 30));
  } else {  // a cross
    for (int i = 0; i < 10; i++) {
      c.rect(7 + i, 4 + i, 9 + i, 5 + i, rgb(200, 30, 30));
      c.rect(15 - i, 4 + i, 17 - i, 5 + i, rgb(200, 30, 30));
    }
  }
  return c;
}

void add_icon_bar(testkit::GameSpec& game) {
  data::GUIMain bar = testkit::make_gui("gIconBar", 0, 0, kRoomW, kIconH + 4, data::kPopupMouseY);
  bar.popup_y = 3;
  bar.background_sprite = kIconBar;
  for (int i = 0; i < kIconCount; i++) {
    testkit::add_control(bar, data::kGuiButton, i);
    testkit::ButtonSpec b;
    b.x = 4 + i * (kIconW + 4), b.y = 2, b.width = kIconW, b.height = kIconH;
    b.picture = b.current_picture = b.mouse_over_picture = b.pushed_picture = i < 6 ? kIconWalk + i : kIconChest;
    b.left_click_action = i < 5 ? 1 : 2;  // set the cursor mode, or run interface_click
    b.left_click_data = i;
    game.gui.buttons.push_back(b);
  }
  game.gui.guis.push_back(bar);
  for (int m = 3; m < 5; m++) {
    data::MouseCursor c{};
    c.picture = m == 3 ? kCursorTalk : kIconWalk + m;
    if (m == 3) c.hotspot_x = 1, c.hotspot_y = 10;  // the tip of the bubble's tail
    c.view = -1;
    std::strncpy(c.name, m == 3 ? "Talk" : "UseInv", sizeof c.name - 1);
    game.cursors.push_back(c);
  }
  // The engine's own pointers, in no cycle: 5 picks up (the hand), 6 points
  // (the arrow: the icon bar, the options of a conversation, the inventory
  // window) and 7 waits (the hourglass: blocking speech and waits).
  const int pictures[] = {kCursorInteract, kCursorWalk, kCursorWait};
  const char* names[] = {"PickUp", "Pointer", "Wait"};
  for (int i = 0; i < 3; i++) {
    data::MouseCursor c{};
    c.picture = pictures[i];
    c.hotspot_x = c.hotspot_y = i == 1 ? 0 : 4;
    c.view = -1;
    std::strncpy(c.name, names[i], sizeof c.name - 1);
    game.cursors.push_back(c);
  }
}

// The talk pointer: a small speech bubble, its tail at the bottom left
// where it points.
Canvas talk_cursor_picture() {
  Canvas c(12, 11, kClear);
  const uint32_t ink = rgb(250, 250, 250), edge = rgb(20, 20, 20);
  c.rect(1, 0, 12, 7, edge);
  c.rect(2, 1, 11, 6, ink);
  for (int k = 0; k < 4; k++) c.rect(1, 7 + k, 4 - k, 8 + k, edge);  // the tail, down to (1, 10)
  c.rect(2, 6, 3, 8, ink);
  return c;
}

// ---- Something to pick up and someone to meet in the meadow: a key lies on
// the grass (object 1), and a cat (character 1) sits by the hill. Their
// handlers are script functions (each walks the player up to it first).
// Looking at either shows a line about it in a box; using the key takes it
// off the grass and gives it (item 1, its inventory picture the key's
// sprite); using the cat makes it follow the player closely from then on,
// into the harbour too.
constexpr int kKeyX = 40, kKeyY = 184;  // the key's foot
constexpr int kCatX = 290, kCatY = 150;
constexpr int kCatView = 3;

Canvas key_sprite() {
  Canvas c(14, 6, kClear);
  const uint32_t brass = rgb(230, 190, 60), dark = rgb(150, 110, 30);
  c.rect(0, 0, 5, 6, brass);
  c.rect(2, 2, 3, 4, kClear);  // the bow's hole
  c.rect(5, 2, 14, 4, brass);
  c.rect(10, 4, 11, 6, dark);  // the bit's teeth
  c.rect(12, 4, 13, 6, dark);
  return c;
}

// The chain from the boat down to the pier, and the padlock at its foot.
Canvas padlock_sprite() {
  Canvas c(12, 26, kClear);
  const uint32_t iron = rgb(120, 120, 130), dark = rgb(60, 60, 70);
  for (int y = 0; y < 16; y += 4) {  // the links
    c.rect(4, y, 8, y + 3, iron);
    c.rect(5, y + 1, 7, y + 2, kClear);
  }
  c.rect(3, 15, 9, 19, dark);  // the shackle
  c.rect(5, 16, 7, 19, kClear);
  c.rect(1, 19, 11, 26, rgb(180, 150, 70));  // the body
  c.rect(5, 21, 7, 24, dark);  // the keyhole
  return c;
}

// The cat sitting, facing left (its right loop draws it mirrored).
Canvas cat_sprite() {
  Canvas c(14, 12, kClear);
  const uint32_t fur = rgb(60, 60, 70), eye = rgb(120, 230, 90);
  c.rect(4, 4, 13, 12, fur);  // the body
  c.rect(0, 1, 6, 6, fur);    // the head
  c.set(0, 0, fur), c.set(5, 0, fur);  // the ears
  c.set(2, 3, eye);
  c.rect(12, 2, 14, 10, fur);  // the tail
  return c;
}

// The cat's view: every walking loop shows its one picture.
data::View cat_view() {
  data::View v;
  std::memset(&v, 0, sizeof v);
  v.loop_count = 4;
  for (int loop = 0; loop < 4; loop++) {
    v.frame_counts[loop] = 1;
    v.frames[loop][0].sprite = kCat;
    v.frames[loop][0].sound = -1;
    v.frames[loop][0].flags = loop == 2 ? 1 : 0;
  }
  return v;
}

testkit::CommandSpec command(int type, std::vector<int32_t> args) {
  testkit::CommandSpec c;
  c.type = type;
  for (size_t i = 0; i < args.size() && i < 5; i++) c.args[i].value = args[i];
  return c;
}

std::shared_ptr<testkit::CommandListSpec> commands(std::vector<testkit::CommandSpec> list) {
  auto l = std::make_shared<testkit::CommandListSpec>();
  l->commands = std::move(list);
  return l;
}

// A conversation with the cat (topic 0): a greeting the cat answers, which
// ends the talk; a question it answers once only, back to the options; a
// save in the middle of the talk (the global script's "dialog_request" 1
// opens the save dialog), back to the options; and a goodbye.
constexpr int kSaveGameRequest = 1;  // "dialog_request"'s value for the save dialog
testkit::DialogSpec cat_conversation() {
  testkit::DialogSpec d;
  const char* options[] = {"HELLO, CAT.", "WHO IS A GOOD CAT?", "WAIT, I WANT TO SAVE THE GAME.", "GOODBYE."};
  for (int o = 0; o < 4; o++) {
    std::snprintf(d.topic.option_names[o], sizeof d.topic.option_names[o], "%s", options[o]);
    d.topic.option_flags[o] = 1;
  }
  d.topic.option_flags[2] = 1 | 4;  // the player does not say it
  d.topic.option_count = 4;
  // Entry 0 shows the options; option 1: the cat (character 1) says line 0,
  // stop; option 2: it says line 1 and the option goes for good; option 3:
  // the save request, then the options again; option 4: stop.
  d.code = {4, 1, 1, 0, 0, 0, 5, 1, 1, 0, 1, 0, 6, 1, 0, 4, 5, 7, kSaveGameRequest, 0, 4};
  d.topic.startup_entry_point = 0;
  d.topic.entry_points[0] = 1;
  d.topic.entry_points[1] = 7;
  d.topic.entry_points[2] = 17;
  d.topic.entry_points[3] = 16;
  d.has_code = true;
  return d;
}

// The events of an interaction record by number, each running the script
// function of its letter: the first event "_a", the next "_b" and so on. The
// record holds every event up to the last; the others have no commands.
void run_handlers(testkit::InteractionSpec& record, const std::vector<int>& events) {
  record.event_types.clear();
  record.responses.assign(static_cast<size_t>(events.back() + 1), nullptr);
  for (int e = 0; e <= events.back(); e++) record.event_types.push_back(e);
  for (size_t letter = 0; letter < events.size(); letter++)
    record.responses[static_cast<size_t>(events[letter])] = commands({command(1, {static_cast<int32_t>(letter)})});
}

// The key (object 1 of the meadow, item 1) and the cat (character 1) with
// their handlers (look, interact, talk and use the item in hand: the room
// script's "object1_a" to "_d", the global script's "character1_a" to "_d";
// the key in the inventory window: "inventory1_a" to look, "_b" to use an
// item on it), and the cat's conversation.
void add_key_and_cat(testkit::GameSpec& game, testkit::RoomSpec& meadow) {
  game.messages[996] = "YOU ARE CARRYING NOTHING.";  // the inventory window, empty
  game.items = {testkit::make_item("", 0), testkit::make_item("Key", kKey)};
  game.header.inventory_count = 2;
  game.item_interactions.resize(2);
  run_handlers(game.item_interactions[1], {0, 3});
  game.views.push_back(cat_view());
  data::Character cat = testkit::make_character("Cat", "cCat", 1, kCatX, kCatY);
  cat.normal_view = cat.view = kCatView - 1;
  cat.walk_speed = 4;
  game.characters.push_back(cat);
  testkit::InteractionSpec cat_events;
  run_handlers(cat_events, {0, 1, 2, 3});
  game.character_interactions = {testkit::InteractionSpec{}, cat_events};
  game.dialogs = {cat_conversation()};
  game.dialog_lines = {"MEOW.", "PURR..."};

  testkit::RoomObjectSpec key = object("Key", kKey, kKeyX, kKeyY - 6);
  run_handlers(key.interaction, {0, 1, 2, 3});
  meadow.objects.push_back(key);
}

// ---- The font: capitals, digits and a little punctuation, 5x7 in 6x8 cells;
// small letters show as capitals.
struct GlyphRows {
  char c;
  uint8_t rows[7];  // five bits each, the leftmost pixel highest
};
const GlyphRows kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x11, 0x1F, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}}, {'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
    {'\'', {0x0C, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},  // the caret of text boxes
};

testkit::WfnSpec sample_font() {
  testkit::WfnSpec font;
  for (testkit::WfnGlyph& g : font.glyphs) {  // unknown characters: a blank cell
    g.width = 6;
    g.rows.assign(8, std::string(6, '.'));
  }
  font.glyphs[static_cast<int>(' ')].width = 4;
  font.glyphs[static_cast<int>(' ')].rows.assign(8, std::string(4, '.'));
  for (const GlyphRows& glyph : kGlyphs) {
    std::vector<std::string> rows(8, std::string(6, '.'));
    for (int y = 0; y < 7; y++)
      for (int x = 0; x < 5; x++)
        if (glyph.rows[y] & (0x10 >> x)) rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
    const unsigned char c = static_cast<unsigned char>(glyph.c);
    font.glyphs[c].rows = rows;
    if (c >= 'A' && c <= 'Z') font.glyphs[c - 'A' + 'a'].rows = rows;
  }
  return font;
}

// ---- Script pieces shared by the global and the room scripts.

// Code that leaves in cx the address of the string of the room the player is
// in (the global script's "room"): one, two or three. `tag` keeps its labels
// apart from the other picks of the script.
std::string pick_by_room(const std::string& tag, const std::string& s1, const std::string& s2,
                         const std::string& s3) {
  return "$mov cx, @str " + s2 + "\n"
         "$mov mar, @data room\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz pick_" + tag + "_not1\n"
         "$mov cx, @str " + s1 + "\njmp pick_" + tag + "_done\n"
         "pick_" + tag + "_not1:\n"
         "$mov mar, @data room\n$memread ax\n$mov bx, 3\n$$cmp ax, bx\njz pick_" + tag + "_done\n"
         "$mov cx, @str " + s3 + "\n"
         "pick_" + tag + "_done:\n";
}

// A text in a box until a key or a click, and a line the player says.
std::string display(const std::string& str) { return "$mov bx, @str " + str + "\nfarcall Display, bx\n"; }
std::string say(const std::string& str) {
  return "$mov bx, 0\n$mov cx, @str " + str + "\nfarcall DisplaySpeech, bx, cx\n";
}
// With the test switch on (global int 10, set at the start), saves the
// screen as `str`; `tag` names the label.
std::string shot(const std::string& tag, const std::string& str) {
  return "$mov bx, 10\nfarcall GetGlobalInt, bx\n$mov bx, 1\n$$cmp ax, bx\njz noshot_" + tag + "\n"
         "$mov bx, @str " + str + "\nfarcall SaveScreenShot, bx\n"
         "noshot_" + tag + ":\n";
}
std::string new_room(int room, int x, int y) {
  return "$mov ax, " + std::to_string(room) + "\n$mov bx, " + std::to_string(x) + "\n$mov cx, " + std::to_string(y) +
         "\nfarcall NewRoomEx, ax, bx, cx\n";
}

// Labels that each piece of generated code makes its own.
int g_label = 0;
std::string fresh(const std::string& name) { return name + std::to_string(++g_label); }

// A call of `function` with the given arguments (anything "$mov ax," takes),
// pushed last first.
std::string call(const std::string& function, const std::vector<std::string>& args) {
  std::string code;
  for (auto a = args.rbegin(); a != args.rend(); ++a) code += "$mov ax, " + *a + "\n$farpush ax\n";
  const std::string n = std::to_string(args.size());
  return code + "setfuncargs " + n + "\n$mov ax, @import " + function + "\n$farcall ax\nfarsubsp " + n + "\n";
}

// Every script that logs declares the log's file name, its mode and a slot
// for its handle.
std::string log_declarations() {
  return ".data\nlog_handle: .int 0\n.strings\nlog_name: .asciz \"replies.dat\"\nlog_mode: .asciz \"ab\"\n.code\n";
}

// With the test switch on: adds to "replies.dat" the room and the player's x
// and y (FileWriteInt each), then the text `str` as a line. Every reply the
// game gives is logged so, and every click that acts on something.
// With `at_mouse`, the mouse's x and y stand for the player's.
std::string log_line(const std::string& str, bool at_mouse = false) {
  const std::string skip = fresh("nolog_");
  auto write_int = [](const std::string& record, int offset) {
    return "$mov mar, @import " + record + "\n$add mar, " + std::to_string(offset) + "\n$memread bx\n"
           "$mov mar, @data log_handle\n$memread ax\nfarcall FileWriteInt, ax, bx\n";
  };
  const std::string where = at_mouse ? write_int("mouse", 0) + write_int("mouse", 4)
                                     : write_int("player", 20) + write_int("player", 24);
  return "$mov bx, 10\nfarcall GetGlobalInt, bx\n$mov bx, 1\n$$cmp ax, bx\njz " + skip + "\n"
         "$mov bx, @str log_name\n$mov cx, @str log_mode\nfarcall FileOpen, bx, cx\n"
         "$mov mar, @data log_handle\n$memwrite ax\n" + write_int("player", 12) + where +
         "$mov mar, @data log_handle\n$memread ax\n$mov bx, @str " + str + "\nfarcall FileWriteRawLine, ax, bx\n"
         "$mov mar, @data log_handle\n$memread ax\nfarcall FileClose, ax\n" + skip + ":\n";
}

// A reply: `text` (under the label `label`) in a box until a key or a click,
// or said by the player; logged either way.
std::string text_label(const std::string& label, const std::string& text) {
  return ".strings\n" + label + ": .asciz \"" + text + "\"\n.code\n";
}
std::string reply(const std::string& label, const std::string& text) {
  return text_label(label, text) + log_line(label) + display(label);
}
std::string reply_said(const std::string& label, const std::string& text) {
  return text_label(label, text) + log_line(label) + say(label);
}

// The player walks to (x, y) first, waiting, when the game's setting for
// walking to what is acted on is on (the hotspots' walk-to points follow the
// same setting in the engine).
constexpr int kAutoWalkOffset = 0x1C4;  // in "game"
std::string walk_first(int x, int y) {
  const std::string go = fresh("walk_"), done = fresh("walked_");
  return "$mov mar, @import game\n$add mar, " + std::to_string(kAutoWalkOffset) + "\n$memread ax\n"
         "$mov bx, 0\n$$cmp ax, bx\njz " + go + "\njmp " + done + "\n" + go + ":\n" +
         call("MoveCharacterBlocking", {"0", std::to_string(x), std::to_string(y), "0"}) + done + ":\n";
}

// Hotspot n's handlers: looking shows `look` in a box, interacting runs `use`.
std::string hotspot_script(int n, const std::string& look, const std::string& use) {
  const std::string h = "hotspot" + std::to_string(n);
  return ".func " + h + "_a$0\nsourceline 70\n" + reply(h + "_look", look) + "ret\n.func " + h +
         "_b$0\nsourceline 71\n" + use + "ret\n";
}

// An object's four handlers (look, interact, talk, use the item in hand),
// each walking the player to (x, y) first.
struct ObjectReplies {
  int x, y;
  std::string look, interact, talk, use;  // code each
};
std::string object_script(int n, const ObjectReplies& r) {
  const std::string o = "object" + std::to_string(n);
  std::string code;
  const std::string* parts[] = {&r.look, &r.interact, &r.talk, &r.use};
  for (int letter = 0; letter < 4; letter++)
    code += ".func " + o + "_" + static_cast<char>('a' + letter) + "$0\nsourceline " + std::to_string(100 + 10 * n + letter) +
            "\n" + walk_first(r.x, r.y) + *parts[letter] + "ret\n";
  return code;
}

// The meadow: the signpost (object 0) shows its text and leads to the
// harbour; picking up the key (object 1) makes it the item in hand; the tree,
// the bush, the sky, the sun and the hills (hotspots 1 to 5).
std::string meadow_script() {
  const std::string pick_up = call("ObjectOff", {"1"}) + call("AddInventory", {"1"}) +
                              "$mov bx, 1\nfarcall SetActiveInventory, bx\n"
                              // Holding it turns to the use-item mode; the player stays in the interact mode.
                              "$mov bx, 2\nfarcall SetCursorMode, bx\n" + reply_said("got_key", "A KEY!");
  return log_declarations() +
         object_script(0, {sample::kSignpostWalkX, sample::kSignpostWalkY,
                           reply("sign_look", "THE MEADOW[HARBOUR: NEXT ROOM"),
                           log_line("sign_go") + new_room(2, sample::kHarbourEntryX, sample::kHarbourEntryY),
                           reply("sign_talk", "THE SIGNPOST HAS NOTHING TO SAY."),
                           reply("sign_use", "THE KEY DOES NOT FIT THE SIGNPOST.")}) +
         text_label("sign_go", "TO THE HARBOUR.") +
         object_script(1, {sample::kKeyWalkX, sample::kKeyWalkY, reply("key_look", "A SMALL BRASS KEY IN THE GRASS."), pick_up,
                           reply("key_talk", "KEYS DO NOT TALK."), reply("key_use", "NOTHING HAPPENS.")}) +
         hotspot_script(1, "AN OLD OAK, TALLER THAN THE HILLS.", reply("tree_use", "THE BARK IS ROUGH AND WARM.")) +
         hotspot_script(2, "A THICK GREEN BUSH.", reply("bush_use", "IT IS FULL OF THORNS.")) +
         hotspot_script(3, "THE SKY DARKENS OVER THE MEADOW.", reply("sky_use", "I CANNOT REACH THE SKY.")) +
         hotspot_script(4, "THE SUN IS SETTING.", reply("sun_use", "IT IS FAR TOO FAR AWAY.")) +
         hotspot_script(5, "GREEN HILLS AS FAR AS I CAN SEE.", reply("hills_use", "THEY ARE TOO FAR TO WALK TO NOW."));
}

// The harbour: the boat (object 0) is chained to the pier by a padlock
// (object 2). The key used on either opens the padlock (global int 1 is set,
// the chain goes, the key is used up); then using the boat sails to the
// lighthouse island, the room changing box by box. The lantern (object 1)
// flickers (kHarbourScript); the moon, the sea, the sky and the crates are
// hotspots 1 to 4. Walking off the pier's left end (the left edge, the
// room's event 0, "room_a") leads back to the meadow.
std::string harbour_script() {
  const std::string use_key =
      "$mov mar, @import player\n$add mar, 52\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz wrong_item\n"
      "$mov bx, 1\n$mov cx, 1\nfarcall SetGlobalInt, bx, cx\n"
      "$mov bx, 2\nfarcall ObjectOff, bx\n"
      "$mov bx, 1\nfarcall LoseInventory, bx\n"
      "$mov bx, 0\nfarcall SetCursorMode, bx\n"
      "$mov bx, " + std::to_string(kPadlockSound) + "\nfarcall PlaySound, bx\n"
      + reply_said("unlocked", "THE KEY FITS!") + shot("unlocked", "unlocked_shot") + "ret\n"
      "wrong_item:\n" + reply("no_use", "THAT DOES NOT HELP.") + "ret\n";
  const std::string boat_go = "$mov bx, 1\nfarcall GetGlobalInt, bx\n$mov bx, 0\n$$cmp ax, bx\njz boat_free\n" +
                              reply_said("boat_locked", "THE CHAIN IS LOCKED.") + "ret\n"
                              "boat_free:\n" + log_line("boat_sail") + "$mov bx, 3\nfarcall SetScreenTransition, bx\n" +
                              new_room(3, sample::kLighthouseEntryX, sample::kLighthouseEntryY);
  return std::string(kHarbourScript) + log_declarations() +
         ".strings\n"
         "unlocked_shot: .asciz \"unlocked.bmp\"\n"
         "boat_sail: .asciz \"TO THE ISLAND.\"\n"
         ".code\n" +
         object_script(0, {sample::kBoatWalkX, sample::kBoatWalkY, reply("boat_look", "A LITTLE BOAT, CHAINED TO THE PIER."),
                           boat_go, reply("boat_talk", "BOATS DO NOT TALK BACK."), "call use_key\n"}) +
         object_script(1, {sample::kLanternWalkX, sample::kLanternWalkY, reply("lantern_look", "THE LANTERN BURNS ALL NIGHT."),
                           reply_said("lantern_use", "IT IS TOO HOT TO TOUCH."),
                           reply("lantern_talk", "THE FLAME ONLY FLICKERS."),
                           reply("lantern_key", "THE LANTERN HAS NO LOCK.")}) +
         object_script(2, {sample::kPadlockWalkX, sample::kPadlockWalkY, reply("lock_look", "A HEAVY PADLOCK HOLDS THE CHAIN."),
                           reply_said("lock_use", "IT WILL NOT OPEN WITHOUT A KEY."),
                           reply("lock_talk", "THE PADLOCK SAYS NOTHING."), "call use_key\n"}) +
         "use_key:\nsourceline 9\n" + use_key +
         hotspot_script(1, "A THIN MOON OVER THE SEA.", reply("moon_use", "IT IS FAR TOO HIGH TO REACH.")) +
         hotspot_script(2, "THE SEA IS CALM TONIGHT.", reply("sea_use", "THE WATER IS COLD.")) +
         hotspot_script(3, "STARS OVER THE HARBOUR.", reply("sky_use", "I CANNOT REACH THE STARS.")) +
         hotspot_script(4, "OLD CRATES, NAILED SHUT.", reply("crates_use", "THEY ARE TOO HEAVY TO MOVE.")) +
         ".func room_a$0\nsourceline 80\n" +
         new_room(1, sample::kMeadowReturnX, sample::kMeadowReturnY) + "ret\n";
}

// The lighthouse island: looking at the lighthouse (hotspot 1) shows a line
// about it; using it walks the player up the path to its door, and the game
// ends: the player's last line, then the end in a box that only a key takes
// away (or half a minute), and QuitGame. The rock, the path, the sea, the sky
// and the sun are hotspots 2 to 6.
constexpr int kSkipDisplayModeOffset = 0x11C;  // in "game": how text boxes go away
constexpr int kTextSpeedOffset = 0xF4;         // in "game": letters a second a text box stays for
std::string lighthouse_script() {
  return log_declarations() +
         ".data\nisland_log: .int 0\n"
         ".strings\n"
         "end_shot: .asciz \"ending.bmp\"\n"
         "island_name: .asciz \"island.dat\"\n"
         "island_mode: .asciz \"wb\"\n"
         ".code\n"
         // With the test switch on: the player's x and y every frame, blocking
         // walks too, in "island.dat".
         ".func repeatedly_execute_always$0\nsourceline 90\n"
         "$mov bx, 10\nfarcall GetGlobalInt, bx\n$mov bx, 1\n$$cmp ax, bx\njz island_done\n"
         "$mov mar, @data island_log\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz island_open\n"
         "$mov bx, @str island_name\n$mov cx, @str island_mode\nfarcall FileOpen, bx, cx\n"
         "$mov mar, @data island_log\n$memwrite ax\n"
         "island_open:\n"
         "$mov mar, @data island_log\n$memread ax\n$mov mar, @import player\n$add mar, 20\n$memread bx\n"
         "farcall FileWriteInt, ax, bx\n"
         "$mov mar, @data island_log\n$memread ax\n$mov mar, @import player\n$add mar, 24\n$memread bx\n"
         "farcall FileWriteInt, ax, bx\n"
         "island_done:\nret\n" +
         hotspot_script(1, "THE OLD LIGHTHOUSE. ITS LAMP STILL BURNS.",
                        call("MoveCharacterBlocking", {"0", "236", std::to_string(sample::kLighthouseFarY + 2), "0"}) +
                            // The line is spoken: its voice is cPla1 in the speech archive.
                            reply_said("home", "&1 HOME AT LAST.") + shot("ending", "end_shot") +
                            // Keys pressed before the box are ignored while the game waits.
                            "$mov bx, 20\nfarcall Wait, bx\n"
                            // The end stays until a key (or half a minute); clicks leave it.
                            "$mov mar, @import game\n$add mar, " + std::to_string(kSkipDisplayModeOffset) +
                            "\n$mov ax, 1\n$memwrite ax\n"
                            "$mov mar, @import game\n$add mar, " + std::to_string(kTextSpeedOffset) +
                            "\n$mov ax, 1\n$memwrite ax\n" + reply("the_end", "THE END. THANK YOU FOR PLAYING!") +
                            // Logged where the mouse is when the box goes.
                            text_label("end_gone", "@END") + "farcall RefreshMouse\n" + log_line("end_gone", true) +
                            "$mov bx, 0\nfarcall QuitGame, bx\n") +
         hotspot_script(2, "A BIG GREY ROCK.", reply("rock_use", "IT WILL NOT MOVE.")) +
         hotspot_script(3, "THE PATH UP TO THE LIGHTHOUSE.", reply("path_use", "I CAN WALK UP IT.")) +
         hotspot_script(4, "THE SEA, PINK AT DAWN.", reply("sea_use", "THE WATER IS COLD.")) +
         hotspot_script(5, "DAWN OVER THE ISLAND.", reply("sky_use", "I CANNOT REACH THE SKY.")) +
         hotspot_script(6, "THE SUN IS RISING.", reply("sun_use", "IT IS FAR TOO FAR AWAY."));
}

// ---- The global script. "room" is where the player is. Escape quits. A
// left click acts in the cursor mode: in the walk mode the player walks
// there, hotspot or not (the route finder takes them round what is in the
// way, or to the nearest ground it can reach), in the others ProcessClick
// runs the thing's interaction (the engine walks the player to a hotspot's
// walk-to point first, the handlers walk them up to objects and the cat).
// A right click turns to the next cursor mode, except on the meadow's
// signpost's board, where it shows the signpost's text (the board is found
// by where the mouse is). In each room's first frame the player says the
// room's line and the room's name stands in a caption. Using the cat makes
// it follow the player; talking to it starts the conversation. What has no
// handler of its own gets a default reply ("unhandled_event").
//
// For the tests: when the game folder holds a file "screenshots.on", global
// int 10 is 1, the tenth frame in each room saves the screen as
// "room1.bmp", "room2.bmp" or "room3.bmp", the 190th as "room1late.bmp" and
// so on, and every frame adds the room and the player's x and y to
// "walk.dat" (FileWriteInt); the twentieth frame of the game, during the
// player's first line, is saved as "said.bmp", and the signpost's text
// window, once it has gone, as "sign.bmp" (the picture it was shown on). The
// room scripts save their own moments ("unlocked.bmp", "ending.bmp"). Every
// click that acts on something and every reply is logged in "replies.dat"
// (log_line). Without that file the game plays exactly the same.

// The global script's answers for what has no handler of its own
// ("unhandled_event"): by the kind of thing (1 hotspot, 2 object, 3
// character, 4 the room's ground, 5 an item) and the event, turned into the
// verb first (0 look, 1 interact, 2 talk, 3 use the item in hand; hotspots
// and the ground number their events 1 look, 2 interact, 3 use, 4 talk).
// The only character without handlers is the player.
std::string when_data(const std::string& var, int value, const std::string& code) {
  const std::string skip = fresh("when_");
  return "$mov mar, @data " + var + "\n$memread ax\n$mov bx, " + std::to_string(value) + "\n$$cmp ax, bx\njz " + skip +
         "\n" + code + skip + ":\n";
}
std::string unhandled_event_handler() {
  std::string code =
      ".data\nue_kind: .int 0\nue_event: .int 0\nue_verb: .int 0\n.code\n"
      ".func unhandled_event$2\nsourceline 120\n"
      "arg 0, ax\n$mov mar, @data ue_kind\n$memwrite ax\n"
      "arg 1, ax\n$mov mar, @data ue_event\n$memwrite ax\n$mov mar, @data ue_verb\n$memwrite ax\n";
  const int hotspot_verbs[][2] = {{1, 0}, {2, 1}, {3, 3}, {4, 2}};
  for (int kind : {1, 4}) {
    std::string to_verb;
    for (auto [event, verb] : hotspot_verbs)
      to_verb += when_data("ue_event", event, "$mov mar, @data ue_verb\n$mov ax, " + std::to_string(verb) + "\n$memwrite ax\n");
    code += when_data("ue_kind", kind, to_verb);
  }
  const char* me[] = {"THAT IS ME, READY TO GO.", "I PINCH MYSELF. STILL HERE.", "TALKING TO MYSELF WILL NOT HELP.",
                      "I DO NOT NEED A KEY."};
  std::string player;
  for (int verb = 0; verb < 4; verb++)
    player += when_data("ue_verb", verb, reply("me_" + std::to_string(verb), me[verb]) + "ret\n");
  code += when_data("ue_kind", 3, player);
  const char* ground[] = {"SOFT GRASS, STILL WARM FROM THE DAY.", "THE PIER'S OLD PLANKS.", "SAND AND SHORT GRASS."};
  std::string look_at_ground;
  for (int room = 1; room <= 3; room++)
    look_at_ground += when_data("room", room, reply("ground_" + std::to_string(room), ground[room - 1]) + "ret\n");
  code += when_data("ue_kind", 4, when_data("ue_verb", 0, look_at_ground));
  const char* any[] = {"NOTHING SPECIAL.", "I CANNOT DO ANYTHING WITH THAT.", "IT DOES NOT ANSWER.",
                       "THE KEY DOES NOT HELP THERE."};
  for (int verb = 0; verb < 4; verb++)
    code += when_data("ue_verb", verb, reply("any_" + std::to_string(verb), any[verb]) + "ret\n");
  return code + "ret\n";
}

// The cat's handlers (character 1): each first walks the player up to the
// cat, where it is, from its left.
constexpr int kCharacterRecordSize = 780;
std::string cat_handlers() {
  const std::string walk_to_cat =
      "walk_to_cat:\nsourceline 110\n"
      "$mov mar, @import game\n$add mar, " + std::to_string(kAutoWalkOffset) + "\n$memread ax\n"
      "$mov bx, 0\n$$cmp ax, bx\njz cat_walk\nret\ncat_walk:\n"
      "$mov mar, @import character\n$add mar, " + std::to_string(kCharacterRecordSize + 20) + "\n$memread bx\n"
      "$sub bx, " + std::to_string(sample::kCatWalkDX) + "\n"
      "$mov mar, @import character\n$add mar, " + std::to_string(kCharacterRecordSize + 24) + "\n$memread cx\n"
      "$mov ax, 0\n$farpush ax\n$farpush cx\n$farpush bx\n$farpush ax\n"
      "setfuncargs 4\n$mov ax, @import MoveCharacterBlocking\n$farcall ax\nfarsubsp 4\nret\n";
  return walk_to_cat +
         ".func character1_a$0\nsourceline 111\ncall walk_to_cat\n" + reply("cat_look", "A GREY CAT WITH GREEN EYES.") + "ret\n"
         // The cat follows the player at 10 pixels, keener than the default.
         ".func character1_b$0\nsourceline 112\ncall walk_to_cat\n" +
         call("FollowCharacterEx", {"1", "0", "10", "20"}) + reply_said("cat_use", "COME ALONG, CAT.") + "ret\n"
         // Talking to the cat starts the conversation (its lines are the reply).
         ".func character1_c$0\nsourceline 113\ncall walk_to_cat\n" + text_label("cat_talk", "A TALK WITH THE CAT.") +
         log_line("cat_talk") + "$mov bx, 0\nfarcall RunDialog, bx\nret\n"
         ".func character1_d$0\nsourceline 114\ncall walk_to_cat\n" +
         reply("cat_key", "THE CAT SNIFFS THE KEY. NOT INTERESTED.") + "ret\n"
         // The key in the inventory window. Looking at it there says what it
         // is and offers to save the game (the window stays open behind the
         // save dialog).
         ".func inventory1_a$0\nsourceline 115\n" + reply("inv_key_look", "A SMALL BRASS KEY. IT MUST OPEN SOMETHING.") +
         "farcall SaveGameDialog\nret\n"
         ".func inventory1_b$0\nsourceline 116\n" + reply("inv_key_use", "ONE KEY IS ENOUGH.") + "ret\n";
}

// What a click in each mode other than walking logs, before it acts.
std::string log_click() {
  std::string code = text_label("click_1", "@LOOK") + text_label("click_2", "@INTERACT") +
                     text_label("click_3", "@TALK") + text_label("click_4", "@USE");
  for (int mode = 1; mode <= 4; mode++) code += when_data("click_mode", mode, log_line("click_" + std::to_string(mode)));
  return code;
}

const std::string kGlobalScript =
    ".data\n"
    "frames: .int 0\n"
    "room: .int 1\n"
    "shots: .int 0\n"
    "walk_log: .int 0\n"
    "click_mode: .int 0\n"
    "all_frames: .int 0\n"
    ".strings\n"
    "shot_switch: .asciz \"screenshots.on\"\n"
    "read_mode: .asciz \"rb\"\n"
    "write_mode: .asciz \"wb\"\n"
    "walk_file: .asciz \"walk.dat\"\n"
    "shot_room1: .asciz \"room1.bmp\"\n"
    "shot_room2: .asciz \"room2.bmp\"\n"
    "shot_room3: .asciz \"room3.bmp\"\n"
    "late_room1: .asciz \"room1late.bmp\"\n"
    "late_room2: .asciz \"room2late.bmp\"\n"
    "late_room3: .asciz \"room3late.bmp\"\n"
    "caption_room1: .asciz \"THE MEADOW\"\n"
    "caption_room2: .asciz \"THE HARBOUR\"\n"
    "caption_room3: .asciz \"THE LIGHTHOUSE\"\n"
    "said_room1: .asciz \"QUIET HERE.\"\n"
    "said_room2: .asciz \"THE HARBOUR.\"\n"
    "said_room3: .asciz \"AN ISLAND.\"\n"
    "sign_text: .asciz \"THE MEADOW[HARBOUR: NEXT ROOM\"\n"
    "shot_said: .asciz \"said.bmp\"\n"
    "shot_sign: .asciz \"sign.bmp\"\n"
    ".code\n"
    ".func game_start$0\n"
    "sourceline 1\n"
    // The intro: animation 1, stretched over the screen; Escape skips it.
    "$mov bx, 1\n$mov cx, 1\nfarcall PlayFlic, bx, cx\n"
    // The pointer waits in the open meadow, not at the top edge where the
    // icon bar would open.
    "$mov bx, 160\n$mov cx, 150\nfarcall SetMousePosition, bx, cx\n"
    "$mov bx, @str shot_switch\n$mov cx, @str read_mode\n"
    "farcall FileOpen, bx, cx\n"
    "$mov mar, @data shots\n$memwrite ax\n"
    "$mov bx, 0\n$$cmp ax, bx\njz shots_on\n"
    "ret\n"
    "shots_on:\n"
    "$mov mar, @data shots\n$memread ax\n"
    "farcall FileClose, ax\n"
    "$mov mar, @data shots\n$mov ax, 1\n$memwrite ax\n"
    "$mov bx, 10\n$mov cx, 1\nfarcall SetGlobalInt, bx, cx\n"
    "$mov bx, @str walk_file\n$mov cx, @str write_mode\n"
    "farcall FileOpen, bx, cx\n"
    "$mov mar, @data walk_log\n$memwrite ax\n"
    "ret\n"
    ".func repeatedly_execute$0\n"
    "sourceline 10\n"
    "$mov mar, @import player\n$add mar, 12\n$memread ax\n"
    "$mov mar, @data room\n$memread bx\n$$cmp ax, bx\njz room_changed\njmp same_room\n"
    "room_changed:\n"
    "$mov mar, @data frames\n$mov ax, 0\n$memwrite ax\n"
    "same_room:\n"
    "$mov mar, @import player\n$add mar, 12\n$memread ax\n$mov mar, @data room\n$memwrite ax\n"
    "$mov mar, @data frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "call log_walk\n"
    "call say_on_entry\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 10\n$$cmp ax, bx\njz no_shot\n" +
    pick_by_room("shot", "shot_room1", "shot_room2", "shot_room3") +
    "call shoot_if_on\n"
    "no_shot:\n"
    "$mov mar, @data frames\n$memread ax\n"
    "$mov bx, 190\n$$cmp ax, bx\njz no_late_shot\n" +
    pick_by_room("late", "late_room1", "late_room2", "late_room3") +
    "call shoot_if_on\n"
    "no_late_shot:\n"
    "ret\n"
    // With the switch on, the twentieth frame of the game (the player's first
    // line is on the screen then) is saved as "said.bmp".
    ".func repeatedly_execute_always$0\n"
    "sourceline 15\n"
    "$mov mar, @data all_frames\n$memread ax\n$add ax, 1\n$memwrite ax\n"
    "$mov bx, 20\n$$cmp ax, bx\njz not_said_shot\n"
    "$mov cx, @str shot_said\ncall shoot_if_on\n"
    "not_said_shot:\n"
    "ret\n"
    // The cat's conversation asks for the save dialog.
    ".func dialog_request$1\n"
    "sourceline 25\n"
    "arg 0, ax\n"
    "$mov bx, " + std::to_string(kSaveGameRequest) + "\n$$cmp ax, bx\njz not_save_request\n"
    "farcall SaveGameDialog\n"
    "not_save_request:\n"
    "ret\n"
    // F5 saves and F7 restores through their dialogs; Escape asks before
    // quitting.
    ".func on_key_press$1\n"
    "sourceline 20\n"
    "arg 0, ax\n"
    "$mov bx, 363\n$$cmp ax, bx\njz not_f5\n"
    "farcall SaveGameDialog\n"
    "ret\n"
    "not_f5:\n"
    "arg 0, ax\n"
    "$mov bx, 365\n$$cmp ax, bx\njz not_f7\n"
    "farcall RestoreGameDialog\n"
    "ret\n"
    "not_f7:\n"
    "arg 0, ax\n"
    "$mov bx, 27\n$$cmp ax, bx\njz other_key\n"
    "$mov bx, 1\nfarcall QuitGame, bx\n"
    "other_key:\n"
    "ret\n"
    ".func on_mouse_click$1\n"
    "sourceline 30\n"
    "arg 0, ax\n"
    "$mov bx, 2\n$$cmp ax, bx\njz not_right\n"
    "call look_at_sign\n"
    "ret\n"
    "not_right:\n"
    "arg 0, ax\n"
    "$mov bx, 1\n$$cmp ax, bx\njz not_left\n"
    "farcall GetCursorMode\n"
    "$mov mar, @data click_mode\n$memwrite ax\n"
    // Walking goes where the click is, hotspot or not.
    "$mov bx, 0\n$$cmp ax, bx\njz act_on_click\n"
    "$mov mar, @import mouse\n$memread bx\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread cx\n"
    "$mov ax, 0\nfarcall MoveCharacter, ax, bx, cx\n"
    "ret\n"
    "act_on_click:\n" + log_click() +
    "$mov mar, @import mouse\n$memread bx\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread cx\n"
    "$mov mar, @data click_mode\n$memread ax\n"
    "farcall ProcessClick, bx, cx, ax\n"
    "ret\n"
    "not_left:\n"
    "farcall SetNextCursorMode\n"
    "ret\n"
    // With the switch on: the room, then the player's x and y.
    "log_walk:\n"
    "sourceline 50\n"
    "$mov mar, @data shots\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz log_on\n"
    "ret\n"
    "log_on:\n"
    "$mov mar, @data walk_log\n$memread ax\n$mov mar, @data room\n$memread bx\nfarcall FileWriteInt, ax, bx\n"
    "$mov mar, @data walk_log\n$memread ax\n$mov mar, @import player\n$add mar, 20\n$memread bx\n"
    "farcall FileWriteInt, ax, bx\n"
    "$mov mar, @data walk_log\n$memread ax\n$mov mar, @import player\n$add mar, 24\n$memread bx\n"
    "farcall FileWriteInt, ax, bx\n"
    "ret\n"
    // The first frame in a room: the player's line for that room.
    "say_on_entry:\n"
    "sourceline 70\n"
    "$mov mar, @data frames\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz not_entered\n" +
    pick_by_room("said", "said_room1", "said_room2", "said_room3") +
    "$mov bx, 0\nfarcall DisplaySpeech, bx, cx\n" +
    // Then the room's name as a caption near the top, until the room is left.
    pick_by_room("caption", "caption_room1", "caption_room2", "caption_room3") +
    "$farpush cx\n$mov ax, 15\n$farpush ax\n$mov ax, 0\n$farpush ax\n$mov ax, 120\n$farpush ax\n$mov ax, 36\n"
    "$farpush ax\n$mov ax, -1\n$farpush ax\n"
    "setfuncargs 6\n$mov ax, @import CreateTextOverlay\n$farcall ax\nfarsubsp 6\n"
    "not_entered:\n"
    "ret\n"
    // In the meadow, the mouse over the signpost (x 232 to 261, rows 140 to
    // 179): its text in a box.
    "look_at_sign:\n"
    "sourceline 80\n"
    "$mov mar, @data room\n$memread ax\n$mov bx, 1\n$$cmp ax, bx\njz not_sign\n"
    "$mov mar, @import mouse\n$memread ax\n$mov bx, 232\n$$gte ax, bx\njz not_sign\n"
    "$mov mar, @import mouse\n$memread ax\n$mov bx, 262\n$$lt ax, bx\njz not_sign\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread ax\n$mov bx, 140\n$$gte ax, bx\njz not_sign\n"
    "$mov mar, @import mouse\n$add mar, 4\n$memread ax\n$mov bx, 157\n$$lt ax, bx\njz not_sign\n" +
    log_line("sign_text") +
    "$mov bx, @str sign_text\nfarcall Display, bx\n"
    "$mov cx, @str shot_sign\ncall shoot_if_on\n"
    "ret\n"
    // Anywhere else a right click turns to the next cursor mode.
    "not_sign:\n"
    "farcall SetNextCursorMode\n"
    "ret\n"
    // With the switch on: saves the screen as cx.
    "shoot_if_on:\n"
    "sourceline 90\n"
    "$mov mar, @data shots\n$memread ax\n$mov bx, 0\n$$cmp ax, bx\njz shoot\n"
    "ret\n"
    "shoot:\n"
    "farcall SaveScreenShot, cx\n"
    "ret\n"
    // The icon bar's last button quits.
    ".func interface_click$2\n"
    "sourceline 100\n"
    "arg 1, ax\n$mov bx, 5\n$$cmp ax, bx\njz not_quit\n"
    "$mov bx, 1\nfarcall QuitGame, bx\n"
    "ret\n"
    "not_quit:\n"
    "arg 1, ax\n$mov bx, 6\n$$cmp ax, bx\njz not_inventory\n"
    "farcall InventoryScreen\n"
    "not_inventory:\n"
    "ret\n";

std::string global_script() {
  return log_declarations() + unhandled_event_handler() + cat_handlers() + kGlobalScript;
}


}  // namespace

// ---- The music: a short looping tune of soft sine notes for each room,
// encoded as Ogg Vorbis (the rooms' start music 1 and 2).

std::vector<uint8_t> tune(const std::vector<double>& notes_hz, double note_seconds) {
  const int rate = 22050;
  std::vector<int16_t> pcm;
  for (double hz : notes_hz) {
    std::vector<int16_t> note = testkit::tone_pcm(hz, note_seconds, rate, 1, 0.25);
    // Each note swells in and dies away, so the notes do not click.
    for (size_t i = 0; i < note.size(); i++) {
      double t = static_cast<double>(i) / static_cast<double>(note.size());
      note[i] = static_cast<int16_t>(note[i] * std::sin(M_PI * t));
    }
    pcm.insert(pcm.end(), note.begin(), note.end());
  }
  return testkit::ogg_encode(pcm, rate, 1);
}

constexpr int kCrossfadeSpeed = 4;  // volume a frame: a second's crossfade

// The intro "flic1.flc": a sun rising over dark hills at dusk, 160 x 100
// pixels, 32 frames of 40 ms.
std::vector<uint8_t> intro_animation() {
  testkit::FlicSpec s;
  s.width = 160;
  s.height = 100;
  s.speed = 40;
  std::vector<uint8_t> pal(768, 0);
  for (int i = 0; i < 64; i++) {  // 0..63 the sky, dark blue to orange
    pal[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(8 + i * 55 / 63);
    pal[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(6 + i * 30 / 63);
    pal[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(30 - i * 20 / 63);
  }
  const int sun = 64, hills = 65;
  pal[3 * sun] = 63, pal[3 * sun + 1] = 60, pal[3 * sun + 2] = 30;
  pal[3 * hills] = 6, pal[3 * hills + 1] = 12, pal[3 * hills + 2] = 8;
  for (int f = 0; f < 32; f++) {
    testkit::FlicPicture p;
    p.pixels.resize(160 * 100);
    const int sun_y = 95 - f * 2;
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 160; x++) {
        const int hill = 80 + static_cast<int>(8 * std::sin(x / 17.0)) - (x > 100 ? (x - 100) / 6 : 0);
        int c = std::min(63, y * 63 / 100 + f);
        if ((x - 80) * (x - 80) + (y - sun_y) * (y - sun_y) < 144) c = sun;
        if (y > hill) c = hills;
        p.pixels[static_cast<size_t>(y * 160 + x)] = static_cast<uint8_t>(c);
      }
    if (f == 0) p.palette = pal;
    s.frames.push_back(p);
  }
  return testkit::write_flic(s);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_game DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  mkdir(dir.c_str(), 0755);  // an existing folder is fine

  testkit::GameSpec game = testkit::minimal_game();
  std::strncpy(game.header.game_name, "Sample game", sizeof game.header.game_name - 1);
  game.header.color_depth = 4;
  game.header.options[data::kOptionStartTransition] = 0;  // rooms fade out to black and in again
  game.header.options[kOptionWalkInLookMode] = 1;  // looking walks to the walk-to point too
  game.global_script = testkit::assemble_scom(global_script());
  game.views.push_back(walking_view());
  game.views.push_back(lantern_view());
  game.characters[0] =
      testkit::make_character("Player", "cPlayer", 1, sample::kMeadowEntryX, sample::kMeadowEntryY);
  game.characters[0].walk_speed = 3;  // pixels a frame
  game.characters[0].anim_speed = 2;  // each picture shows for three frames
  game.sprite_flags.assign(kSpriteSlots, 0);
  game.cursors = sample_cursors();
  game.header.options[24] = kCrossfadeSpeed;

  testkit::SpriteFileSpec sprites;
  sprites.slots = {sprite_of(Canvas(4, 4, rgb(128, 128, 128))), sprite_of(player_sprite()),
                   sprite_of(signpost_sprite()), sprite_of(boat_sprite()), sprite_of(lantern_sprite())};
  for (int f = 1; f < kWalkFrames; f++) sprites.slots.push_back(sprite_of(player_front_or_back(f, false)));
  for (int f = 0; f < kWalkFrames; f++) sprites.slots.push_back(sprite_of(player_side(f)));
  for (int f = 0; f < kWalkFrames; f++) sprites.slots.push_back(sprite_of(player_front_or_back(f, true)));
  sprites.slots.push_back(sprite_of(lantern_dim_sprite()));
  for (int m = 0; m < 3; m++) sprites.slots.push_back(sprite_of(cursor_picture(m)));
  for (int i = 0; i < 6; i++) sprites.slots.push_back(sprite_of(icon_picture(i)));
  sprites.slots.push_back(sprite_of(Canvas(kRoomW, kIconH + 4, rgb(40, 34, 28))));
  add_icon_bar(game);
  sprites.slots.push_back(sprite_of(key_sprite()));
  sprites.slots.push_back(sprite_of(cat_sprite()));

  sprites.slots.push_back(sprite_of(padlock_sprite()));
  sprites.slots.push_back(sprite_of(icon_picture(6)));
  sprites.slots.push_back(sprite_of(wait_cursor_picture()));
  sprites.slots.push_back(sprite_of(talk_cursor_picture()));
  sprites.slots.resize(kInventoryLookButton);
  sprites.slots.push_back(sprite_of(icon_picture(1)));  // look: the eye
  sprites.slots.push_back(sprite_of(icon_picture(0)));  // select: the pointer
  sprites.slots.push_back(sprite_of(icon_picture(5)));  // close: the cross

  testkit::RoomSpec room1 = room_spec(meadow());
  room1.objects.push_back(object("Signpost", kSignpost, 232, 140));  // its foot at 180, behind the bush
  room1.hotspots = {testkit::RoomHotspotSpec{}, hotspot("Tree", sample::kTreeWalkX, sample::kTreeWalkY),
                    hotspot("Bush", sample::kBushWalkX, sample::kBushWalkY), hotspot("Sky"), hotspot("Sun"),
                    hotspot("Hills")};
  run_handlers(room1.objects[0].interaction, {0, 1, 2, 3});
  add_key_and_cat(game, room1);
  room1.compiled_script = testkit::assemble_scom(meadow_script());

  const RoomPicture harbour_picture = harbour();
  testkit::RoomSpec room2 = room_spec(harbour_picture);
  room2.extra_frames.push_back({kRoomW, kRoomH, le_bytes(harbour_shimmer(harbour_picture.background).px)});
  room2.frame_speed = 25;
  room2.objects.push_back(object("Boat", kBoat, 200, 86));
  room2.objects.push_back(object("Lantern", kLantern, 160, 150));
  room2.objects.push_back(object("Padlock", kPadlock, 222, 126));
  for (testkit::RoomObjectSpec& o : room2.objects) run_handlers(o.interaction, {0, 1, 2, 3});
  room2.hotspots = {testkit::RoomHotspotSpec{}, hotspot("Moon"), hotspot("Sea"), hotspot("Sky"),
                    hotspot("Crates", sample::kCratesWalkX, sample::kCratesWalkY)};
  // The way back to the meadow: the pier's left end, walked off (the left
  // edge's event runs "room_a").
  room2.left = sample::kHarbourLeftEdge;
  run_handlers(room2.room_interaction, {0});
  room2.compiled_script = testkit::assemble_scom(harbour_script());

  testkit::RoomSpec room3 = room_spec(lighthouse());
  room3.hotspots = {testkit::RoomHotspotSpec{}, hotspot("Lighthouse", sample::kLighthouseWalkX, sample::kLighthouseWalkY),
                    hotspot("Rock", sample::kRockWalkX, sample::kRockWalkY), hotspot("Path"), hotspot("Sea"),
                    hotspot("Sky"), hotspot("Sun")};
  // The path's scaling: half size at the door, full size at the front.
  room3.walkable_areas[1].zoom = 50 - 100;
  room3.walkable_areas[1].bottom_zoom = 0;
  room3.walkable_areas[1].top = sample::kLighthouseFarY;
  room3.walkable_areas[1].bottom = sample::kLighthouseNearY;
  room3.compiled_script = testkit::assemble_scom(lighthouse_script());

  room1.options[0] = 1;  // each room's start music
  room2.options[0] = 2;
  room3.options[0] = 3;

  testkit::ArchiveSpec archive;
  archive.add("mw2game.dta", testkit::write_game_file(game));
  archive.add("mwsprset.spr", testkit::build_sprite_file(sprites));
  archive.add("qavfnt0.wfn", testkit::build_wfn(sample_font()));
  archive.add("room1.zol", testkit::write_room_file(room1));
  archive.add("room2.zol", testkit::write_room_file(room2));
  archive.add("room3.zol", testkit::write_room_file(room3));
  archive.add("music1.ogg", tune({392.0, 440.0, 523.3, 440.0, 392.0, 329.6, 392.0, 293.7}, 0.5));  // dusk
  archive.add("music2.ogg", tune({220.0, 261.6, 329.6, 261.6, 196.0, 246.9, 293.7, 246.9}, 0.6));  // night
  archive.add("music3.ogg", tune({293.7, 370.0, 440.0, 587.3, 440.0, 370.0, 329.6, 293.7}, 0.5));  // dawn
  archive.add("sound1.wav", testkit::wav_file(testkit::tone_pcm(160, 0.05, 22050, 1, 0.3), 22050, 1));  // a step
  archive.add("sound2.wav", testkit::wav_file(testkit::tone_pcm(90, 0.4, 22050, 1), 22050, 1));        // the padlock
  archive.add("flic1.flc", intro_animation());
  archive.add("readme.txt", std::string("The sample game of the engine.\n"));
  testkit::write_archive(dir, "mw2game.qav", archive);
  // The speech archive: the player's last line, "&1" (cPla1), a hum of a
  // voice (at a pitch none of the tunes has), with its lip-sync steps.
  testkit::ArchiveSpec speech;
  testkit::OggToneSpec voice;
  voice.hz = 660;
  voice.seconds = 1.7;
  speech.add("cPla1.ogg", testkit::ogg_tone(voice));
  speech.add("syncdata.dat", testkit::lip_sync_file({testkit::LipSyncSpec{"cPla1", {300, 800, 1300}, {1, 0, 1}, {}}}));
  testkit::write_archive(dir, "speech.vox", speech);
  // The 640x400 screen (each game pixel doubled), the sound drivers found.
  testkit::write_file(dir + "/mwsetup.cfg", testkit::to_bytes("[misc]\nscreenres=1\n[sound]\ndigiid=-1\nmidiid=-1\n"));
  std::printf("Sample game written to %s/mw2game.qav\n", dir.c_str());
  return 0;
}
