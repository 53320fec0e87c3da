/*
 * Moves the state of a running game into a GameStateImage and back, and that image to and from the
 * bytes of a saved game. Saving captures the globals into the image and then writes it item by
 * item. Restoring reads the bytes into a fresh image, compares it with the running game and with
 * the room file, and then copies it over the live records before the room, the GUIs and the sound
 * are brought back. Writer and reader must keep the same order and sizes, because much of the data
 * carries no length of its own. Many records travel as raw memory, so their layout is part of the
 * file format. The applying half does not repeat the reader's checks and must be given an image
 * that passed them.
 */
#include "core/save_state.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "audio/ambient.h"
#include "audio/channels.h"
#include "audio/music.h"
#include "audio/sound_clip.h"
#include "audio/sound_effects.h"
#include "base/diagnostics.h"
#include "base/fatal.h"
#include "core/events.h"
#include "core/game_frame.h"
#include "core/setup_file.h"
#include "data/game_file.h"
#include "data/gui.h"
#include "data/room_file.h"
#include "gfx/draw.h"
#include "gfx/raw_drawing.h"
#include "gfx/render.h"
#include "gfx/transitions.h"
#include "script/characters.h"
#include "script/play_state.h"
#include "script/script_instance.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "ui/cursors.h"
#include "ui/frame_input.h"
#include "ui/gui_runtime.h"
#include "ui/mouse.h"
#include "ui/text_modes.h"
#include "world/areas.h"
#include "world/backgrounds.h"
#include "world/inventory.h"
#include "world/room.h"

