/*
 * Turns a room description into the bytes of a room file. Each block is built in its own buffer,
 * room_blocks picks the ones the description calls for, and write_room_file puts a type and a
 * length before each. The main block is a fixed sequence of fields without tags, so its order and
 * version checks define the layout. Stored counts can be overridden without changing the records
 * that follow, which makes inconsistent files possible.
 */
#include "testkit/room_writer.h"

#include <cstring>

#include "data/strings.h"
#include "qav_keys.h"
#include "testkit/image_encoders.h"

namespace testkit {

namespace {

// Leaves out the terminating NUL that sizeof counts, so that the repeating key consists of the
// phrase alone.
constexpr int kKeyLength = sizeof(qav_keys::kTextKeyPhrase) - 1;

// Gives the count to store: -1 stands for the real size, while any other value, 0 included, is
// taken as it is.
int32_t stored(int32_t value, size_t size) { return value != -1 ? value : static_cast<int32_t>(size); }

// Pads missing pixels with zeros and drops surplus ones, so the encoders can read width x height x
// bpp bytes whatever the description holds.
std::vector<uint8_t> pixels_of(const RoomImageSpec& image, int bpp) {
  size_t n = static_cast<size_t>(image.width) * image.height * bpp;
  std::vector<uint8_t> p = image.pixels;
  p.resize(n, 0);
  return p;
}

void write_background(data::DataWriter& out, const RoomImageSpec& image, const std::vector<uint8_t>& palette, int bpp) {
  BackgroundBlock block;
  block.palette = palette;
  // write_lzw_background throws unless the palette has exactly 1024 bytes; an empty one becomes
  // all zeros here.
  block.palette.resize(1024, 0);
  std::vector<uint8_t> rows = pixels_of(image, bpp);
  // The row length is in bytes, not pixels: 320 pixels at 2 bytes each give 640.
  block.image = background_image_bytes(image.width * bpp, image.height, rows.data());
  write_lzw_background(out, block);
}

// Masks take one byte per pixel whatever the room's colour depth is.
void write_mask(data::DataWriter& out, const RoomImageSpec& image) {
  std::vector<uint8_t> p = pixels_of(image, 1);
  write_rle_mask(out, image.width, image.height, p.data());
}

// Room passwords and script sources are stored with the key phrase taken off
// (the reader adds it).
void write_subtracted(data::DataWriter& out, const char* text, size_t n) {
  // The subtraction wraps modulo 256 and so can be undone: 0x10 less a key byte of 0x20 is stored
  // as 0xF0, and adding 0x20 gives 0x10 again. The key starts afresh with each call.
  for (size_t i = 0; i < n; i++)
    out.u8(static_cast<uint8_t>(static_cast<uint8_t>(text[i]) - static_cast<uint8_t>(qav_keys::kTextKeyPhrase[i % kKeyLength])));
}

}  // namespace

// Fields that depend on the version appear or vanish here, so the version word of the file must be
// the same s.version, as the overload of write_room_file taking a RoomSpec ensures.
std::vector<uint8_t> room_main_block(const RoomSpec& s) {
  data::DataWriter out;
  const int v = s.version;
  // A depth below 1 is still stored unchanged, but its pixels are written as one byte each.
  const int bpp = s.color_depth < 1 ? 1 : s.color_depth;
  out.i32(s.color_depth);
  out.i16(static_cast<int16_t>(s.walkbehind_baselines.size()));
  for (int16_t b : s.walkbehind_baselines) out.i16(b);

  out.i32(stored(s.stored_hotspot_count, s.hotspots.size()));
  // The hotspot tables have 20 entries whatever count was stored; missing ones take the defaults
  // and entries past 20 are ignored.
  for (int i = 0; i < 20; i++) {
    RoomHotspotSpec h = i < static_cast<int>(s.hotspots.size()) ? s.hotspots[i] : RoomHotspotSpec{};
    out.i16(h.walk_x);
    out.i16(h.walk_y);
  }
  for (int i = 0; i < 20; i++) {
    std::string name = i < static_cast<int>(s.hotspots.size()) ? s.hotspots[i].name : "";
    if (name.empty()) name = i == 0 ? "No hotspot" : "Hotspot " + std::to_string(i);
    out.fixed_string(name.c_str(), 30);
  }

  out.i32(static_cast<int32_t>(s.polygons.size()));
  for (auto p : s.polygons) {
    // Brings each polygon to the fixed record size, since no length is stored with it.
    p.resize(244, 0);
    out.bytes(p);
  }
  out.i16(s.top);
  out.i16(s.bottom);
  out.i16(s.left);
  out.i16(s.right);

  out.i16(static_cast<int16_t>(stored(s.stored_object_count, s.objects.size())));
  for (const RoomObjectSpec& o : s.objects) {
    out.i16(o.sprite);
    out.i16(o.x);
    out.i16(o.y);
    out.i16(0);
    out.i16(o.on);
  }
  if (v >= 19) {
    out.i32(static_cast<int32_t>(s.local_variables.size()));
    for (const data::InteractionVariable& var : s.local_variables) {
      // Writes the whole name array, including what follows its NUL, to keep the records equal in
      // size.
      out.bytes(var.name, sizeof var.name);
      out.i32(var.value);
    }
  }
  // Interactions follow in the order hotspots, objects, room, then regions from version 21.
  for (int i = 0; i < 20; i++) {
    write_interaction(i < static_cast<int>(s.hotspots.size()) ? s.hotspots[i].interaction : InteractionSpec{}, out);
  }
  for (const RoomObjectSpec& o : s.objects) write_interaction(o.interaction, out);
  write_interaction(s.room_interaction, out);
  if (v >= 21) {
    out.i32(stored(s.stored_region_count, s.regions.size()));
    for (const RoomRegionSpec& r : s.regions) write_interaction(r.interaction, out);
  }
  for (const RoomObjectSpec& o : s.objects) out.i32(o.baseline);
  out.i16(s.width);
  out.i16(s.height);
  out.i16(s.resolution);

  out.i32(static_cast<int32_t>(s.walkable_areas.size()));
  // Stored field by field, not area by area: two areas give zoom 0, zoom 1, light 0, light 1.
  for (const auto& a : s.walkable_areas) out.i16(a.zoom);
  for (const auto& a : s.walkable_areas) out.i16(a.light);
  if (v >= 18) {
    for (const auto& a : s.walkable_areas) out.i16(a.bottom_zoom);
    for (const auto& a : s.walkable_areas) out.i16(a.top);
    for (const auto& a : s.walkable_areas) out.i16(a.bottom);
  }

  // The field has 11 bytes. A shorter password leaves zeros behind it, which are subtracted from
  // like the text; one of 11 bytes or more fills the field without a NUL.
  char password[11] = {};
  std::memcpy(password, s.password.data(), s.password.size() < sizeof password ? s.password.size() : sizeof password);
  write_subtracted(out, password, sizeof password);
  out.bytes(s.options, sizeof s.options);
  out.i16(static_cast<int16_t>(stored(s.stored_message_count, s.messages.size())));
  for (const RoomMessageSpec& m : s.messages) {
    out.u8(m.speaker);
    out.u8(m.flags);
  }
  // The texts come after the speaker and flag pairs of all messages, and are scrambled from
  // version 22.
  for (const RoomMessageSpec& m : s.messages) {
    if (v >= 22) {
      write_scrambled_string(m.text.c_str(), out);
    } else {
      write_string(m.text.c_str(), out);
    }
  }
  out.i16(0);  // animations
  for (int16_t view : s.player_views) out.i16(view);
  // No count precedes these lists; the region count was written earlier, under the same version
  // check.
  if (v >= 21) {
    for (const RoomRegionSpec& r : s.regions) out.i16(r.light);
    for (const RoomRegionSpec& r : s.regions) out.i32(r.tint);
  }

  write_background(out, s.background, s.palette, bpp);
  write_mask(out, s.region_mask);  // before version 21 read and discarded
  write_mask(out, s.walkable_mask);
  write_mask(out, s.walkbehind_mask);
  write_mask(out, s.hotspot_mask);
  return out.data();
}

std::vector<uint8_t> room_object_names_block(const RoomSpec& s) {
  data::DataWriter out;
  // The count is a single byte, so it can express at most 255 objects.
  out.u8(static_cast<uint8_t>(s.objects.size()));
  for (const RoomObjectSpec& o : s.objects) out.fixed_string(o.name.c_str(), 30);
  return out.data();
}

std::vector<uint8_t> room_frames_block(const RoomSpec& s) {
  data::DataWriter out;
  // Frame 0 counts although its image is in the main block: two extra frames store 3. The palette
  // flags below also start with frame 0, while the images start with frame 1.
  const int count = 1 + static_cast<int>(s.extra_frames.size());
  const int bpp = s.color_depth < 1 ? 1 : s.color_depth;
  out.u8(static_cast<uint8_t>(count));
  out.u8(s.frame_speed);
  if (s.version >= 20) {
    for (int i = 0; i < count; i++) out.u8(i < static_cast<int>(s.frame_palette_shared.size()) ? s.frame_palette_shared[i] : 0);
  }
  for (size_t i = 0; i < s.extra_frames.size(); i++) {
    std::vector<uint8_t> palette = i < s.extra_frame_palettes.size() ? s.extra_frame_palettes[i] : std::vector<uint8_t>();
    write_background(out, s.extra_frames[i], palette, bpp);
  }
  return out.data();
}

// The value sets follow without a count of their own: the room's, one per hotspot, one per object.
// They must therefore agree with the numbers of hotspots and objects in the main block.
std::vector<uint8_t> room_properties_block(const RoomSpec& s) {
  data::DataWriter out;
  out.i32(1);
  write_property_values(s.room_properties, out);
  // An empty hotspot list gets 20 sets, matching the 20 that a stored count of 0 stands for; a
  // list of 3 gets 3.
  size_t hotspots = s.hotspots.empty() ? 20 : s.hotspots.size();
  for (size_t i = 0; i < hotspots; i++) {
    write_property_values(i < s.hotspots.size() ? s.hotspots[i].properties : PropertyValuesSpec{}, out);
  }
  for (const RoomObjectSpec& o : s.objects) write_property_values(o.properties, out);
  return out.data();
}

std::vector<uint8_t> room_source_block(const std::string& source) {
  data::DataWriter out;
  // The length is stored plainly; only the text after it has the key subtracted.
  out.i32(static_cast<int32_t>(source.size()));
  write_subtracted(out, source.data(), source.size());
  return out.data();
}

std::vector<RoomBlock> room_blocks(const RoomSpec& s) {
  std::vector<RoomBlock> blocks;
  blocks.push_back({1, room_main_block(s)});
  bool names = false;
  // One named object is enough for the block, which then lists every object, the unnamed ones with
  // empty names.
  for (const RoomObjectSpec& o : s.objects) names = names || !o.name.empty();
  if (names) blocks.push_back({5, room_object_names_block(s)});
  if (!s.extra_frames.empty()) blocks.push_back({6, room_frames_block(s)});
  if (!s.compiled_script.empty()) blocks.push_back({7, s.compiled_script});
  if (!s.script_source.empty()) blocks.push_back({2, room_source_block(s.script_source)});
  if (s.has_properties) blocks.push_back({8, room_properties_block(s)});
  return blocks;
}

std::vector<uint8_t> write_room_file(int16_t version, const std::vector<RoomBlock>& blocks, bool end_marker) {
  data::DataWriter out;
  out.i16(version);
  for (const RoomBlock& b : blocks) {
    out.u8(b.type);
    // A stored_length other than -1 replaces the length only; the data is still written in full,
    // so the two can disagree.
    out.i32(static_cast<int32_t>(b.stored_length != -1 ? b.stored_length : static_cast<int64_t>(b.data.size())));
    out.bytes(b.data);
  }
  // The end is a type byte alone, with no length or data behind it.
  if (end_marker) out.u8(0xFF);
  return out.data();
}

std::vector<uint8_t> write_room_file(const RoomSpec& spec) { return write_room_file(spec.version, room_blocks(spec)); }

// The mask and background each hold 320 x 200 = 64000 bytes, which fits the default image size and
// the default depth of one byte per pixel. Masks left empty are written as zeros.
RoomSpec minimal_room(int16_t version) {
  RoomSpec s;
  s.version = version;
  s.walkable_areas.resize(2);  // area 0 and area 1
  // Zooms are stored as percent - 100: 0 draws at the normal size.
  s.walkable_areas[1].zoom = 0;
  s.walkable_mask.pixels.assign(320 * 200, 1);
  s.background.pixels.assign(320 * 200, 1);
  return s;
}

}  // namespace testkit
