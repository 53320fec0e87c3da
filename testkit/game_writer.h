// Writes main game data files ("mw2game.dta") of versions 18 to 26 with
// every block, and builds small valid games for other tests.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/game_records.h"
#include "testkit/archive_writer.h"
#include "testkit/game_blocks.h"
#include "testkit/gui_writer.h"

namespace testkit {

struct DialogSpec {
  data::DialogTopic topic{};  // has_code and code_size are set from `code` unless keep_code_words
  bool has_code = false;
  std::vector<uint8_t> code;
  bool keep_code_words = false;
  std::string source;  // skipped by the reader
};

struct PluginSpec {
  std::string name;
  std::vector<uint8_t> data;
};

struct GameSpec {
  int32_t version = 26;
  std::string engine_version = "2.61.747";
  // The header. Its counts and presence words are filled from the blocks
  // below unless keep_header_counts is set (to store counts that differ).
  data::GameHeader header{};
  bool keep_header_counts = false;

  std::vector<uint8_t> font_flags{0};  // one per font
  std::vector<int8_t> font_outlines;   // padded with -1 to the font count
  std::vector<uint8_t> sprite_flags;   // versions 18 to 22 pad them to 6000
  std::vector<data::InventoryItem> items;
  std::vector<data::MouseCursor> cursors;
  // Per character and per item; missing ones are written as empty records.
  std::vector<InteractionSpec> character_interactions;
  std::vector<InteractionSpec> item_interactions;
  std::vector<data::InteractionVariable> variables;
  bool has_dictionary = false;
  DictionarySpec dictionary;
  bool has_global_script = true;
  std::vector<uint8_t> global_script;  // SCOM bytes; empty: a minimal script
  std::vector<data::View> views;
  int32_t old_view_records = 0;  // versions 18 and 19: that many skipped 516-byte records
  std::vector<data::Character> characters;
  std::vector<std::string> lipsync_letters;  // version 21 and later, up to 20
  std::map<int, std::string> messages;       // number 500..999 -> text
  std::vector<DialogSpec> dialogs;
  std::vector<std::string> dialog_lines;
  GuiBlockSpec gui;
  int32_t plugin_version = 1;
  std::vector<PluginSpec> plugins;
  PropertySchemaSpec schema;
  std::vector<PropertyValuesSpec> character_properties;  // missing ones are empty sets
  std::vector<PropertyValuesSpec> item_properties;
  std::vector<std::string> view_names;  // missing ones are empty
};

std::vector<uint8_t> write_game_file(const GameSpec& spec);

// A game that LoadGame accepts: one font, a minimal global script, one
// character (the player, in room 1) and nothing else.
GameSpec minimal_game(int32_t version = 26);
// A game that uses every block its version has: two of most things, an
// interaction, a dictionary, dialogs with and without scripts, GUIs with a
// button, a plug-in, properties and view names.
GameSpec every_block_game(int32_t version = 26);
// A character record with the fields a fresh editor character has.
data::Character make_character(const std::string& name, const std::string& script_name, int32_t room = 1,
                         int32_t x = 160, int32_t y = 100);
// A view with `loops` loops of `frames` frames, sprite numbers counting up
// from `first_sprite`.
data::View make_view(int loops, int frames, int32_t first_sprite = 1);
data::InventoryItem make_item(const std::string& name, int32_t picture);

// Adds "mw2game.dta" with the game to an archive spec.
// A sprite file whose sprite 0 is a small picture of the given depth.
std::vector<uint8_t> minimal_sprite_file(int bytes_per_pixel = 1);
// Adds "mw2game.dta" and a minimal "mwsprset.spr" of the game's depth.
ArchiveSpec& add_game(ArchiveSpec& archive, const GameSpec& game);
// Writes an archive "dir/archive_name" that holds the game.
void write_game_archive(const std::string& dir, const GameSpec& game, const std::string& archive_name = "mw2game.qav");

}  // namespace testkit
