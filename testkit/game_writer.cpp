/*
 * Turns a GameSpec into the bytes of a main game data file and builds ready-made specs.
 * write_game_file works on a copy of the header, fills its counts from the spec, then writes the
 * blocks in a fixed order, with version checks deciding which exist and in what form. Fixed-layout
 * records go out as raw memory, which is why the make_ functions clear them before setting fields.
 * minimal_game is the base that every_block_game extends, and write_game_archive packs the result
 * together with a small sprite file.
 */
#include "testkit/game_writer.h"

#include <cstring>

#include "data/strings.h"
#include "testkit/scom_writer.h"
#include "testkit/sprite_writer.h"

namespace testkit {

namespace {

const char kSignature[] = "Mosswood Workshop Game File v2";
// sizeof counts the closing zero, which is not written to the file.
static_assert(sizeof kSignature == 31, "the signature is 30 bytes");

// Messages and dialog lines share this switch: plain strings before version 26, scrambled ones
// from it on.
void write_text(const std::string& text, int32_t version, data::DataWriter& out) {
  if (version >= 26) {
    write_scrambled_string(text.c_str(), out);
  } else {
    write_string(text.c_str(), out);
  }
}

}  // namespace

std::vector<uint8_t> write_game_file(const GameSpec& s) {
  data::DataWriter w;
  data::GameHeader h = s.header;
  // With keep_header_counts the header goes out as given, while most blocks below still follow the
  // spec's own vectors and flags. That lets a test store a header that disagrees with the data.
  if (!s.keep_header_counts) {
    h.font_count = static_cast<int32_t>(s.font_flags.size());
    h.inventory_count = static_cast<int16_t>(s.items.size());
    h.cursor_count = static_cast<int32_t>(s.cursors.size());
    h.view_count = static_cast<int32_t>(s.views.size());
    h.character_count = static_cast<int32_t>(s.characters.size());
    h.dialog_count = static_cast<int32_t>(s.dialogs.size());
    h.dialog_line_count = static_cast<int32_t>(s.dialog_lines.size());
    h.gui_count = static_cast<int32_t>(s.gui.guis.size());
    h.has_dictionary = s.has_dictionary ? 1 : 0;
    h.has_global_script = s.has_global_script ? 1 : 0;
    h.has_characters = s.characters.empty() ? 0 : 1;
    // Index 0 stands for message 500, so message 985 sets index 485.
    for (int i = 0; i < data::kMaxGlobalMessages; i++) h.message_present[i] = s.messages.count(i + 500) ? 1 : 0;
  }

  w.bytes(kSignature, 30);
  w.i32(s.version);
  // The length goes in front because the text is written without a closing zero.
  w.i32(static_cast<int32_t>(s.engine_version.size()));
  w.bytes(s.engine_version.data(), s.engine_version.size());
  w.bytes(&h, sizeof h);

  // Fonts: flags, then outlines.
  size_t fonts = s.font_flags.size();
  w.bytes(s.font_flags.data(), fonts);
  for (size_t i = 0; i < fonts; i++) w.i8(i < s.font_outlines.size() ? s.font_outlines[i] : -1);

  if (s.version >= 23) {
    w.i32(static_cast<int32_t>(s.sprite_flags.size()));
    w.bytes(s.sprite_flags);
  } else {
    // The old form has no count and a fixed length: short input is padded with zeros and flags
    // past the end are dropped.
    std::vector<uint8_t> flags(data::kOldSpriteFlagCount, 0);
    for (size_t i = 0; i < s.sprite_flags.size() && i < flags.size(); i++) flags[i] = s.sprite_flags[i];
    w.bytes(flags);
  }

  w.bytes(s.items.data(), s.items.size() * sizeof(data::InventoryItem));
  w.bytes(s.cursors.data(), s.cursors.size() * sizeof(data::MouseCursor));
  // Stands in where a character or item has no interaction of its own. The default spec writes
  // version 1 and zero events, so the number of records still matches the characters and items.
  InteractionSpec empty;
  for (size_t i = 0; i < s.characters.size(); i++) {
    write_interaction(i < s.character_interactions.size() ? s.character_interactions[i] : empty, w);
  }
  for (size_t i = 0; i < s.items.size(); i++) {
    write_interaction(i < s.item_interactions.size() ? s.item_interactions[i] : empty, w);
  }

  w.i32(static_cast<int32_t>(s.variables.size()));
  w.bytes(s.variables.data(), s.variables.size() * sizeof(data::InteractionVariable));

  if (s.has_dictionary) write_dictionary(s.dictionary, w);
  if (s.has_global_script) {
    // An empty script would leave no bytes where the flag promises some, so a default ScomImage is
    // compiled instead.
    w.bytes(s.global_script.empty() ? write_compiled_script(ScomImage{}) : s.global_script);
  }

  w.bytes(s.views.data(), s.views.size() * sizeof(data::View));
  if (s.version <= 19) {
    w.i32(s.old_view_records);
    // Each old record is 516 zero bytes. The count must not be negative, as the cast to size_t
    // would make it huge.
    w.zeros(static_cast<size_t>(s.old_view_records) * 516);
  }

  w.bytes(s.characters.data(), s.characters.size() * sizeof(data::Character));

  if (s.version >= 21) {
    for (int i = 0; i < data::kMaxLipSyncFrames; i++) {
      w.fixed_string(i < static_cast<int>(s.lipsync_letters.size()) ? s.lipsync_letters[i].c_str() : "",
                     data::kLipSyncLetterSize);
    }
  }

  for (int i = 0; i < data::kMaxGlobalMessages; i++) {
    // Follows the header word, not the map. With kept header counts, a message flagged but absent
    // from the map is written as an empty text, and one not flagged is left out.
    if (!h.message_present[i]) continue;
    auto it = s.messages.find(i + 500);
    write_text(it == s.messages.end() ? std::string() : it->second, s.version, w);
  }

  // All topic records come first; the code and source of each dialog follow in a second pass in
  // the same order.
  for (const DialogSpec& d : s.dialogs) {
    data::DialogTopic t = d.topic;
    if (!d.keep_code_words) {
      t.has_code = d.has_code ? 1 : 0;
      // The size is a 16-bit field, so code longer than 32767 bytes does not fit.
      t.code_size = static_cast<int16_t>(d.code.size());
    }
    w.bytes(&t, sizeof t);
  }
  for (const DialogSpec& d : s.dialogs) {
    // Depends on the spec's has_code alone, even if keep_code_words stored something else in the
    // topic.
    if (d.has_code) w.bytes(d.code);
    w.i32(static_cast<int32_t>(d.source.size()));
    w.bytes(d.source.data(), d.source.size());
  }

  for (const std::string& line : s.dialog_lines) write_text(line, s.version, w);

  write_gui_block(s.gui, w);

  if (s.version >= 19) {
    w.i32(s.plugin_version);
    w.i32(static_cast<int32_t>(s.plugins.size()));
    for (const PluginSpec& p : s.plugins) {
      write_string(p.name.c_str(), w);
      w.i32(static_cast<int32_t>(p.data.size()));
      w.bytes(p.data);
    }
  }

  if (s.version >= 24) {
    write_property_schema(s.schema, w);
    PropertyValuesSpec none;
    // Characters first, then items, each padded with empty sets so that records and owners stay in
    // step.
    for (size_t i = 0; i < s.characters.size(); i++) {
      write_property_values(i < s.character_properties.size() ? s.character_properties[i] : none, w);
    }
    for (size_t i = 0; i < s.items.size(); i++) {
      write_property_values(i < s.item_properties.size() ? s.item_properties[i] : none, w);
    }
  }

  if (s.version >= 25) {
    for (size_t i = 0; i < s.views.size(); i++) {
      write_string(i < s.view_names.size() ? s.view_names[i].c_str() : "", w);
    }
  }
  return w.data();
}

data::Character make_character(const std::string& name, const std::string& script_name, int32_t room, int32_t x,
                         int32_t y) {
  data::Character c;
  // Clears padding too, since the whole struct is written as raw bytes. The zeros also end the
  // names below, where strncpy copies at most one byte less than the field and cuts longer names.
  std::memset(&c, 0, sizeof c);
  c.normal_view = 0;
  c.speech_view = -1;
  c.view = 0;
  c.room = room;
  c.prev_room = -1;
  c.x = x;
  c.y = y;
  c.following = -1;
  c.idle_view = -1;
  c.idle_time = 20;
  c.active_inventory = -1;
  c.talk_color = 15;
  c.think_view = -1;
  c.blink_view = -1;
  c.walk_speed = 3;
  c.anim_speed = 5;
  std::strncpy(c.name, name.c_str(), sizeof c.name - 1);
  std::strncpy(c.script_name, script_name.c_str(), sizeof c.script_name - 1);
  c.on = 1;
  return c;
}

// Sprite numbers run on across loops: make_view(4, 3) uses 1 to 12, and loop 2 starts at 7.
// `loops` and `frames` must fit the arrays of data::View, as nothing checks them.
data::View make_view(int loops, int frames, int32_t first_sprite) {
  data::View v;
  std::memset(&v, 0, sizeof v);
  v.loop_count = static_cast<int16_t>(loops);
  int32_t sprite = first_sprite;
  for (int l = 0; l < loops; l++) {
    v.frame_counts[l] = static_cast<int16_t>(frames);
    for (int f = 0; f < frames; f++) {
      v.frames[l][f].sprite = sprite++;
      v.frames[l][f].delay = 4;
      v.frames[l][f].sound = -1;
    }
  }
  return v;
}

data::InventoryItem make_item(const std::string& name, int32_t picture) {
  data::InventoryItem it;
  std::memset(&it, 0, sizeof it);
  std::strncpy(it.name, name.c_str(), sizeof it.name - 1);
  it.picture = picture;
  return it;
}

GameSpec minimal_game(int32_t version) {
  GameSpec s;
  // Only the version changes here; its effect on the layout comes later, in write_game_file.
  s.version = version;
  std::strncpy(s.header.game_name, "Minimal game", sizeof s.header.game_name - 1);
  s.header.color_depth = 1;
  s.header.resolution = 1;
  s.characters.push_back(make_character("Player", "cPlayer"));
  return s;
}

// A game that uses every block its version has.
GameSpec every_block_game(int32_t version) {
  GameSpec g = minimal_game(version);
  g.header.options[data::kOptionTextLipSync] = 1;
  g.header.options[data::kOptionStartTransition] = 3;
  // Index of "Ego", which is added below as the second character; index 0 is the one from
  // minimal_game.
  g.header.player_character = 1;
  g.font_flags = {0, 12};
  g.font_outlines = {-1, 0};
  g.sprite_flags = {0, 1, 2, 3};
  g.items = {make_item("", 0), make_item("Key", 7)};
  data::MouseCursor walk{};
  walk.picture = 11;
  walk.view = -1;
  std::strcpy(walk.name, "Walk");
  g.cursors = {walk, walk};
  g.characters.push_back(make_character("Ego", "cEgo", 2));
  InteractionSpec look;
  look.event_types = {1, 2};
  // The first event has no commands and the second has two, so both values of the presence word
  // occur.
  look.responses = {nullptr, command_list({3, 4})};
  g.character_interactions = {InteractionSpec{}, look};
  data::InteractionVariable v{};
  std::strcpy(v.name, "Global 1");
  v.value = 42;
  g.variables = {v, v, v};
  g.has_dictionary = true;
  g.dictionary = {{"look", 1}, {"examine", 1}, {"take", 2}};
  g.views = {make_view(4, 3), make_view(1, 2, 50)};
  // Reaches the file only up to version 19; later versions ignore it.
  g.old_view_records = 2;
  g.lipsync_letters = {"A/I", "E"};
  g.messages = {{500, "First message"}, {985, "Never mind"}};
  DialogSpec d1;
  d1.topic.option_count = 2;
  std::strcpy(d1.topic.option_names[0], "Hello");
  d1.has_code = true;
  // Five bytes, which write_game_file also puts into the topic's code_size. The second dialog has
  // source only.
  d1.code = {1, 2, 3, 4, 5};
  d1.source = "// script source";
  DialogSpec d2;
  d2.source = "more source";
  g.dialogs = {d1, d2};
  g.dialog_lines = {"Hi there.", "Goodbye."};
  g.gui.guis = {make_gui("gStatus", 0, 0, 320, 10, data::kPopupNormal),
                make_gui("gPopup", 0, 0, 320, 20, data::kPopupMouseY)};
  // The index points into gui.buttons, so the button stored below must be entry 0.
  add_control(g.gui.guis[0], data::kGuiButton, 0);
  ButtonSpec b;
  b.text = "Quit";
  g.gui.buttons = {b};
  g.plugins = {{"plugin.dll", {1, 2, 3}}};
  g.schema.properties = {{"Weight", "How heavy", "5", 1}};
  g.character_properties = {{}, {1, {{"Weight", "80"}}}};
  g.view_names = {"vEgoWalk", "vEgoTalk"};
  return g;
}


std::vector<uint8_t> minimal_sprite_file(int bytes_per_pixel) {
  SpriteFileSpec sprites;
  sprites.slots.push_back(patterned_sprite(bytes_per_pixel, 4, 4, 1));
  return build_sprite_file(sprites);
}

ArchiveSpec& add_game(ArchiveSpec& archive, const GameSpec& game) {
  archive.add("mw2game.dta", write_game_file(game));
  // The header's colour depth serves as bytes per pixel. Values outside 1 to 4 fall back to 1, so
  // a game with an odd depth still gets a sprite file.
  int bpp = game.header.color_depth >= 1 && game.header.color_depth <= 4 ? game.header.color_depth : 1;
  return archive.add("mwsprset.spr", minimal_sprite_file(bpp));
}

void write_game_archive(const std::string& dir, const GameSpec& game, const std::string& archive_name) {
  ArchiveSpec archive;
  add_game(archive, game);
  write_archive(dir, archive_name, archive);
}

}  // namespace testkit
