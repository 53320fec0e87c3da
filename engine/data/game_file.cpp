/*
 * Loads the main game data file whole into memory and parses it front to back into game_definition
 * and the tables below. LoadGame drops the previous game, checks the version, then runs the
 * GameFileReader steps, which share one DataReader cursor: a step must consume exactly its own
 * block or the next one starts at the wrong byte. The header read by the first step holds the
 * counts and presence flags that later steps rely on. A DataError thrown by a step becomes a fatal
 * message in LoadGame, and the fix-ups run only once parsing is complete.
 */
#include "data/game_file.h"

#include <cstdio>
#include <cstring>

#include "base/fatal.h"
#include "data/archive.h"
#include "data/strings.h"
#include "data/compiled_script.h"
#include "data/gui.h"

namespace data {

GameDefinition game_definition;
int32_t loaded_game_file_version = 0;
char loaded_game_engine_version[kGameVersionTextSize] = {};

std::vector<View> views;

// Indices count from 0. Loop and frame are tested against the view's own counts and against the
// array dimensions, so view_frame(0, 1, 3) needs loop_count of at least 2 and frame_counts[1] of
// at least 4. The result points into views and dies when the next load or unload clears them.
const ViewFrame* view_frame(int view, int loop, int frame) {
  if (view < 0 || static_cast<size_t>(view) >= views.size()) return nullptr;
  const View& v = views[static_cast<size_t>(view)];
  if (loop < 0 || loop >= v.loop_count || loop >= kMaxLoops) return nullptr;
  if (frame < 0 || frame >= v.frame_counts[loop] || frame >= kMaxFrames) return nullptr;
  return &v.frames[loop][frame];
}
// Loading does not clear old entries, so only the first num_interaction_variables are meaningful.
alignas(8) InteractionVariable interaction_variables[kMaxInteractionVariables];
int num_interaction_variables = 0;
std::unique_ptr<CompiledScript> global_script;
std::vector<DialogTopic> dialog_topics;
std::vector<std::vector<uint8_t>> dialog_scripts;
std::vector<std::string> dialog_lines;

namespace {

// The newest engine version text this loader knows; a newer writer's file may
// use things it does not.
const char kEngineVersionText[] = "2.61.747";
// Files written before this engine version had every character non-solid.
const char kSolidCharactersVersionText[] = "2.54";

// Fallback texts keyed by global message number. They are applied after the file's own messages
// and fill only the gaps.
const struct {
  int number;
  const char* text;
} kDefaultMessages[] = {
    {983, "Sorry, not now."},
    {984, "Restore"},
    {985, "Cancel"},
    {986, "Select a game to restore:"},
    {987, "Save"},
    {988, "Type a name to save as:"},
    {989, "Replace"},
    {990, "The save directory is full. You must replace an existing game:"},
    {991, "Replace:"},
    {992, "With:"},
    {993, "Quit"},
    {994, "Play"},
    {995, "Are you sure you want to quit?"},
};

std::vector<Character> g_character_storage;
// Owns the array that the raw pointer guis refers to, so the two are set and cleared together.
std::unique_ptr<GUIMain[]> g_gui_storage;

// A count from the file: above `limit` the named fatal error when there is
// one; otherwise outside 0..limit a corrupt file.
void check_count(DataReader& in, int64_t value, int64_t limit, const char* what, const char* too_many_message) {
  // With a limit of 20 and a message given, 21 ends here with that message, while -1 falls through
  // to the reader's own check.
  if (value > limit && too_many_message) base::shutdown_with_message(too_many_message);
  in.check_count(value, limit, what);
}

// Frees what the loader owns.
void release_loaded_data() {
  global_script.reset();
  views.clear();
  views.shrink_to_fit();
  g_character_storage.clear();
  g_character_storage.shrink_to_fit();
  dialog_scripts.clear();
  dialog_topics.clear();
  dialog_topics.shrink_to_fit();
  dialog_lines.clear();
  dialog_lines.shrink_to_fit();
  g_gui_storage.reset();
  // guis pointed into the storage freed just above.
  guis = nullptr;
}

// Parses the blocks that follow the version fields. The file has no block index, so the methods
// must run in the order declared here, and version_ decides which blocks exist and how they are
// laid out. The DataReader is held by reference and must outlive this object.
class GameFileReader {
 public:
  GameFileReader(DataReader& in, int32_t version) : in_(in), version_(version) {}

