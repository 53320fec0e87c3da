// A reader of saved-game files for tests, written from the file's layout
// table and sharing nothing with the engine's own reader: it walks a slot
// file item by item, records where each item lies and keeps the values the
// tests look at. Record sizes and field offsets are the documented ones,
// spelled out here as numbers. A file that does not follow the layout makes
// `ok` false with the reason in `error`.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace savefile {

// What the file itself does not say: the loops and frames of the game's
// views (their frame count in all), the number of global interaction
// variables.
// -1: not known; the count is then taken from the file (the variables' from
// their count, the frames' from what is left before the two end markers).
struct GameShape {
  int view_frames = -1;
  int interaction_variables = -1;
};

// An item without content, such as the screenshot when its flag is not 1, still gets an entry with
// size 0, so a walk to the end gives 51 entries. `offset` counts from the start of the file,
// signature included.
struct Item {
  int number = 0;  // 1 to 51, in the order of the layout
  size_t offset = 0;
  size_t size = 0;
};

struct Bitmap {
  int32_t width = 0, height = 0, depth = 0;
  size_t pixels_offset = 0;
};

struct MoveList {
  int32_t numstage = 0, onstage = 0, onpart = 0, fromx = 0, fromy = 0;
  uint8_t doneflag = 0;
};

struct Character {
  int32_t view = 0, room = 0, x = 0, y = 0;
  int16_t walking = 0, following = -1;
};

// The record is 20 bytes with the bitmap flag first, unlike the order of the fields here. The
// bitmaps follow in the file after the last record, not each behind its own.
struct Overlay {
  int32_t type = 0, x = 0, y = 0, timeout = 0;
  bool has_bitmap = false;
};

// After a failure the fields keep what was read up to then, and reads past the end give 0, so a
// caller checks `ok` before it looks at the rest.
struct Layout {
  bool ok = false;
  std::string error;
  std::string description;
  std::vector<Item> items;
  int32_t version = 0, screen_height = 0, colour_depth = 0, game_speed = 0, cursor_mode = 0, cursor = 0;
  int32_t viewport_x = 0, viewport_y = 0, loop_counter = 0;
  std::string engine_version, game_file;
  std::vector<int> visited_rooms;
  std::vector<int32_t> room_script_sizes;  // of the visited rooms, in order
  std::vector<size_t> room_offsets;        // where their 22224-byte records start
  size_t play_state = 0;                   // offset of the 16188-byte record
  std::vector<MoveList> move_lists;        // slots 0 to 169
  int32_t view_count = 0, character_count = 0, player = 0, item_count = 0, dialog_count = 0, gui_count = 0,
          cursor_count = 0;
  std::vector<Character> characters;
  size_t characters_offset = 0;
  int32_t displayed_room = 0, gui_under_mouse = 0, popup_gui = 0, pause_level = 0;
  int32_t gui_block_count = 0;
  int32_t animating_buttons = 0;
  std::vector<int16_t> button_frames;  // the frame of each animating button
  int32_t midi_position = 0, music_position = 0;
  std::vector<Overlay> overlays;
  std::vector<Bitmap> background_frames;
  bool raw_screen = false;
  int32_t spare_script_size = 0;
  int32_t variables = 0, views_again = 0;
  uint32_t end_marker = 0, plugin_marker = 0;

  // An int32 of the game state record at `offset` within it.
  int32_t play_state_int(const std::vector<uint8_t>& file, size_t offset) const {
    // No bounds are checked here: `file` must be the bytes that read_layout took and `offset` + 4
    // must stay within the 16188-byte record. The copy takes the machine's byte order, while
    // Cursor puts its ints together from the low byte up.
    int32_t v;
    std::memcpy(&v, file.data() + play_state + offset, 4);
    return v;
  }
};

