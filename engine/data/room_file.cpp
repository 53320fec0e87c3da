/*
 * Turns a room file into a filled RoomDefinition. load_room first clears what a file may leave
 * out, reads the whole file into memory, checks its version and then hands one block after another
 * to read_block, which picks the reader for the block's type. The main block supplies the object
 * and hotspot counts that several other blocks rely on, so those blocks are refused until it has
 * been read. The data readers report bad data as DataError, which load_room turns into a fatal
 * message; other failures end the game where they are found. The same room is refilled at each
 * load, so old bitmaps, texts and records have to be released or overwritten on the way.
 */
#include "data/room_file.h"

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/compressed_image.h"
#include "data/strings.h"
#include "qav_keys.h"
#include "data/compiled_script.h"

namespace data {

RoomDefinition current_room;

void (*room_load_poll_sound)() = nullptr;

namespace {

// A missing hook is fatal rather than skipped, so the engine has to install it before the first
// load_room, which already polls at the end of reset_for_load.
void poll_sound() {
  if (!room_load_poll_sound) base::shutdown_with_message("A room was loaded before the engine installed its sound poll");
  room_load_poll_sound();
}

// Leaves out the terminating NUL, so that add_key_phrase goes from the last character of the
// phrase straight back to the first. sizeof gives the length only while the phrase is declared as
// an array, not as a pointer.
constexpr int kKeyLength = sizeof(qav_keys::kTextKeyPhrase) - 1;

// A count of the main block checked against its table. Above the table the
// stored message of a newer editor; a negative count is corrupt data.
int checked_count(DataReader& in, int32_t value, int limit, const char* too_many, const char* what) {
  // This test has to come first, because check_count would refuse the same value with its general
  // error. With a limit of 16, a count of 17 ends the game with `too_many`, while -1 passes this
  // line and fails in check_count.
  if (value > limit) base::shutdown_with_message(too_many);
  in.check_count(value, limit, what);
  return static_cast<int>(value);
}

// Takes the pointer by reference and nulls it, so a second call on the same field does nothing.
void destroy(BITMAP*& bmp) {
  if (bmp) destroy_bitmap(bmp);
  bmp = nullptr;
}

// Starts at 1 because frame 0 is the main background, which the main block reads.
void destroy_extra_frames(RoomDefinition& room) {
  for (int i = 1; i < kMaxBackgroundFrames; i++) destroy(room.frames[i]);
}

// Step 1 of load_room: what a room file may leave out gets its default again.
void reset_for_load(RoomDefinition& room) {
  // The object and hotspot counts, the masks and frame 0 are not touched here. Until the main
  // block is read, the counts are still those of the previous room, which is why read_block
  // insists on that block first.
  free_room_messages(room);
  room.script_source.reset();
  room.script_source_length = 0;
  room.script.reset();
  room.holds_script = false;
  destroy_extra_frames(room);
  room.frame_count = 1;
  room.frame_speed = 5;
  std::memset(room.object_names, 0, sizeof room.object_names);
  std::memset(room.region_light, 0, sizeof room.region_light);
  std::memset(room.region_tint, 0, sizeof room.region_tint);
  for (int i = 0; i < kMaxWalkableAreas; i++) {
    // Rooms before version 18 store none of these three values, and newer ones store them just for
    // the areas they count, so the remaining slots depend on these defaults.
    room.area_bottom_zoom[i] = kNoContinuousScaling;
    room.area_top[i] = -1;
    room.area_bottom[i] = -1;
  }
  room.room_properties.free_all();
  for (auto& p : room.hotspot_properties) p.free_all();
  for (auto& p : room.object_properties) p.free_all();
  room.local_variables.clear();
  std::memset(room.frame_palette_shared, 0, sizeof room.frame_palette_shared);
  poll_sound();
}

// The key phrase added to each byte: the room password and script source are
// stored the other way round from scrambled strings.
void add_key_phrase(char* text, size_t n) {
  // The sum is taken on unsigned bytes and wraps at 256: a stored 250 plus a phrase byte of 100
  // gives 350 - 256 = 94. The phrase starts over with each call, so a text has to be passed whole
  // and not in pieces.
  for (size_t i = 0; i < n; i++)
    text[i] = static_cast<char>(static_cast<uint8_t>(text[i]) + static_cast<uint8_t>(qav_keys::kTextKeyPhrase[i % kKeyLength]));
}

// Needs message_count and message_infos to be filled already: a continue mark is added to the
// flags that were read from the file, and reading those flags afterwards would wipe it out.
void read_messages(RoomDefinition& room, DataReader& in, int version) {
  char buffer[kRoomMessageBufferSize];
  for (int i = 0; i < room.message_count; i++) {
    if (version >= 22) {
      read_scrambled_string(in, buffer, sizeof buffer);
    } else {
      read_string_limited(buffer, in, kRoomMessageBufferSize - 1);  // 2998 characters kept
    }
    size_t len = std::strlen(buffer);
    room.messages[i] = std::make_unique<char[]>(len + 2);
    std::memcpy(room.messages[i].get(), buffer, len + 1);
    // The mark is cut off the text and kept as a flag instead. "Hi" followed by byte 200 has
    // length 3; index 2 becomes the NUL and the stored text is "Hi". The length test keeps an
    // empty message from looking at the byte before the buffer.
    if (len > 0 && static_cast<uint8_t>(buffer[len - 1]) == kMessageContinueMark) {
      room.messages[i][len - 1] = 0;
      room.message_infos[i].flags |= kMessageContinues;
    }
  }
}

void read_background(DataReader& in, BITMAP*& bmp, RGB* palette, int bpp) { read_lzw_background(in, bmp, palette, bpp); }

// Block 6: the background frames behind the main one.
void read_background_frames(RoomDefinition& room, DataReader& in, int version) {
  // The count includes the main background, so a count of 1 brings no further images and a count
  // of 3 is followed by the images of frames 1 and 2.
  int count = in.u8();
  int speed = in.u8();
  in.check_range(count, 1, kMaxBackgroundFrames, "background frame");
  // reset_for_load has already emptied these slots; this matters when a file holds a second block
  // of this type, whose frames then replace the first ones.
  destroy_extra_frames(room);
  room.frame_count = count;
  room.frame_speed = speed;
  // Palette-shared flags came with version 20; before they are all 0.
  if (version >= 20) {
    for (int i = 0; i < count; i++) room.frame_palette_shared[i] = in.u8();
  } else {
    std::memset(room.frame_palette_shared, 0, sizeof room.frame_palette_shared);
  }
  for (int i = 1; i < count; i++) {
    read_background(in, room.frames[i], room.frame_palettes[i], room.color_depth);
    poll_sound();
  }
}

// The value sets follow each other without an index: the room's, then one per hotspot, then one
// per object. The main block's counts alone decide whose set is being read.
void read_properties_block(RoomDefinition& room, DataReader& in) {
  if (in.i32() != 1) base::shutdown_with_message("LoadRoom: unknown Custom Properties block encounreted");
  if (read_property_values(room.room_properties, in) != 0)
    base::shutdown_with_message("LoadRoom: error reading custom properties block");
  int errors = 0;
  for (int i = 0; i < room.hotspot_count; i++) errors += read_property_values(room.hotspot_properties[i], in) != 0;
  for (int i = 0; i < room.object_count; i++) errors += read_property_values(room.object_properties[i], in) != 0;
  if (errors > 0) base::shutdown_with_message("LoadRoom: errors encountered reading custom props");
}

// Reads one block; `main_seen` tells the blocks that use the main block's
// counts whether those are this file's.
void read_block(RoomDefinition& room, int type, DataReader& in, int version, const char* path, bool& main_seen) {
  // Without this check a block placed too early would be read with the counts left from the
  // previous room.
  auto need_main = [&] {
    if (!main_seen) base::shutdown_with_messagef("Load_room: block %d comes before the main block in '%s'", type, path);
  };
  switch (type) {
    case kRoomBlockMain:
      read_room_main_block(room, path, in, version);
      main_seen = true;
      break;
    case kRoomBlockScriptSource: {
      int32_t n = in.i32();
      DataReader source = in.sub(n, "the script source");
      // The extra byte is for the NUL, which script_source_length does not count: a source of 5
      // bytes takes 6, with the NUL at index 5. The key phrase is added to the first n bytes only,
      // so it leaves the NUL alone.
      auto text = std::make_unique<char[]>(static_cast<size_t>(n) + 1);
      source.read(text.get(), static_cast<size_t>(n));
      text[n] = 0;
      add_key_phrase(text.get(), static_cast<size_t>(n));
      room.script_source = std::move(text);
      room.script_source_length = n;
      break;
    }
    case kRoomBlockOldFormat1:
    case kRoomBlockOldFormat2:
      // No break follows because the shutdown call ends the program.
      base::shutdown_with_message("Load_room: old room format. Please upgrade the room.");
    case kRoomBlockObjectNames: {
      need_main();
      // The names are stored one per object, so a count that differs from the main block's would
      // assign names to the wrong slots or leave some without one.
      if (in.u8() != room.object_count) base::shutdown_with_message("Load_room: inconsistent blocks for object names");
      for (int i = 0; i < room.object_count; i++) in.fixed_string(room.object_names[i], kRoomNameSize);
      break;
    }
    case kRoomBlockBackgroundFrames:
      need_main();
      read_background_frames(room, in, version);
      break;
    case kRoomBlockCompiledScript:
      // An unreadable script is kept as null: entering the room then fails
      // to build its instance and ends the game there.
      room.script = read_compiled_script(in);
      room.holds_script = true;
      break;
    case kRoomBlockProperties:
      need_main();
      read_properties_block(room, in);
      break;
    default:
      base::shutdown_with_messagef("LoadRoom: unknown block type %d encountered in '%s'", type, path);
  }
}

// Deleter for the unique_ptr in load_room; unique_ptr does not call it for a null pointer, so a
// failed open needs no special case.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

}  // namespace

// Fills the arrays that have no initializer in the struct, and gives each interaction slot a
// record, so code that looks at a room before the first load finds empty records and not null
// pointers.
RoomDefinition::RoomDefinition() {
  for (auto& b : object_baselines) b = -1;
  for (int i = 0; i < kMaxWalkableAreas; i++) {
    area_bottom_zoom[i] = kNoContinuousScaling;
    area_top[i] = -1;
    area_bottom[i] = -1;
  }
  for (auto& i : hotspot_interactions) i = std::make_unique<NewInteraction>();
  for (auto& i : object_interactions) i = std::make_unique<NewInteraction>();
  for (auto& i : region_interactions) i = std::make_unique<NewInteraction>();
  room_interaction = std::make_unique<NewInteraction>();
}

// Only the bitmaps are released by hand. The other owned members free themselves, also after the
// early return.
RoomDefinition::~RoomDefinition() {
  // The global instance may outlive the graphics library; its bitmaps were
  // given back when the game ended.
  if (!system_driver) return;
  destroy(walkable_mask);
  destroy(walkbehind_mask);
  destroy(hotspot_mask);
  destroy(region_mask);
  for (auto& f : frames) destroy(f);
}

// Leaves message_count and message_infos as they are; the main block sets both right after its
// call.
void free_room_messages(RoomDefinition& room) {
  for (auto& m : room.messages) m.reset();
}

// Reads one byte per pixel, so the mask has to be an 8-bit bitmap. With a limit of 16, a pixel of
// 15 is returned as it is and a pixel of 16 gives 0, as does a null mask.
int room_mask_value(BITMAP* mask, int x, int y, int limit) {
  if (!mask || x < 0 || y < 0 || x >= mask->w || y >= mask->h) return 0;
  int v = mask->line[y][x];
  return v < limit ? v : 0;
}

// The fields have no tags, so the order of the reads is the file format itself: moving, adding or
// dropping a read shifts everything behind it. Version tests mark fields that older files do not
// contain.
void read_room_main_block(RoomDefinition& room, const char* path, DataReader& in, int version) {
  room.width = 320;
  room.height = 200;
  room.resolution = 1;
  room.polygon_count = 0;
  room.hotspot_count = 0;
  std::memset(room.walkable_views, 0, sizeof room.walkable_views);
  std::memset(room.objects, 0, sizeof room.objects);
  std::memset(room.hotspot_walk_to, 0, sizeof room.hotspot_walk_to);
  std::memset(room.area_zoom, 0, sizeof room.area_zoom);
  std::memset(room.area_light, 0, sizeof room.area_light);
  for (auto& b : room.object_baselines) b = -1;
  for (int i = 0; i < kMaxHotspots; i++) std::snprintf(room.hotspot_names[i], kRoomNameSize, "Hotspot %d", i);
  std::snprintf(room.hotspot_names[0], kRoomNameSize, "No hotspot");

  // 1-2: colour depth, walk-behinds.
  room.color_depth = in.i32();
  // A depth of 0 or less is taken as 1 byte per pixel; 5 or more ends the game.
  if (room.color_depth < 1) room.color_depth = 1;
  if (room.color_depth > 4)
    base::shutdown_with_messagef("load_room: bad colour depth %d in '%s'", room.color_depth, path);
  room.walkbehind_count = static_cast<int16_t>(checked_count(
      in, in.i16(), kMaxWalkBehinds, "!room newer than this version - too many walk-behinds", "walk-behind"));
  for (int i = 0; i < room.walkbehind_count; i++) room.walkbehind_baselines[i] = in.i16();

  // 3-4: hotspots. 20 walk-to points and names are stored whatever the count.
  const char* too_many = "load_room: room file created with newer version (too many hotspots/objects)";
  int32_t hotspots = in.i32();
  // A stored 0 stands for the full table of 20, so the properties block then has to hold 20
  // hotspot sets.
  if (hotspots == 0) hotspots = kMaxHotspots;
  room.hotspot_count = checked_count(in, hotspots, kMaxHotspots, too_many, "hotspot");
  for (auto& p : room.hotspot_walk_to) {
    p.x = in.i16();
    p.y = in.i16();
  }
  for (auto& name : room.hotspot_names) in.fixed_string(name, kRoomNameSize);

  // 5: polygons.
  int32_t polygons = in.i32();
  in.check_count(polygons, kMaxRoomPolygons, "polygon");
  room.polygon_count = polygons;
  for (int i = 0; i < polygons; i++) in.read(room.polygons[i], kRoomPolygonSize);

  // 6: edges.
  room.top = in.i16();
  room.bottom = in.i16();
  room.left = in.i16();
  room.right = in.i16();

  // 7: objects, counted before their records are read.
  room.object_count = static_cast<int16_t>(checked_count(in, in.i16(), kMaxRoomObjects, too_many, "object"));
  for (int i = 0; i < room.object_count; i++) {
    RoomObjectStart& o = room.objects[i];
    o.sprite = in.i16();
    o.x = in.i16();
    o.y = in.i16();
    o.unused = in.i16();
    o.on = in.i16();
  }
  poll_sound();

  // 8: local interaction variables came with version 19.
  room.local_variables.clear();
  if (version >= 19) {
    int32_t n = in.i32();
    // Checked before the resize, where a negative count converted to size_t would ask for an
    // enormous vector.
    in.check_count(n, kMaxRoomLocalVariables, "local variable");
    room.local_variables.resize(static_cast<size_t>(n));
    for (auto& v : room.local_variables) {
      in.fixed_string(v.name, sizeof v.name);
      v.value = in.i32();
    }
  }

  // 9: interactions. Slots the file leaves out get empty records, so none is
  // left over from the previous room.
  for (auto& r : room.hotspot_interactions) r = read_interaction_or_empty(in);
  for (int i = 0; i < kMaxRoomObjects; i++)
    room.object_interactions[i] = i < room.object_count ? read_interaction_or_empty(in) : std::make_unique<NewInteraction>();
  room.room_interaction = read_interaction_or_empty(in);

  // 10: regions came with version 21.
  room.region_count = 0;
  // For older versions the count stays 0, so the loop below reads nothing and gives all 16 regions
  // empty records.
  if (version >= 21) {
    room.region_count =
        checked_count(in, in.i32(), kMaxRegions, "load_room: needs newer version of QAV - too many regions", "region");
  }
  for (int i = 0; i < kMaxRegions; i++)
    room.region_interactions[i] = i < room.region_count ? read_interaction_or_empty(in) : std::make_unique<NewInteraction>();

  // 11-12: object baselines, size.
  for (int i = 0; i < room.object_count; i++) room.object_baselines[i] = in.i32();
  room.width = in.i16();
  room.height = in.i16();
  room.resolution = in.i16();

  // 13-14: walkable areas; continuous scaling came with version 18.
  room.walkable_area_count = checked_count(in, in.i32(), kMaxWalkableAreas,
                                           "load_room: Too many walkable areas, need newer version", "walkable area");
  int areas = room.walkable_area_count;
  // Each property is stored as a run over all areas, not area by area, so these loops cannot be
  // merged into one.
  for (int i = 0; i < areas; i++) room.area_zoom[i] = in.i16();
  for (int i = 0; i < areas; i++) room.area_light[i] = in.i16();
  if (version >= 18) {
    for (int i = 0; i < areas; i++) room.area_bottom_zoom[i] = in.i16();
    for (int i = 0; i < areas; i++) room.area_top[i] = in.i16();
    for (int i = 0; i < areas; i++) room.area_bottom[i] = in.i16();
    // Equal zooms at both ends mean that nothing changes along the area. Zooms of 80 and 80 turn
    // the bottom zoom into kNoContinuousScaling, while 50 and 80 stay as they are.
    for (int i = 0; i < areas; i++)
      if (room.area_bottom_zoom[i] == room.area_zoom[i]) room.area_bottom_zoom[i] = kNoContinuousScaling;
  }

  // 15-17: password, options, messages.
  in.read(room.password, kRoomPasswordSize);
  add_key_phrase(room.password, kRoomPasswordSize);
  in.read(room.options, kRoomOptionCount);
  int16_t messages = in.i16();
  in.check_count(messages, kMaxRoomMessages, "message");
  free_room_messages(room);
  room.message_count = messages;
  std::memset(room.message_infos, 0, sizeof room.message_infos);
  // The infos of all messages come before the first text.
  for (int i = 0; i < messages; i++) {
    room.message_infos[i].speaker = in.u8();
    room.message_infos[i].flags = in.u8();
  }
  read_messages(room, in, version);

  // 18: animations, always empty and skipped.
  int16_t animations = in.i16();
  // The count is checked against the data that is left before it is used as a distance; 2
  // animations skip 488 bytes.
  in.check_fits(animations, kRoomAnimationSize, "animation");
  in.skip(int64_t{animations} * kRoomAnimationSize);

  // 19-20: the player's views per area; region light and tint (version 21).
  for (auto& v : room.walkable_views) v = in.i16();
  if (version >= 21) {
    for (int i = 0; i < room.region_count; i++) room.region_light[i] = in.i16();
    for (int i = 0; i < room.region_count; i++) room.region_tint[i] = in.i32();
  }
  poll_sound();

  // 21-23: the main background and the masks.
  read_background(in, room.frames[0], room.palette, room.color_depth);
  poll_sound();
  if (version >= 21) {
    read_rle_mask(in, room.region_mask);
  } else {
    // It still has to be decoded, because the walkable mask starts where it ends.
    BITMAP* discarded = nullptr;  // a mask of older rooms that nothing uses
    read_rle_mask(in, discarded);
    destroy(discarded);
  }
  read_rle_mask(in, room.walkable_mask);
  read_rle_mask(in, room.walkbehind_mask);
  read_rle_mask(in, room.hotspot_mask);
  poll_sound();

  // Before version 21 the regions are the walkable areas.
  if (version < 21) {
    // The copy is made with the walkable mask's size, so the previous room's region mask cannot be
    // reused. The regions take over the areas' light and get no tint, and region_count stays 0
    // although the mask holds region numbers.
    destroy(room.region_mask);
    room.region_mask = create_bitmap_ex(8, room.walkable_mask->w, room.walkable_mask->h);
    if (!room.region_mask) base::shutdown_with_message("!load_room: not enough memory to decompress masks");
    blit(room.walkable_mask, room.region_mask, 0, 0, 0, 0, room.walkable_mask->w, room.walkable_mask->h);
    for (int i = 0; i < kMaxRegions; i++) {
      room.region_light[i] = room.area_light[i];
      room.region_tint[i] = 0;
    }
  }
}

// Clearing comes before the file is even opened. That is acceptable only because each failure from
// here on ends the game and no caller sees the emptied room.
void load_room(const char* path, RoomDefinition& room) {
  reset_for_load(room);

  std::vector<uint8_t> data;
  {
    // The inner scope closes the file before any block is parsed; from then on the parser works on
    // memory alone.
    std::unique_ptr<FILE, FileCloser> f(archive_fopen(path, "rb"));
    if (!f) {
      base::shutdown_with_messagef(
          "Load_room: Unable to load the room file '%s'\nMake sure that you saved the room to the correct folder (it "
          "should be\nin your game's sub-folder of the QAV directory).\nAlso check that the player character's "
          "starting room is set correctly.\n",
          path);
    }
    // The length comes from the archive module and not from the FILE. A length of 0 or less leaves
    // the data empty, which the size check below reports as a bad file.
    int64_t length = archive_file_length > 0 ? archive_file_length : 0;
    data.resize(static_cast<size_t>(length));
    // Shrinks the buffer to what was really read: if 1000 bytes are expected and 900 arrive, the
    // reader ends at 900 and does not take the zero-filled rest for data.
    data.resize(length ? fread(data.data(), 1, data.size(), f.get()) : 0);
  }
  DataReader in(data.data(), data.size(), path);

  const char* bad_file =
      "Load_Room: Bad packed file. Either the file requires a newer or older version of\nthis program or the file is "
      "corrupt.\n";
  if (in.remaining() < 2) base::shutdown_with_message(bad_file);
  int version = in.i16();
  if (version < kMinRoomVersion || version > kMaxRoomVersion) base::shutdown_with_message(bad_file);

  bool main_seen = false;
  try {
    for (;;) {
      // Only the end marker leaves the loop normally, so a file cut off exactly between two blocks
      // is still noticed.
      if (in.at_end()) base::shutdown_with_message("LoadRoom: unexpected end of file while loading room");
      int type = in.u8();
      if (type == kRoomBlockEnd) break;
      int32_t length = in.i32();
      // Each block reads inside its own window, so a block that claims more
      // than it holds cannot read into the next one; the next block starts
      // behind the window, wherever the block's reader stopped.
      DataReader block = in.sub(length, "block " + std::to_string(type));
      read_block(room, type, block, version, path, main_seen);
    }
  } catch (const DataError& e) {
    base::shutdown_with_messagef("LoadRoom: error in room file '%s': %s", path, e.what());
  }
  // Script blocks do not ask for the main block, so a file with nothing else gets this far.
  if (!main_seen) base::shutdown_with_messagef("Load_room: the room file '%s' has no main block", path);

  // The background frames block fills palettes from index 1 on, so frame 0 gets its copy here,
  // whether or not the file has that block.
  std::memcpy(room.frame_palettes[0], room.palette, sizeof(PALETTE));
}

}  // namespace data