  void read_header_and_fonts();
  void read_sprite_flags();
  void read_items_cursors_interactions();
  void read_interaction_variables();
  void read_dictionary_and_script();
  void read_views();
  void read_characters();
  void read_lipsync();
  void read_messages();
  void read_dialogs();
  void read_dialog_lines();
  void read_guis();
  void read_plugins();
  void read_properties();
  void read_view_names();

 private:
  void read_text(char* buffer, size_t size) {
    // Scrambled from version 26, plain before.
    if (version_ >= 26) {
      read_scrambled_string(in_, buffer, size);
    } else {
      read_string_limited(buffer, in_, size);
    }
  }

  DataReader& in_;
  int32_t version_;
};

void GameFileReader::read_header_and_fonts() {
  GameDefinition& g = game_definition;
  std::memset(g.sprite_flags, 0, sizeof g.sprite_flags);
  // Overwrites only the GameHeader part. The message_present and has_ words arrive as plain flags,
  // while the owning pointers lie behind the header and are not touched.
  in_.read(static_cast<GameHeader*>(&g), sizeof(GameHeader));
  g.game_name[sizeof g.game_name - 1] = 0;
  if (g.font_count > kMaxFonts) {
    base::shutdown_with_message("!This game requires a newer version of QAV. Too many fonts for this version to handle.");
  }
  // Catches a negative count before it is cast to size_t. Zero passes here and makes LoadGame
  // return -2 later.
  check_count(in_, g.font_count, kMaxFonts, "font", nullptr);
  in_.read(g.font_flags, static_cast<size_t>(g.font_count));
  in_.read(g.font_outlines, static_cast<size_t>(g.font_count));
}

void GameFileReader::read_sprite_flags() {
  GameDefinition& g = game_definition;
  if (version_ >= 23) {
    int32_t n = in_.i32();
    check_count(in_, n, kMaxSprites, "sprite", "Too many sprites; need newer QAV version");
    in_.read(g.sprite_flags, static_cast<size_t>(n));
  } else {
    // Older files store a fixed table of flags.
    in_.read(g.sprite_flags, kOldSpriteFlagCount);
  }
}

void GameFileReader::read_items_cursors_interactions() {
  GameDefinition& g = game_definition;
  // The count comes from the header, and the array has a fixed size, so it must be checked before
  // the read. The cursor and character counts below follow the same rule.
  check_count(in_, g.inventory_count, kMaxInventoryItems, "inventory item", nullptr);
  in_.read(g.inventory_items, static_cast<size_t>(g.inventory_count) * sizeof(InventoryItem));
  // The names are raw bytes from the file and may fill the whole field, so the last byte is forced
  // to NUL.
  for (int i = 0; i < g.inventory_count; i++) g.inventory_items[i].name[sizeof g.inventory_items[i].name - 1] = 0;

  check_count(in_, g.cursor_count, kMaxCursors, "cursor", "Too many cursors: need newer QAV version");
  in_.read(g.cursors, static_cast<size_t>(g.cursor_count) * sizeof(MouseCursor));
  for (int i = 0; i < g.cursor_count; i++) g.cursors[i].name[sizeof g.cursors[i].name - 1] = 0;

  // The per-character tables (interactions, properties) hold 150 entries.
  check_count(in_, g.character_count, kMaxCharacters, "character", nullptr);
  // With 3 characters the player must be 0..2. A game with no characters skips the test.
  if (g.character_count > 0 && (g.player_character < 0 || g.player_character >= g.character_count)) {
    base::shutdown_with_messagef("Error in game file: the player character %d is not one of the %d characters",
                           g.player_character, g.character_count);
  }
  // One entry per character, then one per inventory item, with no count stored in between.
  for (int i = 0; i < g.character_count; i++) g.character_interactions[i] = read_interaction_or_empty(in_);
  for (int i = 0; i < g.inventory_count; i++) g.inventory_interactions[i] = read_interaction_or_empty(in_);
}

void GameFileReader::read_interaction_variables() {
  int32_t n = in_.i32();
  check_count(in_, n, kMaxInteractionVariables, "interaction variable",
              "Too many global variables - must have been saved with newer version");
  for (int i = 0; i < n; i++) {
    in_.read(&interaction_variables[i], sizeof(InteractionVariable));
    interaction_variables[i].name[sizeof interaction_variables[i].name - 1] = 0;
  }
  num_interaction_variables = n;
}

void GameFileReader::read_dictionary_and_script() {
  GameDefinition& g = game_definition;
  if (g.has_dictionary) {
    g.dictionary = std::make_unique<ParserDictionary>();
    read_dictionary(*g.dictionary, in_);
  }
  // A script that does not read stays null; making its instance then fails.
  if (g.has_global_script) global_script = read_compiled_script(in_);
}

void GameFileReader::read_views() {
  GameDefinition& g = game_definition;
  base::program_pointer = -15;
  // Checked before the views are read, not after them.
  check_count(in_, g.view_count, kMaxViews, "view", "LoadGame: too many views: need newer version?");
  views.resize(static_cast<size_t>(g.view_count));
  // Reads the views as raw 9060-byte images, so nothing inside them has been checked yet.
  in_.read(views.data(), views.size() * sizeof(View));
  for (size_t v = 0; v < views.size(); v++) {
    const View& view = views[v];
    // Error texts number views from 1, as commands and data do, but loops from 0.
    std::string name = "view " + std::to_string(v + 1);
    in_.check_count(view.loop_count, kMaxLoops, name + " loop");
    for (int l = 0; l < view.loop_count; l++) {
      in_.check_count(view.frame_counts[l], kMaxFrames, name + " loop " + std::to_string(l) + " frame");
    }
  }
  if (version_ <= 19) {
    // A table of 516-byte records that later versions dropped.
    int32_t n = in_.i32();
    in_.check_fits(n, 516, "old view record");
    // Widened before multiplying: 5,000,000 records would give 2,580,000,000 bytes, more than an
    // int32 holds.
    in_.skip(static_cast<int64_t>(n) * 516);
  }
}

void GameFileReader::read_characters() {
  GameDefinition& g = game_definition;
  base::program_pointer = -14;
  // Relies on read_items_cursors_interactions having checked character_count.
  g_character_storage.assign(static_cast<size_t>(g.character_count), Character{});
  in_.read(g_character_storage.data(), g_character_storage.size() * sizeof(Character));
  for (Character& c : g_character_storage) {
    c.name[sizeof c.name - 1] = 0;
    c.script_name[sizeof c.script_name - 1] = 0;
  }
}

void GameFileReader::read_lipsync() {
  GameDefinition& g = game_definition;
  if (version_ >= 21) {
    in_.read(g.lipsync_letters, sizeof g.lipsync_letters);
    for (auto& l : g.lipsync_letters) l[kLipSyncLetterSize - 1] = 0;
  } else {
    // No letter table before version 21, so no lip sync from the text.
    std::memset(g.lipsync_letters, 0, sizeof g.lipsync_letters);
    // The header was read earlier and may have switched this option on, so it is overridden here.
    g.options[data::kOptionTextLipSync] = 0;
  }
}

void GameFileReader::read_messages() {
  GameDefinition& g = game_definition;
  for (int i = 0; i < kMaxGlobalMessages; i++) {
    // Only messages flagged in the header have a text in the file, in slot order. Reading one for
    // an unflagged slot would shift all that follow.
    if (!g.message_present[i]) continue;
    g.messages[i] = std::make_unique<char[]>(kGlobalMessageSize);
    read_text(g.messages[i].get(), kGlobalMessageSize);
  }
  for (const auto& m : kDefaultMessages) set_default_message(m.number, m.text);
}

void GameFileReader::read_dialogs() {
  GameDefinition& g = game_definition;
  base::program_pointer = -13;
  // Topics have no fixed maximum, so the count is held against the data available before the
  // vector is sized from it.
  in_.check_fits(g.dialog_count, sizeof(DialogTopic), "dialog topic");
  dialog_topics.resize(static_cast<size_t>(g.dialog_count));
  in_.read(dialog_topics.data(), dialog_topics.size() * sizeof(DialogTopic));
  // Kept the same length as dialog_topics, so one topic number indexes both.
  dialog_scripts.assign(dialog_topics.size(), {});
  for (size_t t = 0; t < dialog_topics.size(); t++) {
    DialogTopic& topic = dialog_topics[t];
    in_.check_count(topic.option_count, kMaxDialogOptions, "dialog topic " + std::to_string(t) + " option");
    for (auto& name : topic.option_names) name[kDialogOptionTextLength - 1] = 0;
  }
  // A second pass, because the scripts are stored after the complete topic table and not beside
  // each record.
  for (size_t t = 0; t < dialog_topics.size(); t++) {
    DialogTopic& topic = dialog_topics[t];
    if (topic.has_code) {
      // Made before the buffer is sized, so a code size it rejects never reaches the allocation.
      DataReader block = in_.sub(topic.code_size, "the script of dialog topic " + std::to_string(t));
      std::vector<uint8_t>& code = dialog_scripts[t];
      // Ten zero bytes follow the code: a size of 100 gives a 110-byte buffer.
      code.assign(static_cast<size_t>(topic.code_size) + 10, 0);
      block.read(code.data(), static_cast<size_t>(topic.code_size));
    }
    // Every topic carries its script source, which the engine does not use.
    int32_t source = in_.i32();
    in_.skip(source, "a dialog script source");
  }
}

void GameFileReader::read_dialog_lines() {
  GameDefinition& g = game_definition;
  base::program_pointer = -12;
  check_count(in_, g.dialog_line_count, kMaxDialogLines, "dialog line", "Error in game file: too many dialog lines");
  dialog_lines.resize(static_cast<size_t>(g.dialog_line_count));
  for (auto& line : dialog_lines) line = version_ >= 26 ? read_scrambled_string(in_) : read_string(in_);
}

void GameFileReader::read_guis() {
  // Always room for 40 zeroed records, since read_gui expects that much whatever the count is. It
  // also stores gui_count, which LoadGame's final loop uses.
  g_gui_storage = std::make_unique<GUIMain[]>(kMaxGuis);
  guis = g_gui_storage.get();
  read_gui(in_, guis, game_definition);
}

void GameFileReader::read_plugins() {
  if (version_ >= 19) skip_plugin_data(in_);
}

void GameFileReader::read_properties() {
  if (version_ < 24) return;
  GameDefinition& g = game_definition;
  if (read_property_schema(g.property_schema, in_) != 0) {
    base::shutdown_with_message("load room: unable to deserialize prop schema");
  }
  bool failed = false;
  // The sets follow one another, so the first bad one makes the rest unreadable.
  for (int i = 0; i < g.character_count && !failed; i++) {
    failed = read_property_values(g.character_properties[i], in_) != 0;
  }
  for (int i = 0; i < g.inventory_count && !failed; i++) {
    failed = read_property_values(g.inventory_properties[i], in_) != 0;
  }
  if (failed) base::shutdown_with_message("LoadGame: errors encountered reading custom props");
}

void GameFileReader::read_view_names() {
  GameDefinition& g = game_definition;
  // Files before version 25 carry no names, so theirs stay empty.
  std::memset(g.view_names, 0, sizeof g.view_names);
  if (version_ < 25) return;
  // read_views has already limited view_count to the 400 rows of this table.
  for (int i = 0; i < g.view_count; i++) read_string_limited(g.view_names[i], in_, kViewNameSize);
}

// Fix-ups of the character records after loading.
void fix_up_characters() {
  // A text comparison: "2.53" sorts before "2.54" and gets the flag, "2.61.747" does not.
  bool before_solid = std::strcmp(loaded_game_engine_version, kSolidCharactersVersionText) < 0;
  for (Character& c : g_character_storage) {
    c.walking = 0;
    c.animating = 0;
    c.pic_x_offset = 0;
    c.pic_y_offset = 0;
    if (before_solid) c.flags |= kCharacterNotSolid;
    if (loaded_game_file_version < 22) {
      // Older editors left these unset. Only the 16 reserved bytes are
      // cleared: the fields behind them hold the character's real state.
      c.think_view = -1;
      std::memset(c.reserved, 0, sizeof c.reserved);
    }
    c.blink_interval = 140;
    // Starts a full interval away from the first blink, whatever values the file held.
    c.blink_timer = c.blink_interval;
  }
}

// Lets unique_ptr close the file on every return path; it is not called for a null pointer.
struct FileCloser {
  void operator()(FILE* f) const { fclose(f); }
};

// The whole game data file in memory; false when it cannot be opened.
bool read_game_file(std::vector<uint8_t>& data) {
  std::unique_ptr<FILE, FileCloser> f(archive_fopen("mw2game.dta", "rb"));
  if (!f) return false;
  int64_t length = archive_file_length;
  if (length < 0) length = 0;
  data.resize(static_cast<size_t>(length));
  size_t got = length ? fread(data.data(), 1, data.size(), f.get()) : 0;
  // Cuts the buffer to what was really read, so a short read shows up as missing data and not as
  // trailing zeros.
  data.resize(got);
  return true;
}

}  // namespace

// Hands out the storage itself, not a copy; the next LoadGame or unload_game empties it.
std::vector<Character>& loaded_characters() { return g_character_storage; }

void set_default_message(int number, const char* text) {
  // 983 becomes slot 483; 499 gives -1 and 1000 gives 500, and both are ignored.
  int slot = number - kFirstGlobalMessage;
  if (slot < 0 || slot >= kMaxGlobalMessages) return;
  auto& m = game_definition.messages[slot];
  // Tests for the block, not its contents, so a message stored with an empty text is kept.
  if (m) return;
  // Allocates the full 500 bytes even for a short text, like the messages read from the file;
  // longer texts are cut to 499 characters.
  m = std::make_unique<char[]>(kGlobalMessageSize);
  std::snprintf(m.get(), kGlobalMessageSize, "%s", text);
  game_definition.message_present[slot] = 1;
}

int skip_plugin_data(DataReader& in) {
  if (in.i32() != 1) base::shutdown_with_message("ERROR: unable to load game, invalid version of plugin data");
  int32_t count = in.i32();
  // Each plug-in takes at least its name's NUL and the data size.
  in.check_fits(count, 5, "plug-in");
  char name[80];
  for (int i = 0; i < count; i++) {
    read_string_limited(name, in, sizeof name);
    int32_t size = in.i32();
    in.skip(size, "plug-in data");
  }
  return count;
}

int LoadGame() {
  // Runs before the file is opened, so the previous game is gone even when the result is -1.
  release_loaded_data();
  game_definition.reset();

  std::vector<uint8_t> data;
  if (!read_game_file(data)) return -1;
  // Reads from the bytes of data, which must stay unchanged until parsing ends.
  DataReader in(data.data(), data.size(), "mw2game.dta");

  base::program_pointer = -16;

  try {
    in.skip(30);  // the signature, which is not compared
    loaded_game_file_version = in.i32();
    int32_t n = in.i32();
    DataReader text = in.sub(n, "the engine version text");
    std::memset(loaded_game_engine_version, 0, sizeof loaded_game_engine_version);
    // The buffer holds 20 bytes and was zeroed, so at most 19 are copied and the last stays NUL: a
    // length of 8 keeps 8, a length of 30 keeps 19.
    size_t keep = static_cast<size_t>(n) < sizeof loaded_game_engine_version ? static_cast<size_t>(n)
                                                                               : sizeof loaded_game_engine_version - 1;
    text.read(loaded_game_engine_version, keep);
    if (loaded_game_file_version < kMinGameFileVersion) return -2;
    if (loaded_game_file_version > kMaxGameFileVersion) {
      std::printf("This game requires a newer version of QAV (%s). It cannot be run.\n", loaded_game_engine_version);
      std::fflush(stdout);
      return -2;
    }
    // Only a warning: loading goes on, unlike the file version test above. The texts are compared
    // as strings.
    if (std::strcmp(loaded_game_engine_version, kEngineVersionText) > 0) {
      std::printf("This game requires a newer version of QAV (%s). It may not run correctly.\n",
                  loaded_game_engine_version);
      std::fflush(stdout);
    }

    GameFileReader r(in, loaded_game_file_version);
    r.read_header_and_fonts();
    r.read_sprite_flags();
    r.read_items_cursors_interactions();
    r.read_interaction_variables();
    r.read_dictionary_and_script();
    r.read_views();
    r.read_characters();
    r.read_lipsync();
    r.read_messages();
    r.read_dialogs();
    r.read_dialog_lines();
    r.read_guis();
    r.read_plugins();
    r.read_properties();
    r.read_view_names();
  } catch (const DataError& e) {
    base::shutdown_with_messagef("Error in game file: %s", e.what());
  }
  data.clear();

  // Tested after parsing, so the tables stay filled on this return until the next load or unload.
  if (game_definition.font_count == 0) return -2;

  base::program_pointer = -11;
  fix_up_characters();
  for (int i = 0; i < game_definition.gui_count; i++) {
    GUIMain& g = guis[i];
    // Validates the control references, which control(n) depends on.
    g.rebuild_array();
    // Popup and modal GUIs start hidden.
    g.on = (g.popup_style == kPopupNormal || g.popup_style == kPopupPersistent) ? 1 : 0;
  }
  return 0;
}

// Frees the owned objects only. Counts and other plain fields of game_definition keep their values
// until LoadGame resets the record.
void unload_game() {
  GameDefinition& g = game_definition;
  for (auto& i : g.character_interactions) i.reset();
  for (auto& i : g.inventory_interactions) i.reset();
  g.dictionary.reset();
  release_loaded_data();
  for (int i = 0; i < kMaxGlobalMessages; i++) {
    g.messages[i].reset();
    // Cleared with its text, so flag and pointer keep agreeing.
    g.message_present[i] = 0;
  }
}

}  // namespace data