namespace detail {

// The first read that does not fit sets `short_read`, and from then on the sequential reads give 0
// or an empty text and `at` stays where it is. That lets read_layout run through many items and
// test for a short file once, at the end.
struct Cursor {
  const std::vector<uint8_t>& b;
  size_t at = 0;
  bool short_read = false;
  bool need(size_t n) {
    // The room left is compared with `n`, not `at + n` with the size, so a huge `n` cannot wrap
    // round and pass. Should `at` lie beyond the end, the subtraction wraps to a large value and
    // the last test catches it.
    if (short_read || b.size() - at < n || at > b.size()) short_read = true;
    return !short_read;
  }
  int32_t i32() {
    if (!need(4)) return 0;
    uint32_t v = static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                 static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
    at += 4;
    return static_cast<int32_t>(v);
  }
  // Reads at a given place without moving `at` and without setting `short_read`: beyond the end it
  // just gives 0. Callers that must tell a real 0 from a missing one call need() for the whole
  // record first.
  int32_t i32_at(size_t off) const {
    if (off + 4 > b.size()) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(b[off]) | static_cast<uint32_t>(b[off + 1]) << 8 |
                                static_cast<uint32_t>(b[off + 2]) << 16 | static_cast<uint32_t>(b[off + 3]) << 24);
  }
  int16_t i16_at(size_t off) const {
    if (off + 2 > b.size()) return 0;
    // The two bytes are joined as an int and then narrowed, which brings back the sign: FF FF
    // becomes 65535 and then -1.
    return static_cast<int16_t>(b[off] | b[off + 1] << 8);
  }
  void skip(size_t n) {
    if (need(n)) at += n;
  }
  std::string text() {  // NUL-terminated
    std::string s;
    while (need(1) && b[at] != 0) s += static_cast<char>(b[at++]);
    skip(1);
    return s;
  }
};

}  // namespace detail