namespace core {

// A field added to the record changes its size and stops the build here, before the saved layout
// could shift unnoticed.
static_assert(sizeof(script::PlayState) == kPlayStateSize, "the game state record is saved whole");

namespace {

// Items and characters take this many counters each, even without an interaction, so the reader
// can work out the table's length from the item or character count.
constexpr int kTimesRunSlots = data::kMaxInteractionEvents;
// The current music number has this value when the music was started by file name; the restore
// then takes the name from the play state instead of a number.
constexpr int kMusicByFileName = 1000;

// ---------------------------------------------------------------- capture

std::vector<uint8_t> global_script_data() {
  script::ScriptInstance* instance = script::global_script_instance;
  // No script, no data or an address outside script memory gives an empty vector, which is written
  // as size 0.
  if (!instance || instance->global_data_size <= 0) return {};
  const uint32_t size = static_cast<uint32_t>(instance->global_data_size);
  if (!script::ScriptMemory::valid(instance->global_data, size)) return {};
  std::vector<uint8_t> bytes(size);
  // The pointers inside the data are put into their unfixed form for the copy, since the addresses
  // of this run mean nothing to a later one. The refix must follow at once: the script goes on
  // working with the same memory.
  script::unfix_data_pointers(instance);
  std::memcpy(bytes.data(), script::script_memory().host(instance->global_data), size);
  script::refix_data_pointers(instance);
  return bytes;
}

// Makes a copy that shares nothing with the live room. The script data goes into a vector of its
// own, because the record holds its size but not its bytes.
SavedRoomState saved_room(const world::RoomState& state) {
  SavedRoomState saved;
  saved.state = std::make_unique<world::RoomState>(state);
  if (state.script_data_size > 0) {
    const std::vector<uint8_t>& d = world::room_script_data(state);
    // The copy has exactly the recorded size. A longer source, such as the padded buffers made by
    // apply_game_state_records, loses its tail; a shorter one leaves zeros at the end.
    saved.script_data.assign(static_cast<size_t>(state.script_data_size), 0);
    std::memcpy(saved.script_data.data(), d.data(), std::min(d.size(), saved.script_data.size()));
  }
  return saved;
}

// A missing interaction adds zeros instead of nothing. That keeps the counters of entry i at i *
// kTimesRunSlots, where apply_game_state_records looks for them.
void times_run_of(const data::NewInteraction* in, std::vector<int32_t>& out) {
  for (int e = 0; e < kTimesRunSlots; e++) out.push_back(in ? in->times_run[e] : 0);
}

// The results serve as loop bounds and as lengths of raw copies. The limit must not be negative,
// since std::clamp needs its lower bound to be no greater than its upper one.
int game_count(int value, int limit) { return std::clamp(value, 0, limit); }

// Uses the limit that the reader checks against, so that coordinates passed through here are not
// refused when the game is restored.
int32_t saved_coordinate(int32_t v) { return std::clamp(v, -kMaxSavedCoordinate, kMaxSavedCoordinate); }

// The music clip on channel 0, null when none.
audio::SOUNDCLIP* music_clip() {
  // A finished clip can still sit on the channel. It counts as none, and the capture then stores
  // no position for it.
  audio::SOUNDCLIP* c = audio::sound_channels[0];
  return c && !c->done ? c : nullptr;
}

// ---------------------------------------------------------------- reading

void write_room(data::DataWriter& out, const SavedRoomState& r) {
  // The length of the script data is not written separately, because it is part of the record that
  // goes first. The state pointer must be set: an unvisited room has none and must not come here.
  out.bytes(r.state.get(), sizeof(world::RoomState));
  if (r.state->script_data_size > 0) out.bytes(r.script_data);
}

// The bytes of a saved room state; refuses a count or size out of range.
SavedRoomState read_room(data::DataReader& in, const char* what) {
  SavedRoomState r;
  r.state = std::make_unique<world::RoomState>();
  in.read(r.state.get(), sizeof(world::RoomState));
  world::RoomState& s = *r.state;
  in.check_count(s.object_count, world::kRoomStateObjects, std::string(what) + " object count");
  if (s.script_data_size > 0) {
    // Both checks stand before the resize, so a damaged size is refused before it becomes an
    // allocation.
    in.check_fits(s.script_data_size, 1, std::string(what) + " script data");
    in.check_count(s.script_data_size, kMaxSavedScriptData, std::string(what) + " script data");
    r.script_data.resize(static_cast<size_t>(s.script_data_size));
    in.read(r.script_data.data(), r.script_data.size());
  }
  // The whole array is checked and not just the first object_count entries, because the restore
  // copies the whole record over the live one.
  for (int i = 0; i < world::kRoomStateObjects; i++) {
    const world::InteractionCounts& c = s.object_interactions[i];
    in.check_count(c.event_count, data::kMaxInteractionEvents, "object interaction event count");
  }
  return r;
}

// Reads nothing when the picture is absent. The flag comes from the caller because it is stored
// differently: directly before the screenshot and the raw screen, but inside the record of an
// overlay.
std::optional<data::SavedBitmap> read_optional_bitmap(data::DataReader& in, bool present) {
  if (!present) return std::nullopt;
  return data::read_saved_bitmap(in);
}

// Walks a GUI block as the GUI reader would, refusing (DataError) what that
// reader would end the game for, and returns its bytes.
std::vector<uint8_t> scan_gui_block(data::DataReader& in, int gui_count) {
  // The block carries no length, so its end is found by reading through it once. The start is
  // remembered for the second pass, which takes the bytes.
  const int64_t start = in.pos();
  if (in.u32() != data::kGuiBlockMagic) in.fail("the GUI block has no GUI signature");
  const int32_t version = in.i32();
  in.check_range(version, 100, data::kGuiBlockVersion, "GUI block version");
  const int32_t count = in.i32();
  // Lower and upper limit are the same, so nothing but the running game's own GUI count passes.
  in.check_range(count, gui_count, gui_count, "GUI count");
  for (int i = 0; i < count; i++) {
    data::GUIMain g;
    in.read(&g, sizeof g);
    in.check_count(g.control_count, data::kMaxGuiControls, "GUI control count");
    in.check_range(g.popup_style, data::kPopupNormal, data::kPopupPersistent, "GUI popup style");
    for (int c = 0; c < g.control_count; c++) {
      // A control reference holds the kind in its upper 16 bits and the index in its lower 16:
      // 0x00020005 is kind 2, index 5.
      in.check_range(g.control_refs[c] >> 16, data::kGuiButton, data::kGuiListBox, "GUI control type");
      in.check_count(g.control_refs[c] & 0xffff, data::kMaxControlsPerKind, "GUI control index");
    }
  }
  // Reads the controls of one kind over and over into a single scratch object. Their values are
  // not used; what counts is that the reader moves on by the right number of bytes, which can
  // depend on the block's version. The calls below must keep the order in which the kinds are
  // stored.
  auto controls = [&](auto scratch) {
    const int32_t n = in.count(data::kMaxControlsPerKind, "GUI control");
    for (int i = 0; i < n; i++) scratch->read_from_file(in, version);
  };
  controls(std::make_unique<data::GUIButton>());
  controls(std::make_unique<data::GUILabel>());
  controls(std::make_unique<data::GUIInv>());
  controls(std::make_unique<data::GUISlider>());
  controls(std::make_unique<data::GUITextBox>());
  controls(std::make_unique<data::GUIListBox>());
  const int64_t end = in.pos();
  std::vector<uint8_t> bytes(static_cast<size_t>(end - start));
  // Goes back to the start and takes the block as raw bytes, which leaves the reader just behind
  // the block, ready for the next item.
  in.seek(start);
  in.read(bytes.data(), bytes.size());
  return bytes;
}

// A refusal of the file as damaged.
[[noreturn]] void refuse(const data::DataReader& in, const std::string& what) { in.fail(what); }

}  // namespace

// ---------------------------------------------------------------- bitmaps

data::SavedBitmap saved_bitmap_of(const BITMAP* bmp) {
  // Copies line by line, since Allegro reaches pixels through line pointers and the lines need not
  // be adjacent in memory. The copy has no gaps: a 16-bit picture 320 pixels wide takes 640 bytes
  // a row.
  data::SavedBitmap b;
  b.width = bmp->w;
  b.height = bmp->h;
  b.depth = bitmap_color_depth(const_cast<BITMAP*>(bmp));
  const size_t row = static_cast<size_t>(b.width) * static_cast<size_t>(data::saved_bitmap_pixel_bytes(b.depth));
  b.pixels.resize(row * static_cast<size_t>(b.height));
  for (int y = 0; y < b.height; y++) std::memcpy(b.pixels.data() + row * static_cast<size_t>(y), bmp->line[y], row);
  return b;
}

// The caller owns the bitmap and has to test for null, which comes back when Allegro cannot create
// it. The pixels must hold height full rows, packed as saved_bitmap_of leaves them.
BITMAP* bitmap_of(const data::SavedBitmap& b) {
  BITMAP* bmp = create_bitmap_ex(b.depth, b.width, b.height);
  if (!bmp) return nullptr;
  const size_t row = static_cast<size_t>(b.width) * static_cast<size_t>(data::saved_bitmap_pixel_bytes(b.depth));
  for (int y = 0; y < b.height; y++) std::memcpy(bmp->line[y], b.pixels.data() + row * static_cast<size_t>(y), row);
  return bmp;
}

// ---------------------------------------------------------------- limits

RestoreLimits running_game_limits() {
  // Gathers in one place what a saved game has to agree with, so that the reader compares against
  // this struct instead of the live records.
  const data::GameDefinition& g = data::game_definition;
  RestoreLimits l;
  l.game_file = setup_config.data_file;
  l.screen_height = gfx::screen_height;
  l.display_height = gfx::gfx_screen_height;
  l.color_depth = gfx::display_depth;
  script::ScriptInstance* instance = script::global_script_instance;
  // Without a global script the size is 0, and then a save must hold no script data either.
  l.global_data_size = instance ? std::max(instance->global_data_size, 0) : 0;
  // Dialogs and views are also limited by the tables actually loaded, so a header that claims more
  // than the tables hold cannot lead an index past their end.
  l.dialog_count = game_count(g.dialog_count, static_cast<int>(data::dialog_topics.size()));
  l.character_count = game_count(g.character_count, data::kMaxCharacters);
  l.item_count = game_count(g.inventory_count, data::kMaxInventoryItems);
  l.view_count = game_count(g.view_count, static_cast<int>(data::views.size()));
  l.gui_count = game_count(g.gui_count, data::kMaxGuis);
  l.interaction_variable_count = game_count(data::num_interaction_variables, data::kMaxInteractionVariables);
  for (int v = 0; v < l.view_count; v++) {
    const data::View& view = data::views[static_cast<size_t>(v)];
    // One list per view with the frame count of each loop. A view with loops of 8 and 4 frames
    // gives {8, 4} and accounts for 12 entries in the table of frame sounds. The reader also
    // checks the animating buttons against it.
    std::vector<int> frames;
    for (int loop = 0; loop < std::clamp<int>(view.loop_count, 0, data::kMaxLoops); loop++)
      frames.push_back(std::clamp<int>(view.frame_counts[loop], 0, data::kMaxFrames));
    l.view_frames.push_back(std::move(frames));
  }
  return l;
}

// ---------------------------------------------------------------- capture

void capture_game_state(GameStateImage& im, std::optional<data::SavedBitmap> screenshot) {
  // What the room keeps is brought up to date first.
  if (script::room_script_instance) world::save_room_script_data();
  // The room state records are what gets copied below. Variable values that were changed in the
  // loaded room and not brought over would be missing from the save.
  if (world::current_room_state) {
    const size_t n = data::current_room.local_variables.size();
    for (size_t i = 0; i < n && i < world::kRoomStateVariables; i++)
      world::current_room_state->interaction_variable_values[i] = data::current_room.local_variables[i].value;
    world::sync_room_interaction_counts();
  }
  script::PlayState& ps = script::play_state;
  // A tune that has ended still has its number in the record. Setting it to -1 keeps the restore
  // from starting it again; this also changes the running game's record.
  if (ps.cur_music_number >= 0 && audio::IsMusicPlaying() == 0) ps.cur_music_number = -1;

  const RestoreLimits l = running_game_limits();
  data::GameDefinition& g = data::game_definition;
  im = GameStateImage();
  im.screenshot = std::move(screenshot);
  im.game_file = setup_config.data_file;
  im.screen_height = gfx::screen_height;
  im.color_depth = gfx::display_depth;
  im.game_speed = game_speed_fps;
  im.cursor_mode = ui::cursor_mode();
  im.current_cursor = ui::current_cursor();
  im.viewport_x = saved_coordinate(gfx::viewport_x);
  im.viewport_y = saved_coordinate(gfx::viewport_y);
  im.loop_counter = loop_counter;
  im.global_data = global_script_data();
  im.rooms.resize(world::kMaxRoomStates);
  // Unvisited rooms keep a null state in the image, which the writer stores as a zero flag and the
  // restore takes as not visited.
  for (int r = 0; r < world::kMaxRoomStates; r++) {
    if (world::room_states && world::room_states[r].visited) im.rooms[static_cast<size_t>(r)] = saved_room(world::room_states[r]);
  }
  im.play_state.resize(kPlayStateSize);
  std::memcpy(im.play_state.data(), &ps, kPlayStateSize);
  im.move_lists.assign(world::move_lists, world::move_lists + kSavedMoveLists);
  // The cast narrows the definition to its header part, so that just this part is copied raw; the
  // tables are saved one by one below.
  std::memcpy(&im.header, static_cast<data::GameHeader*>(&g), sizeof(data::GameHeader));
  im.items.assign(g.inventory_items, g.inventory_items + l.item_count);
  im.cursors.assign(g.cursors, g.cursors + game_count(g.cursor_count, data::kMaxCursors));
  for (int i = 0; i < l.item_count; i++) times_run_of(g.inventory_interactions[i].get(), im.item_times_run);
  for (int i = 0; i < l.character_count; i++) times_run_of(g.character_interactions[i].get(), im.character_times_run);
  std::copy(g.options, g.options + kSavedGameOptions, im.options.begin());
  // This option is stored apart from the option table, cut to one byte.
  im.option_99 = static_cast<uint8_t>(g.options[data::kOptionTextLipSync]);
  if (script::characters) im.characters.assign(script::characters, script::characters + l.character_count);
  // A script may put a character anywhere; far beyond any room is saved as
  // the limit, which is as far out of sight.
  for (data::Character& c : im.characters) {
    c.x = saved_coordinate(c.x);
    c.y = saved_coordinate(c.y);
  }
  im.displayed_room = world::displayed_room;
  std::memcpy(im.palette.data(), gfx::game_palette(), im.palette.size());
  // The flags of all dialogs form one flat table: dialog d starts at d * kMaxDialogOptions.
  for (int d = 0; d < l.dialog_count; d++) {
    const data::DialogTopic& t = data::dialog_topics[static_cast<size_t>(d)];
    im.dialog_flags.insert(im.dialog_flags.end(), t.option_flags, t.option_flags + data::kMaxDialogOptions);
  }
  im.gui_under_mouse = ui::gui_under_mouse;
  im.popup_gui = ui::popup_gui();
  im.pause_level = pause_level;
  if (data::guis) {
    data::DataWriter gw;
    data::write_gui(gw, data::guis, g);
    im.gui_block = gw.data();
  }
  const int buttons = std::clamp(ui::animating_gui_button_count, 0, ui::kMaxAnimatingButtons);
  im.animating_buttons.assign(ui::animating_gui_buttons, ui::animating_gui_buttons + buttons);
  // These values come from the loaded room and not from its state record. A restore loads the room
  // file again, so it has to put them back afterwards.
  const data::RoomDefinition& room = data::current_room;
  std::copy(room.region_light, room.region_light + kSavedAreaSlots, im.region_light.begin());
  std::copy(room.region_tint, room.region_tint + kSavedAreaSlots, im.region_tint.begin());
  std::copy(room.area_zoom, room.area_zoom + kSavedAreaSlots, im.area_zoom.begin());
  std::copy(room.area_bottom_zoom, room.area_bottom_zoom + kSavedAreaSlots, im.area_bottom_zoom.begin());
  audio::SOUNDCLIP* music = music_clip();
  // At most one of the two positions is used. MIDI music stores its own and leaves the other at 0;
  // other music stores -1 for MIDI. The restore seeks a MIDI clip from 0 upwards, but other clips
  // only above 0, as 0 is their start.
  const bool midi = music && audio::current_music_type == audio::kMusicMidi;
  im.midi_position = midi ? music->get_pos() : -1;
  im.music_position = music && !midi ? std::max(music->get_pos(), 0) : 0;
  static_assert(sizeof(audio::AmbientSound) == kSavedAmbientSize, "the ambient sound's saved size");
  std::memcpy(im.ambient.data(), &audio::ambient_sound, sizeof audio::ambient_sound);
  const int overlays = std::clamp(gfx::screen_overlay_count, 0, gfx::kMaxScreenOverlays);
  for (int i = 0; i < overlays; i++) {
    // Works on a copy, so the live overlay stays as it is. In the saved copy bitmap_word is a
    // plain 1 or 0 that tells the reader whether a picture follows; the list of pictures runs
    // parallel to the list of overlays.
    gfx::ScreenOverlay o = gfx::screen_overlay_list[i];
    BITMAP* bmp = gfx::screen_overlay_bitmaps[i];
    o.bitmap_word = bmp ? 1 : 0;
    o.x = saved_coordinate(o.x);
    o.y = saved_coordinate(o.y);
    im.overlays.push_back(o);
    im.overlay_bitmaps.push_back(bmp ? std::optional<data::SavedBitmap>(saved_bitmap_of(bmp)) : std::nullopt);
  }
  for (int f = 0; f < data::kMaxBackgroundFrames; f++) {
    // Frames that were not drawn on are left out, because a restore gets them from the room file
    // again.
    if (ps.bg_frame_modified[f] && f < room.frame_count && room.frames[f]) im.background_frames[static_cast<size_t>(f)] = saved_bitmap_of(room.frames[f]);
  }
  if (BITMAP* raw = gfx::raw_saved_screen()) im.raw_saved_screen = saved_bitmap_of(raw);
  im.spare_room = saved_room(world::spare_room_state);
  im.interaction_variables.assign(data::interaction_variables, data::interaction_variables + l.interaction_variable_count);
  // The sounds are laid out flat by view, loop and frame. apply_game_state_records walks the views
  // in the same order, so a change of order here must be made there too.
  for (int v = 0; v < l.view_count; v++) {
    const data::View& view = data::views[static_cast<size_t>(v)];
    for (size_t loop = 0; loop < l.view_frames[static_cast<size_t>(v)].size(); loop++)
      for (int f = 0; f < l.view_frames[static_cast<size_t>(v)][loop]; f++) im.view_frame_sounds.push_back(view.frames[loop][f].sound);
  }
}

// ---------------------------------------------------------------- writing

void write_game_state_image(data::DataWriter& out, const GameStateImage& im, std::vector<size_t>* item_ends) {
  // Notes the size written so far as the end of an item if the caller passed a list for it. The
  // marks do not change the bytes written.
  auto mark = [&] {
    if (item_ends) item_ends->push_back(out.size());
  };
  out.i32(data::kSaveFormatVersion);
  mark();
  out.i32(im.screenshot ? 1 : 0);
  mark();
  if (im.screenshot) data::write_saved_bitmap(out, *im.screenshot);
  mark();
  // The version takes a field of fixed size: a shorter text is filled up with zeros and a longer
  // one is cut.
  char version[data::kSaveEngineVersionSize] = {};
  std::memcpy(version, im.engine_version.data(), std::min(im.engine_version.size(), sizeof version));
  out.bytes(version, sizeof version);
  mark();
  out.bytes(im.game_file.data(), im.game_file.size());
  // The name has no length in front; this zero byte is what ends it for the reader.
  out.u8(0);
  mark();
  for (int32_t v : {im.screen_height, im.color_depth, im.game_speed, im.cursor_mode, im.current_cursor, im.viewport_x,
                    im.viewport_y, im.loop_counter}) {
    out.i32(v);
    mark();
  }
  out.i32(static_cast<int32_t>(im.global_data.size()));
  out.bytes(im.global_data);
  mark();
  for (int r = 0; r < world::kMaxRoomStates; r++) {
    // A room slot missing from the image is written like an unvisited room, so the reader finds
    // one flag for each of the kMaxRoomStates slots.
    const SavedRoomState* room = static_cast<size_t>(r) < im.rooms.size() ? &im.rooms[static_cast<size_t>(r)] : nullptr;
    const bool visited = room && room->state && room->state->visited;
    out.u8(visited ? 1 : 0);
    if (visited) write_room(out, *room);
    if (visited) mark();
  }
  mark();
  // A background frame flagged as drawn on but without a saved picture (a
  // frame the room lacks, flagged through "game") is written unflagged: the
  // reader takes a picture for every flag.
  std::vector<uint8_t> play_state = im.play_state;
  // Changes a copy, as the image is const. The pointer taken from it is used again further down to
  // choose the background pictures, so the flags written here and the pictures written there
  // agree.
  play_state.resize(kPlayStateSize);
  script::PlayState* ps = reinterpret_cast<script::PlayState*>(play_state.data());
  for (int f = 0; f < data::kMaxBackgroundFrames; f++)
    if (!im.background_frames[static_cast<size_t>(f)]) ps->bg_frame_modified[f] = 0;
  out.bytes(play_state);
  mark();
  out.bytes(im.move_lists.data(), im.move_lists.size() * sizeof(world::MoveList));
  mark();
  out.bytes(&im.header, sizeof im.header);
  mark();
  out.bytes(im.items.data(), im.items.size() * sizeof(data::InventoryItem));
  mark();
  out.bytes(im.cursors.data(), im.cursors.size() * sizeof(data::MouseCursor));
  mark();
  for (int32_t v : im.item_times_run) out.i32(v);
  mark();
  for (int32_t v : im.character_times_run) out.i32(v);
  mark();
  for (int32_t v : im.options) out.i32(v);
  mark();
  out.u8(im.option_99);
  mark();
  out.bytes(im.characters.data(), im.characters.size() * sizeof(data::Character));
  mark();
  out.i32(im.displayed_room);
  mark();
  out.bytes(im.palette.data(), im.palette.size());
  mark();
  for (int32_t v : im.dialog_flags) out.i32(v);
  mark();
  out.i32(im.gui_under_mouse);
  mark();
  // This value and the 0 after it are reserved places. The reader skips both, and leaving one out
  // would shift what follows.
  out.i32(-1);
  mark();
  out.i32(0);
  mark();
  out.i32(im.popup_gui);
  mark();
  out.i32(im.pause_level);
  mark();
  // Written without a length; scan_gui_block finds the end by reading through the block.
  out.bytes(im.gui_block);
  mark();
  out.i32(static_cast<int32_t>(im.animating_buttons.size()));
  out.bytes(im.animating_buttons.data(), im.animating_buttons.size() * sizeof(ui::AnimatingGUIButton));
  mark();
  for (int16_t v : im.region_light) out.i16(v);
  mark();
  for (int32_t v : im.region_tint) out.i32(v);
  mark();
  for (int16_t v : im.area_zoom) out.i16(v);
  mark();
  for (int16_t v : im.area_bottom_zoom) out.i16(v);
  mark();
  out.i32(im.midi_position);
  mark();
  out.i32(im.music_position);
  mark();
  out.bytes(im.ambient.data(), im.ambient.size());
  mark();
  // The overlay records come first as one block, then the pictures in the same order, for those
  // overlays that have one.
  out.i32(static_cast<int32_t>(im.overlays.size()));
  out.bytes(im.overlays.data(), im.overlays.size() * sizeof(gfx::ScreenOverlay));
  for (const auto& b : im.overlay_bitmaps)
    if (b) data::write_saved_bitmap(out, *b);
  mark();
  for (int f = 0; f < data::kMaxBackgroundFrames; f++) {
    // The flags of frames without a picture were cleared above, so a flag that is still set has a
    // picture to write.
    if (ps->bg_frame_modified[f]) data::write_saved_bitmap(out, *im.background_frames[static_cast<size_t>(f)]);
  }
  mark();
  out.i32(im.raw_saved_screen ? 1 : 0);
  if (im.raw_saved_screen) data::write_saved_bitmap(out, *im.raw_saved_screen);
  mark();
  write_room(out, im.spare_room);
  mark();
  out.i32(static_cast<int32_t>(im.interaction_variables.size()));
  out.bytes(im.interaction_variables.data(), im.interaction_variables.size() * sizeof(data::InteractionVariable));
  mark();
  // The reader compares this count with the running game's. The number of sounds is not stored,
  // because it follows from the frames of the game's views.
  out.i32(im.header.view_count);
  for (int32_t v : im.view_frame_sounds) out.i32(v);
  mark();
  // The two end markers are a check on everything before them: they are found here only if the
  // reader used up exactly the bytes that the writer put out.
  out.u32(data::kSaveEndMarker);
  mark();
  out.u32(data::kSavePluginEndMarker);
  mark();
}

// ---------------------------------------------------------------- reading

StateCheck read_game_state_image(data::DataReader& in, const RestoreLimits& l, GameStateImage& im) {
  // A failed check or read below throws DataError, which the catch at the end turns into a result
  // of kSaveDamaged with its message. The image may be half filled then, as it may be after the
  // early returns, and must not be applied.
  StateCheck check;
  im = GameStateImage();
  try {
    // The checks that tell another game or engine from a damaged file.
    if (in.i32() != data::kSaveFormatVersion) {
      check.code = data::kSaveBadVersion;
      return check;
    }
    const int32_t has_screenshot = in.i32();
    in.check_range(has_screenshot, 0, 1, "screenshot flag");
    im.screenshot = read_optional_bitmap(in, has_screenshot == 1);
    // One byte longer than the field and zeroed, so a version that fills the whole field is still
    // a terminated string.
    char version[data::kSaveEngineVersionSize + 1] = {};
    in.read(version, data::kSaveEngineVersionSize);
    im.engine_version = version;
    // Versions are compared as text, from the oldest accepted to this engine's own, both included.
    // Text order matches number order only while the parts keep the same number of digits.
    if (std::strcmp(version, data::kSaveEngineVersion) > 0 || std::strcmp(version, data::kSaveOldestEngineVersion) < 0) {
      check.code = data::kSaveOtherEngine;
      return check;
    }
    im.game_file = in.cstring(data::kSaveGameFileNameRead);
    // A file cut inside the name is damaged, not another game's.
    if (in.at_end()) refuse(in, "the file ends behind the game file name");
    check.game_file = im.game_file;
    // Letter case is ignored, so the same data file opened as "GAME.DTA" and as "game.dta" counts
    // as one game.
    if (strcasecmp(im.game_file.c_str(), l.game_file.c_str()) != 0) {
      check.code = data::kSaveOtherGame;
      return check;
    }
    im.screen_height = in.i32();
    // Widened to 64 bits so that a damaged height cannot overflow in h * 12. A save of height 200
    // fits a display of 200 or of 240 (200 * 12 / 10), and also a game screen of the same height.
    const int64_t h = im.screen_height;
    const bool height_ok = h * 12 / 10 == l.display_height || h == l.display_height || h == l.screen_height;
    if (!height_ok) {
      check.code = data::kSaveResolutionMismatch;
      check.message = "This game was saved with the interpreter running at a different resolution. It cannot be restored.";
      return check;
    }
    im.color_depth = in.i32();
    if (im.color_depth != l.color_depth) {
      check.code = data::kSaveDepthMismatch;
      check.message = "This game was saved with the engine running at a different colour depth. It cannot be restored.";
      return check;
    }

    // Everything else must match this game exactly, or the file is damaged.
    im.game_speed = in.i32();
    im.cursor_mode = in.i32();
    im.current_cursor = in.i32();
    im.viewport_x = in.i32();
    in.check_range(im.viewport_x, -kMaxSavedCoordinate, kMaxSavedCoordinate, "viewport x");
    im.viewport_y = in.i32();
    in.check_range(im.viewport_y, -kMaxSavedCoordinate, kMaxSavedCoordinate, "viewport y");
    im.loop_counter = in.i32();
    const int32_t data_size = in.i32();
    // The sizes must be equal because the bytes are later copied straight over the script's global
    // data.
    if (data_size != l.global_data_size) refuse(in, "Global script changed, cannot restore game");
    im.global_data.resize(static_cast<size_t>(data_size));
    in.read(im.global_data.data(), im.global_data.size());
    im.rooms.resize(world::kMaxRoomStates);
    for (int r = 0; r < world::kMaxRoomStates; r++) {
      const uint8_t visited = in.u8();
      in.check_range(visited, 0, 1, "room visited flag");
      if (visited) im.rooms[static_cast<size_t>(r)] = read_room(in, "room state");
    }
    im.play_state.resize(kPlayStateSize);
    in.read(im.play_state.data(), im.play_state.size());
    im.move_lists.resize(kSavedMoveLists);
    in.read(im.move_lists.data(), im.move_lists.size() * sizeof(world::MoveList));
    for (size_t i = 0; i < im.move_lists.size(); i++) {
      const world::MoveList& m = im.move_lists[i];
      if (!world::move_list_state_valid(m))
        refuse(in, "move list " + std::to_string(i) + " holds " + std::to_string(m.numstage) + " points at stage " +
                       std::to_string(m.onstage) + ", move " + std::to_string(m.onpart) + ": no state a walk leaves");
    }
    in.read(&im.header, sizeof im.header);
    const data::GameHeader& hd = im.header;
    // The tables that follow are sized from the running game's counts, so a header with other
    // counts would throw off the reading of what comes after it.
    if (hd.dialog_count != l.dialog_count) refuse(in, "Game has changed (dlg), unable to restore");
    if (hd.character_count != l.character_count || hd.inventory_count != l.item_count)
      refuse(in, "Game has changed (inv), unable to restore position");
    if (hd.view_count != l.view_count) refuse(in, "Game has changed (views), unable to restore position");
    // This number later selects the player from the character table, so it must name an existing
    // character.
    in.check_range(hd.player_character, 0, l.character_count - 1, "player character");
    in.check_count(hd.cursor_count, data::kMaxCursors, "cursor count");
    in.check_range(hd.gui_count, l.gui_count, l.gui_count, "GUI count");
    im.items.resize(static_cast<size_t>(l.item_count));
    in.read(im.items.data(), im.items.size() * sizeof(data::InventoryItem));
    // The cursor count need not equal the running game's: it has to fit the table, and the saved
    // header's own value sets the length read here.
    im.cursors.resize(static_cast<size_t>(hd.cursor_count));
    in.read(im.cursors.data(), im.cursors.size() * sizeof(data::MouseCursor));
    auto ints = [&](std::vector<int32_t>& v, size_t n) {
      // Tested before the resize, so that a table longer than the rest of the file is refused
      // before memory is taken for it.
      in.check_fits(static_cast<int64_t>(n), 4, "int table");
      v.resize(n);
      for (int32_t& x : v) x = in.i32();
    };
    ints(im.item_times_run, static_cast<size_t>(l.item_count) * kTimesRunSlots);
    ints(im.character_times_run, static_cast<size_t>(l.character_count) * kTimesRunSlots);
    for (int32_t& o : im.options) o = in.i32();
    im.option_99 = in.u8();
    im.characters.resize(static_cast<size_t>(l.character_count));
    in.read(im.characters.data(), im.characters.size() * sizeof(data::Character));
    for (const data::Character& c : im.characters) {
      // Views are checked where they are used, as for a loaded game; here
      // only against the view table's size.
      in.check_range(c.view, -1, data::kMaxViews - 1, "character view");
      in.check_range(c.normal_view, -1, data::kMaxViews - 1, "character view");
      in.check_range(c.loop, 0, data::kMaxLoops - 1, "character loop");
      in.check_range(c.frame, 0, data::kMaxFrames - 1, "character frame");
      in.check_range(c.following, -1, l.character_count - 1, "character followed");
      in.check_range(c.active_inventory, -1, l.item_count, "character active item");
      // The move list slot is the remainder of division by 1000: 23 and 1023 both mean slot 23. At
      // 0 or below there is no list to check.
      if (c.walking > 0) in.check_range(c.walking % 1000, 0, world::kMoveListSlots - 1, "character move list");
      in.check_range(c.x, -kMaxSavedCoordinate, kMaxSavedCoordinate, "character x");
      in.check_range(c.y, -kMaxSavedCoordinate, kMaxSavedCoordinate, "character y");
    }
    im.displayed_room = in.i32();
    in.check_range(im.displayed_room, 0, 999, "displayed room");
    in.read(im.palette.data(), im.palette.size());
    ints(im.dialog_flags, static_cast<size_t>(l.dialog_count) * data::kMaxDialogOptions);
    im.gui_under_mouse = in.i32();
    in.check_range(im.gui_under_mouse, -1, l.gui_count - 1, "GUI under the mouse");
    in.i32();  // reserved
    in.i32();  // reserved
    im.popup_gui = in.i32();
    in.check_range(im.popup_gui, -1, l.gui_count - 1, "popup GUI");
    im.pause_level = in.i32();
    in.check_range(im.pause_level, 0, 1000, "pause level");
    im.gui_block = scan_gui_block(in, l.gui_count);
    const int32_t buttons = in.count(ui::kMaxAnimatingButtons, "animating button");
    im.animating_buttons.resize(static_cast<size_t>(buttons));
    in.read(im.animating_buttons.data(), im.animating_buttons.size() * sizeof(ui::AnimatingGUIButton));
    for (const ui::AnimatingGUIButton& a : im.animating_buttons) {
      in.check_range(a.button, 0, data::kControlArraySize - 1, "animating button's button");
      in.check_range(a.gui, 0, l.gui_count - 1, "animating button's GUI");
      in.check_range(a.view, 0, l.view_count - 1, "animating button's view");
      // Each check prepares the next lookup: the view is known to be valid before it selects the
      // loops, and the loop before it selects a frame count. For a loop of 8 frames, -1 to 7 are
      // accepted.
      const std::vector<int>& loops = l.view_frames[static_cast<size_t>(a.view)];
      in.check_range(a.loop, 0, static_cast<int64_t>(loops.size()) - 1, "animating button's loop");
      // -1: not yet on its first frame.
      in.check_range(a.frame, -1, loops[static_cast<size_t>(a.loop)] - 1, "animating button's frame");
    }
    for (int16_t& v : im.region_light) v = in.i16();
    for (int32_t& v : im.region_tint) v = in.i32();
    for (int16_t& v : im.area_zoom) v = in.i16();
    for (int16_t& v : im.area_bottom_zoom) v = in.i16();
    im.midi_position = in.i32();
    im.music_position = in.i32();
    in.read(im.ambient.data(), im.ambient.size());
    const int32_t overlays = in.count(gfx::kMaxScreenOverlays, "screen overlay");
    im.overlays.resize(static_cast<size_t>(overlays));
    in.read(im.overlays.data(), im.overlays.size() * sizeof(gfx::ScreenOverlay));
    for (const gfx::ScreenOverlay& o : im.overlays) {
      in.check_range(o.x, -kMaxSavedCoordinate, kMaxSavedCoordinate, "overlay x");
      in.check_range(o.y, -kMaxSavedCoordinate, kMaxSavedCoordinate, "overlay y");
    }
    // A second loop is needed because the pictures stand behind the whole block of records.
    for (const gfx::ScreenOverlay& o : im.overlays) im.overlay_bitmaps.push_back(read_optional_bitmap(in, o.bitmap_word != 0));
    // The frames have no flags of their own at this place in the file; the play state read earlier
    // tells which pictures follow.
    const script::PlayState* ps = reinterpret_cast<const script::PlayState*>(im.play_state.data());
    for (int f = 0; f < data::kMaxBackgroundFrames; f++) {
      if (ps->bg_frame_modified[f]) im.background_frames[static_cast<size_t>(f)] = data::read_saved_bitmap(in);
    }
    const int32_t raw = in.i32();
    in.check_range(raw, 0, 1, "raw screen flag");
    im.raw_saved_screen = read_optional_bitmap(in, raw == 1);
    im.spare_room = read_room(in, "spare room state");
    const int32_t variables = in.i32();
    if (variables != l.interaction_variable_count)
      refuse(in, "Game has been modified since save; unable to restore game (GM01)");
    im.interaction_variables.resize(static_cast<size_t>(variables));
    in.read(im.interaction_variables.data(), im.interaction_variables.size() * sizeof(data::InteractionVariable));
    if (in.i32() != l.view_count) refuse(in, "Game has been modified since save; unable to restore (GV02)");
    // Adds up the frames of all loops of all views: loops of 8 and 4 in one view and 6 in another
    // give 18 sounds to read.
    size_t sounds = 0;
    for (const auto& v : l.view_frames)
      for (int n : v) sounds += static_cast<size_t>(n);
    ints(im.view_frame_sounds, sounds);
    if (in.u32() != data::kSaveEndMarker) refuse(in, "Game has been modified since save; unable to restore (GV03)");
    if (in.u32() != data::kSavePluginEndMarker) refuse(in, "One of the game plugins did not restore its game data correctly.");
  } catch (const data::DataError& e) {
    check.code = kSaveDamaged;
    check.message = e.what();
  }
  return check;
}

// ---------------------------------------------------------------- the files

StateCheck check_image_against_files(const GameStateImage& im) {
  // The reader compared the save with the running game; this step compares it with the room file.
  // The room is loaded into a definition of its own, so the room in play is not replaced.
  StateCheck check;
  // The room is read as the restore will read it, with fatal errors turned
  // into a refusal; the handler that was installed is put back.
  const std::string name = world::room_file_name(im.displayed_room);
  auto room = std::make_unique<data::RoomDefinition>();
  const base::ExitHandler installed = base::exit_handler();
  struct RoomRefused {
    std::string message;
  };
  // The throw is what stops load_room where it fails and brings control back to the catch below,
  // instead of ending the program.
  base::set_exit_handler([](const std::string& m) { throw RoomRefused{m}; });
  set_color_depth(8);  // the masks are read as 8-bit bitmaps, as at a room load
  std::string quit;  // a close of the window or a quit that came while the room was read
  try {
    data::load_room(name.c_str(), *room);
  } catch (const RoomRefused& e) {
    // A message that starts with '|' stands for a quit and not for a fault in the room. It is kept
    // until the colour depth and the handler are back and then passed on to the real handler.
    if (!e.message.empty() && e.message[0] == '|') {
      quit = e.message;
    } else {
      check.code = kSaveDamaged;
      check.message = "the room " + std::to_string(im.displayed_room) + " cannot be loaded: " + e.message;
      // Keeps the first line of the message; without a line break find gives npos and the whole
      // text stays.
      check.message = check.message.substr(0, check.message.find('\n'));
    }
  }
  if (gfx::display_depth > 0) set_color_depth(gfx::display_depth);
  base::set_exit_handler(installed);
  if (!quit.empty()) base::shutdown_with_message(quit.c_str());
  if (check.code != data::kSaveNoError) return check;

  const SavedRoomState* state = nullptr;
  // Rooms below kMaxRoomStates have a saved state each; rooms from there on use the spare one.
  if (im.displayed_room >= 0 && im.displayed_room < world::kMaxRoomStates) {
    if (static_cast<size_t>(im.displayed_room) < im.rooms.size()) state = &im.rooms[static_cast<size_t>(im.displayed_room)];
  } else {
    state = &im.spare_room;
  }
  // The sizes are compared only if there is saved data and the room has a script. A difference
  // means that the script's variables are laid out differently from when the game was saved, so
  // the bytes would land in the wrong ones.
  if (state && state->state && state->state->script_data_size > 0 && room->holds_script && room->script &&
      static_cast<size_t>(state->state->script_data_size) != room->script->global_data.size()) {
    check.code = kSaveDamaged;
    check.message = "room script data segment size has changed (room " + std::to_string(im.displayed_room) + ": " +
                    std::to_string(state->state->script_data_size) + " bytes saved, " +
                    std::to_string(room->script->global_data.size()) + " in the room file)";
  }
  return check;
}

// ---------------------------------------------------------------- applying

void apply_game_state_records(const GameStateImage& im) {
  // Overwrites the live records from the image. Loading the room, building GUI bitmaps and
  // starting sound are left to restore_from_image, which calls this in between.
  data::GameDefinition& g = data::game_definition;
  script::PlayState& ps = script::play_state;

  if (script::ScriptInstance* instance = script::global_script_instance) {
    if (!im.global_data.empty()) {
      // The saved bytes hold unfixed pointers, so the refix has to follow before the script runs
      // again. The reader has made sure that the sizes match.
      std::memcpy(script::script_memory().host(instance->global_data), im.global_data.data(), im.global_data.size());
      script::refix_data_pointers(instance);
    }
  }
  if (world::room_states) {
    for (int r = 0; r < world::kMaxRoomStates; r++) {
      world::RoomState& s = world::room_states[r];
      // Runs before the record is overwritten, while the record still belongs to the old script
      // data. With visited set to 0, a room that the image does not hold counts as not visited.
      world::clear_room_script_data(s);
      s.visited = 0;
      const SavedRoomState& saved = im.rooms[static_cast<size_t>(r)];
      if (!saved.state) continue;
      std::memcpy(&s, saved.state.get(), sizeof s);
      // The copied record speaks of script data that has no buffer in this run yet. Both fields
      // are cleared before the saved bytes are attached below.
      s.has_script_data = 0;
      s.script_data_size = 0;
      if (saved.state->script_data_size > 0) {
        std::vector<uint8_t> d(saved.script_data);
        // The buffer gets 8 zero bytes behind the data, but the size passed on is the saved one. A
        // later save copies just that size, so the padding does not grow from save to save.
        d.resize(d.size() + 8, 0);
        world::set_room_script_data(s, std::move(d), saved.state->script_data_size);
      }
    }
  }

  // The game state record, keeping what belongs to this run. That takes in
  // the conversations running and the state of a "dialog_request" call:
  // they count what is on this run's stack (a save made from a conversation
  // holds 1 and a request running), and taken from the file they would
  // stay set with nothing left to end them, so that every later RunDialog
  // and NewRoom became a request that no conversation ever carries out.
  const int32_t music_vox = ps.music_vox_available;
  const int32_t playback = ps.playback;
  const int32_t recording = ps.recording;
  const int16_t stamp = ps.replay_timestamp;
  const int32_t running_voice = ps.voice_mode;
  const int32_t conversations = ps.in_conversation;
  const int32_t dialog_request = ps.dialog_request_state;
  std::memcpy(&ps, im.play_state.data(), kPlayStateSize);
  ps.music_vox_available = music_vox;
  ps.playback = playback;
  ps.recording = recording;
  ps.replay_timestamp = stamp;
  ps.in_conversation = conversations;
  ps.dialog_request_state = dialog_request;
  // A mode and its negative form are paired as v and -v - 1: 0 with -1, 1 with -2. The sign is
  // kept from this run and the mode comes from the file: running at -1 with a saved 1 gives -2.
  if ((running_voice < 0) != (ps.voice_mode < 0)) ps.voice_mode = -ps.voice_mode - 1;

  std::copy(im.move_lists.begin(), im.move_lists.end(), world::move_lists);
  // The last slot (character 149's) is not in saved games: a walk of that
  // character ends at its next move.
  for (int slot = kSavedMoveLists; slot < world::kMoveListSlots; slot++) world::move_lists[slot].numstage = 0;

  // The header, keeping this run's presence words.
  data::GameHeader& header = g;
  // Copied before the memcpy, which overwrites the whole header including the words put back
  // below.
  data::GameHeader kept = header;
  std::memcpy(&header, &im.header, sizeof header);
  std::memcpy(header.message_present, kept.message_present, sizeof header.message_present);
  header.has_dictionary = kept.has_dictionary;
  header.kept_pointer_word = kept.kept_pointer_word;
  header.has_characters = kept.has_characters;
  header.has_global_script = kept.has_global_script;

  std::copy(im.items.begin(), im.items.end(), g.inventory_items);
  std::copy(im.cursors.begin(), im.cursors.end(), g.cursors);
  // The counters of item i start at i * kTimesRunSlots. An item without an interaction passes over
  // its slots, so the items after it still find theirs. The characters below work the same way.
  for (size_t i = 0; i < im.items.size(); i++)
    if (data::NewInteraction* n = g.inventory_interactions[i].get())
      std::copy_n(im.item_times_run.begin() + static_cast<std::ptrdiff_t>(i * kTimesRunSlots), kTimesRunSlots, n->times_run);
  for (size_t i = 0; i < im.characters.size(); i++)
    if (data::NewInteraction* n = g.character_interactions[i].get())
      std::copy_n(im.character_times_run.begin() + static_cast<std::ptrdiff_t>(i * kTimesRunSlots), kTimesRunSlots, n->times_run);
  std::copy(im.options.begin(), im.options.end(), g.options);
  g.options[data::kOptionTextLipSync] = im.option_99;
  if (script::characters) std::copy(im.characters.begin(), im.characters.end(), script::characters);
  world::displayed_room = im.displayed_room;
  std::memcpy(gfx::game_palette(), im.palette.data(), im.palette.size());
  for (size_t d = 0; d * data::kMaxDialogOptions < im.dialog_flags.size(); d++)
    std::copy_n(im.dialog_flags.begin() + static_cast<std::ptrdiff_t>(d * data::kMaxDialogOptions), data::kMaxDialogOptions,
                data::dialog_topics[d].option_flags);

  ui::gui_under_mouse = im.gui_under_mouse;
  ui::set_popup_gui(im.popup_gui);
  pause_level = im.pause_level;
  if (data::guis && !im.gui_block.empty()) {
    // The block is parsed from memory; scan_gui_block has gone through the same bytes while the
    // file was read.
    data::DataReader gr(im.gui_block.data(), im.gui_block.size(), "saved GUIs");
    data::read_gui(gr, data::guis, g);
  }
  ui::animating_gui_button_count = static_cast<int>(im.animating_buttons.size());
  std::copy(im.animating_buttons.begin(), im.animating_buttons.end(), ui::animating_gui_buttons);

  // The old overlays go first, so that the slots filled below no longer hold their bitmaps.
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  for (size_t i = 0; i < im.overlays.size(); i++) {
    gfx::screen_overlay_list[i] = im.overlays[i];
    gfx::screen_overlay_bitmaps[i] = im.overlay_bitmaps[i] ? bitmap_of(*im.overlay_bitmaps[i]) : nullptr;
    // Set from the bitmap that was really made and not from the file: if the creation failed, the
    // record and the bitmap slot both say that there is none.
    gfx::screen_overlay_list[i].bitmap_word = gfx::screen_overlay_bitmaps[i] ? 1 : 0;
  }
  gfx::screen_overlay_count = static_cast<int>(im.overlays.size());
  gfx::set_raw_saved_screen(im.raw_saved_screen ? bitmap_of(*im.raw_saved_screen) : nullptr);

  world::RoomState& spare = world::spare_room_state;
  // Follows the same steps as the rooms of the table. No null test is needed, as the reader fills
  // the spare room in every image it completes.
  world::clear_room_script_data(spare);
  std::memcpy(&spare, im.spare_room.state.get(), sizeof spare);
  spare.has_script_data = 0;
  spare.script_data_size = 0;
  if (im.spare_room.state->script_data_size > 0) {
    std::vector<uint8_t> d(im.spare_room.script_data);
    d.resize(d.size() + 5, 0);
    world::set_room_script_data(spare, std::move(d), im.spare_room.state->script_data_size);
  }
  std::copy(im.interaction_variables.begin(), im.interaction_variables.end(), data::interaction_variables);
  // Counts through the flat sound table over all views. The tests against its size end the walk
  // when the saved sounds run out.
  size_t at = 0;
  for (size_t v = 0; v < data::views.size() && at < im.view_frame_sounds.size(); v++) {
    data::View& view = data::views[v];
    for (int loop = 0; loop < std::clamp<int>(view.loop_count, 0, data::kMaxLoops); loop++)
      for (int f = 0; f < std::clamp<int>(view.frame_counts[loop], 0, data::kMaxFrames) && at < im.view_frame_sounds.size(); f++)
        view.frames[loop][f].sound = im.view_frame_sounds[at++];
  }
  // Set again because the saved header may name a different player character than the one in play
  // before.
  script::player_character = script::characters ? &script::characters[im.header.player_character] : nullptr;
}

void restore_from_image(const GameStateImage& im) {
  // The order is fixed: take down the old room, GUI bitmaps and ambient sound, copy the records,
  // enter the room, then bring back what entering it may have changed, and start the sound last.
  script::PlayState& ps = script::play_state;
  gfx::remove_overlays_of_type(gfx::kAllOverlayTypes);
  // A saved speed of 0 would stop the frame timer: it is kept in range.
  set_game_speed(std::clamp(im.game_speed, 10, 1000));
  // Must come before the records are replaced, so that leaving works on the state of the room that
  // is really loaded.
  world::leave_current_room();
  // The bitmaps belong to the old GUI records; the loop at the end makes them again from the
  // restored ones.
  ui::destroy_gui_bitmaps();
  audio::stop_ambient_sound(1);
  // The saved ambient sound is started again at the end, once the room and
  // the music are back.
  audio::AmbientSound ambient;
  std::memcpy(&ambient, im.ambient.data(), sizeof ambient);
  // Remembers whether the sound was playing at the save. The channel is then cleared in the copy,
  // so that the live record does not claim a channel on which nothing has been started yet.
  const bool ambient_playing = ambient.channel != 0;
  ambient.channel = 0;
  audio::ambient_sound = ambient;

  apply_game_state_records(im);
  gfx::viewport_x = im.viewport_x;
  gfx::viewport_y = im.viewport_y;
  loop_counter = im.loop_counter;

  // The room comes back in restore mode.
  const int frame_countdown = ps.frame_countdown;
  // The locals from here on hold play state values of the save that are needed unchanged after the
  // room is entered and the music started.
  int16_t bounds[4];
  std::memcpy(bounds, ps.mouse_bounds, sizeof bounds);
  const int music = ps.cur_music_number;
  const int music_repeat = ps.music_repeat;
  const int music_repeating = ps.cur_music_repeating;
  const int16_t queue = ps.music_queue_size;
  // The queue stays empty while room and music are brought back; its saved length returns after
  // the music has started.
  ps.music_queue_size = 0;
  // The saved image of the room is entered again, not the room's start.
  std::vector<std::pair<int, data::SavedBitmap>> frames;
  for (int f = 0; f < data::kMaxBackgroundFrames; f++)
    if (im.background_frames[static_cast<size_t>(f)]) frames.emplace_back(f, *im.background_frames[static_cast<size_t>(f)]);
  int32_t modified[data::kMaxBackgroundFrames];
  std::memcpy(modified, ps.bg_frame_modified, sizeof modified);
  const int bg_frame = ps.bg_frame;
  // The room number was set by apply_game_state_records. No character is passed, unlike at the
  // start of a new game, where the player is.
  world::load_and_enter_room(world::displayed_room, nullptr);
  std::memcpy(ps.bg_frame_modified, modified, sizeof modified);
  ps.frame_countdown = frame_countdown;
  std::memcpy(ps.mouse_bounds, bounds, sizeof bounds);
  // The stored order differs from the order of the arguments: entries 0, 1, 2, 3 are passed as 0,
  // 2, 1, 3. Four zeros count as no bounds, and the call is left out.
  if (bounds[0] || bounds[1] || bounds[2] || bounds[3]) ui::mouse_set_bounds(bounds[0], bounds[2], bounds[1], bounds[3]);
  ui::set_cursor_mode(im.cursor_mode);
  ui::set_mouse_cursor(im.current_cursor);
  if (im.cursor_mode == data::kUseInventoryCursorMode && script::player_character)
    world::SetActiveInventory(script::player_character->active_inventory);

  data::RoomDefinition& room = data::current_room;
  for (auto& [f, saved] : frames) {
    // The room may now have fewer frames than at the save; a picture for a missing frame is
    // dropped.
    if (f >= room.frame_count) continue;
    // Only a picture of the frame's own size and depth takes its place.
    const BITMAP* loaded = room.frames[f];
    if (loaded && (saved.width != loaded->w || saved.height != loaded->h ||
                   saved.depth != bitmap_color_depth(const_cast<BITMAP*>(loaded))))
      continue;
    // The loaded frame is destroyed only when its replacement exists, so a failed creation leaves
    // the room's own picture in place.
    if (BITMAP* bmp = bitmap_of(saved)) {
      if (room.frames[f]) destroy_bitmap(room.frames[f]);
      room.frames[f] = bmp;
    }
  }
  // Set after the room was entered, so that it replaces whatever state the entry left behind.
  world::new_room_state = world::kRoomRestored;
  std::copy(im.region_light.begin(), im.region_light.end(), room.region_light);
  std::copy(im.region_tint.begin(), im.region_tint.end(), room.region_tint);
  // The table depends on the region light and tint copied just before, so it has to be rebuilt
  // after them.
  world::rebuild_light_table();
  std::copy(im.area_zoom.begin(), im.area_zoom.end(), room.area_zoom);
  std::copy(im.area_bottom_zoom.begin(), im.area_bottom_zoom.end(), room.area_bottom_zoom);
  // Keeps the frame within the room's frames: with 3 frames a saved 4 becomes 2, and with none it
  // becomes 0.
  ps.bg_frame = std::clamp(bg_frame, 0, std::max(room.frame_count - 1, 0));
  world::show_background_frame(ps.bg_frame);
  ui::gui_disabled_mode = ui::gui_disabled_style_to_mode(data::game_definition.options[data::kOptionDisabledGuiStyle]);

  // Sound: the music the game played starts again where it was.
  audio::PlaySound(-1);
  audio::stop_current_music();
  // The tune comes back repeating as it was started, whatever the setting
  // for tunes started later.
  ps.music_repeat = music_repeating;
  if (music == kMusicByFileName) {
    // One byte longer than the stored name and zeroed, so a name that fills its field is still
    // terminated.
    char name[script::kPlayMp3FileNameSize + 1] = {};
    std::memcpy(name, ps.playmp3file_name, script::kPlayMp3FileNameSize);
    audio::PlayMP3File(name);
  } else if (music >= 0) {
    ps.cur_music_number = 2000;
    audio::play_new_music(music);
  }
  // The tune has been started with its own repeat value; the setting for later tunes goes back to
  // what was saved.
  ps.music_repeat = music_repeat;
  if (ps.silent_midi) audio::PlaySilentMIDI(ps.silent_midi);
  // During a crossfade the music that plays on is the one on its channel.
  const int crossfade = audio::music_crossfade.crossfading;
  // Channel 0 is used unless a crossfade names a channel between 1 and kSoundChannels - 1.
  const int music_channel = crossfade > 0 && crossfade < audio::kSoundChannels ? crossfade : 0;
  audio::SOUNDCLIP* clip = audio::sound_channels[music_channel];
  // Without a running clip, for instance when the tune could not be started, there is nothing to
  // seek.
  if (clip && !clip->done) {
    if (audio::current_music_type == audio::kMusicMidi && im.midi_position >= 0) clip->seek(im.midi_position);
    else if (im.music_position > 0) clip->seek(im.music_position);
  }
  ps.music_queue_size = queue;
  // Turns 0 to 100 into Allegro's 0 to 255: 100 gives 255 and 50 gives 127. The -1 leaves the MIDI
  // volume unchanged, and a negative saved volume skips the call.
  if (ps.digital_master_volume >= 0) set_volume(std::clamp(ps.digital_master_volume, 0, 100) * 255 / 100, -1);
  // Started again only if it held a channel when the game was saved; the volume is brought into 1
  // to 255 first.
  if (ambient_playing && ambient.num >= 0)
    audio::play_ambient_sound(1, ambient.num, std::clamp(ambient.vol, 1, 255), ambient.x, ambient.y);

  // The GUI records now have their restored sizes, so the bitmaps taken down at the start can be
  // made again.
  for (int i = 0; i < std::clamp(data::game_definition.gui_count, 0, data::kMaxGuis); i++) ui::create_gui_bitmap(i);
  data::guis_changed = 1;
}

}  // namespace core