// Walks the file `b` (the signature, the description, then items 1 to 51).
inline Layout read_layout(const std::vector<uint8_t>& b, const GameShape& shape) {
  Layout L;
  detail::Cursor c{b};
  auto fail = [&](const std::string& why) {
    L.error = why + " (at byte " + std::to_string(c.at) + ")";
    return L;
  };
  if (b.size() < 32 || std::memcmp(b.data(), "Talewick Story Engine saved game", 32) != 0) return fail("no signature");
  c.at = 32;
  L.description = c.text();
  size_t start = c.at;
  int number = 1;
  // Closes item `n` at the current position: its size is whatever was consumed since the item
  // before was closed. Each item must be read or skipped in full before this call, or its bytes
  // are counted to the next one.
  auto item = [&](int n) {
    L.items.push_back({n, start, c.at - start});
    start = c.at;
    number = n + 1;
  };
  auto bitmap = [&]() {
    Bitmap m;
    m.width = c.i32();
    m.height = c.i32();
    m.depth = c.i32();
    m.pixels_offset = c.at;
    // The limits are tested before the size is worked out, so the product stays at most 8192 *
    // 8192 * 4 bytes. A bad bitmap is treated as a short read: the pixels cannot be skipped
    // without a size, and nothing behind them could be placed.
    if (m.width < 1 || m.height < 1 || m.width > 8192 || m.height > 8192 || m.depth % 8 != 0 || m.depth < 8 ||
        m.depth > 32)
      c.short_read = true;
    else
      c.skip(static_cast<size_t>(m.width) * static_cast<size_t>(m.height) * static_cast<size_t>(m.depth / 8));
    return m;
  };
  L.version = c.i32();
  item(1);
  const int32_t shot = c.i32();
  item(2);
  if (shot == 1) bitmap();
  item(3);
  if (c.need(8)) L.engine_version.assign(reinterpret_cast<const char*>(b.data() + c.at), 8);
  c.skip(8);
  item(4);
  L.game_file = c.text();
  item(5);
  int32_t* ints[] = {&L.screen_height, &L.colour_depth, &L.game_speed, &L.cursor_mode,
                     &L.cursor,        &L.viewport_x,   &L.viewport_y, &L.loop_counter};
  for (int i = 0; i < 8; i++) {
    *ints[i] = c.i32();
    item(6 + i);
  }
  const int32_t global = c.i32();
  item(14);
  if (global < 0) return fail("negative global data size");
  c.skip(static_cast<size_t>(global));
  item(15);
  constexpr size_t kRoomState = 22224;
  for (int r = 0; r < 300 && !c.short_read; r++) {
    if (!c.need(1)) break;
    // One flag byte for each of the 300 rooms; the record and its script data follow only for a
    // flag of 1. Room 250 alone visited thus means 250 zero bytes, a 1, the record, its data and
    // 49 zero bytes.
    const uint8_t flag = b[c.at++];
    if (flag > 1) return fail("room flag " + std::to_string(flag));
    if (!flag) continue;
    if (!c.need(kRoomState)) break;
    const int32_t size = c.i32_at(c.at + 1000);
    L.room_offsets.push_back(c.at);
    c.skip(kRoomState);
    if (size > 0) c.skip(static_cast<size_t>(size));
    L.visited_rooms.push_back(r);
    L.room_script_sizes.push_back(size);
  }
  item(16);
  L.play_state = c.at;
  c.skip(16188);
  item(17);
  for (int m = 0; m < 170 && c.need(512); m++) {
    const size_t o = c.at;
    MoveList ml;
    ml.numstage = c.i32_at(o + 160);
    ml.fromx = c.i32_at(o + 484);
    ml.fromy = c.i32_at(o + 488);
    ml.onstage = c.i32_at(o + 492);
    ml.onpart = c.i32_at(o + 496);
    ml.doneflag = b[o + 508];
    L.move_lists.push_back(ml);
    c.skip(512);
  }
  item(18);
  if (!c.need(3888)) return fail("short header");
  const size_t h = c.at;
  L.view_count = c.i32_at(h + 1732);
  L.character_count = c.i32_at(h + 1736);
  L.player = c.i32_at(h + 1740);
  L.item_count = c.i16_at(h + 1748);
  L.dialog_count = c.i32_at(h + 1752);
  L.gui_count = c.i32_at(h + 1784);
  L.cursor_count = c.i32_at(h + 1788);
  c.skip(3888);
  item(19);
  // These four counts size the items that follow. The view and GUI counts size nothing here and
  // are kept unchecked for the tests.
  if (L.item_count < 0 || L.character_count < 0 || L.dialog_count < 0 || L.cursor_count < 0)
    return fail("negative count in the header");
  c.skip(static_cast<size_t>(L.item_count) * 68);
  item(20);
  c.skip(static_cast<size_t>(L.cursor_count) * 24);
  item(21);
  c.skip(static_cast<size_t>(L.item_count) * 30 * 4);
  item(22);
  c.skip(static_cast<size_t>(L.character_count) * 30 * 4);
  item(23);
  c.skip(31 * 4);
  item(24);
  c.skip(1);
  item(25);
  L.characters_offset = c.at;
  for (int i = 0; i < L.character_count && c.need(780); i++) {
    const size_t o = c.at;
    Character ch;
    ch.view = c.i32_at(o + 8);
    ch.room = c.i32_at(o + 12);
    ch.x = c.i32_at(o + 20);
    ch.y = c.i32_at(o + 24);
    ch.walking = c.i16_at(o + 104);
    ch.following = c.i16_at(o + 36);
    L.characters.push_back(ch);
    c.skip(780);
  }
  item(26);
  L.displayed_room = c.i32();
  item(27);
  c.skip(1024);
  item(28);
  c.skip(static_cast<size_t>(L.dialog_count) * 30 * 4);
  item(29);
  L.gui_under_mouse = c.i32();
  item(30);
  if (c.i32() != -1) return fail("item 31 is not -1");
  item(31);
  if (c.i32() != 0) return fail("item 32 is not 0");
  item(32);
  L.popup_gui = c.i32();
  item(33);
  L.pause_level = c.i32();
  item(34);
  // The GUI block: magic, version 105, the GUIs, then the six control kinds.
  if (static_cast<uint32_t>(c.i32()) != 0xCAFEBEEFu) return fail("no GUI block magic");
  if (c.i32() != 105) return fail("GUI block version");
  L.gui_block_count = c.i32();
  if (L.gui_block_count < 0 || L.gui_block_count > 40) return fail("GUI count");
  c.skip(static_cast<size_t>(L.gui_block_count) * 388);
  const size_t base = 7 * 4;
  // Bytes per control of the first five kinds, over a base of 28: 126, 240, 28, 56 and 240. The
  // order is that of the kinds in the file; the sixth has no fixed size and is walked below.
  const size_t fixed_sizes[] = {base + 12 * 4 + 50, base + 200 + 3 * 4, base, base + 7 * 4, base + 200 + 3 * 4};
  for (size_t kind = 0; kind < 6 && !c.short_read; kind++) {
    const int32_t n = c.i32();
    if (n < 0 || n > 201) return fail("control count");
    for (int k = 0; k < n && !c.short_read; k++) {
      if (kind < 5) {
        c.skip(fixed_sizes[kind]);
        continue;
      }
      // A list box: the base, 11 ints (item count first), then its items.
      c.skip(base);
      const int32_t items = c.i32();
      c.skip(10 * 4);
      if (items < 0 || items > 200) return fail("list box items");
      for (int i = 0; i < items; i++) c.text();
    }
  }
  item(35);
  L.animating_buttons = c.i32();
  if (L.animating_buttons < 0 || L.animating_buttons > 15) return fail("animating buttons");
  for (int i = 0; i < L.animating_buttons && c.need(18); i++) {
    L.button_frames.push_back(c.i16_at(c.at + 10));
    c.skip(18);
  }
  item(36);
  c.skip(16 * 2);
  item(37);
  c.skip(16 * 4);
  item(38);
  c.skip(16 * 2);
  item(39);
  c.skip(16 * 2);
  item(40);
  L.midi_position = c.i32();
  item(41);
  L.music_position = c.i32();
  item(42);
  c.skip(24);
  item(43);
  const int32_t overlays = c.i32();
  if (overlays < 0 || overlays > 10) return fail("overlay count");
  for (int i = 0; i < overlays && c.need(20); i++) {
    Overlay o;
    o.has_bitmap = c.i32_at(c.at) != 0;
    o.type = c.i32_at(c.at + 4);
    o.x = c.i32_at(c.at + 8);
    o.y = c.i32_at(c.at + 12);
    o.timeout = c.i32_at(c.at + 16);
    L.overlays.push_back(o);
    c.skip(20);
  }
  for (const Overlay& o : L.overlays)
    if (o.has_bitmap) bitmap();
  item(44);
  // The flags are five int32 at 0x1508 of the game state record, read back from there since the
  // bitmaps carry no frame number. Flagged frames are appended one behind the other: with frames 1
  // and 3 flagged, background_frames[0] is frame 1 and [1] is frame 3.
  for (int f = 0; f < 5 && !c.short_read && L.play_state; f++)
    if (c.i32_at(L.play_state + 0x1508 + 4 * static_cast<size_t>(f)) != 0) L.background_frames.push_back(bitmap());
  item(45);
  const int32_t raw = c.i32();
  if (raw != 0 && raw != 1) return fail("raw screen flag");
  L.raw_screen = raw == 1;
  if (L.raw_screen) bitmap();
  item(46);
  if (c.need(kRoomState)) {
    L.spare_script_size = c.i32_at(c.at + 1000);
    c.skip(kRoomState);
    if (L.spare_script_size > 0) c.skip(static_cast<size_t>(L.spare_script_size));
  }
  item(47);
  L.variables = c.i32();
  if (shape.interaction_variables >= 0 && L.variables != shape.interaction_variables)
    return fail("interaction variable count");
  if (L.variables < 0) return fail("negative interaction variable count");
  c.skip(static_cast<size_t>(L.variables) * 28);
  item(48);
  L.views_again = c.i32();
  size_t frames = static_cast<size_t>(shape.view_frames);
  // The bytes left, less 8 for the two markers, in ints of 4: 20 bytes make 3 frames. 23 bytes
  // also make 3, and the odd 3 are reported at the end as bytes behind the last item.
  if (shape.view_frames < 0) frames = b.size() >= c.at + 8 ? (b.size() - c.at - 8) / 4 : 0;
  c.skip(frames * 4);
  item(49);
  L.end_marker = static_cast<uint32_t>(c.i32());
  item(50);
  L.plugin_marker = static_cast<uint32_t>(c.i32());
  item(51);
  // This comes before the test for bytes left over, since a failed read may leave `at` short of
  // the end and would then be reported as such bytes.
  if (c.short_read) return fail("the file ends inside item " + std::to_string(number));
  if (c.at != b.size()) return fail(std::to_string(b.size() - c.at) + " bytes behind the last item");
  L.ok = true;
  return L;
}

}  // namespace savefile
