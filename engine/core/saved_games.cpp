/*
 * Turns the running game into saved files and back, and serves the script commands that work on
 * slots and pictures. Saving captures an image of the game, serialises it in memory and reads it
 * back under the running game's own limits before a file is replaced. Restoring goes the other
 * way: the bytes become an image, the image passes two checks, and only then does the running game
 * change. A restore or restart commanded while a script runs is only noted in that script's
 * record; outside a script it happens at once.
 */
#include "core/saved_games.h"

#include <allegro.h>

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "core/game_load.h"
#include "core/save_state.h"
#include "core/startup.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "gfx/draw.h"
#include "gfx/sprite_cache.h"
#include "platform/files.h"
#include "script/play_state.h"
#include "script/script_memory.h"
#include "script/script_runs.h"
#include "ui/text_display.h"

namespace core {

namespace {

const char kNullString[] = "!String argument was null: make sure you pass a string, not an int, as a buffer";
// Event number that open_save_slot dispatches, with the slot as its data, once a restore has
// succeeded.
constexpr int kOnEventRestored = 9;
// Slots 1 to this one are kept without holes by DeleteSaveSlot; higher slots, such as the restart
// point 999, are never moved.
constexpr int kLastRenumberedSlot = 20;

// The option is set to 0 for the length of the call only, through a reference into the game
// definition, and then gets its former value back.
void display_with_option_9_off(const char* text) {
  int32_t& option = data::game_definition.options[data::kOptionDisplayAsSpeech];
  const int32_t saved = option;
  option = 0;
  ui::display_message(text);
  option = saved;
}

// Never null: set_save_message_sink puts the default in place of a null sink, so show calls it
// unchecked.
SaveMessageSink message_sink = display_with_option_9_off;

void show(const char* text) {
  base::write_log_line(text);
  message_sink(text);
}

// unique_ptr does not call its deleter for a null pointer, so a failed open needs no special case
// here.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

File open_slot_file(int slot) { return File(platform::open_ci(data::save_slot_file_name(slot), "rb")); }

// The temporary File closes the file again at once. A file that is there but cannot be opened for
// reading counts as absent.
bool slot_file_exists(int slot) { return open_slot_file(slot) != nullptr; }

// The screenshot that option 30 asks for: the back buffer stretched to the
// game's screenshot size.
std::optional<data::SavedBitmap> take_screenshot() {
  if (!data::game_definition.options[data::kOptionSaveScreenshots] || !gfx::back_buffer) return std::nullopt;
  const script::PlayState& ps = script::play_state;
  // The script gives the size in unscaled units, and a multiplier below 1 counts as 1. With a
  // width of 160 and a multiplier of 2 the screenshot is 320 pixels wide.
  const int w = ps.screenshot_width * std::max(gfx::resolution_multiplier_x, 1);
  const int h = ps.screenshot_height * std::max(gfx::resolution_multiplier_y, 1);
  // The lower bound is tested on the script's own numbers, the upper bound on the scaled ones: 160
  // at multiplier 2 needs a back buffer at least 320 wide. A wrong size ends the game instead of
  // saving without a picture.
  if (ps.screenshot_width <= 15 || ps.screenshot_height <= 15 || w > gfx::back_buffer->w || h > gfx::back_buffer->h)
    base::shutdown_with_message("!Invalid game.screenshot_width/height, must be from 16x16 to screen res");
  BITMAP* shot = create_bitmap_ex(bitmap_color_depth(gfx::back_buffer), w, h);
  // Without memory for the picture the save still goes on, just without a screenshot.
  if (!shot) return std::nullopt;
  stretch_blit(gfx::back_buffer, shot, 0, 0, gfx::back_buffer->w, gfx::back_buffer->h, 0, 0, w, h);
  data::SavedBitmap saved = saved_bitmap_of(shot);
  destroy_bitmap(shot);
  return saved;
}

// Reads the signature and description of an open slot file.
bool read_header(data::DataReader& in, std::string& description) {
  // A header that breaks off throws DataError; it is turned into false, so callers treat it like a
  // wrong signature.
  try {
    return data::read_save_header(in, description);
  } catch (const data::DataError&) {
    return false;
  }
}

// Only damage gets the detail appended, as in "Saved game is damaged: reason"; for other codes the
// detail is dropped, so a caller that wants it seen must show it itself.
std::string error_message(int code, const std::string& detail) {
  std::string text = data::save_error_text(code);
  if (code == kSaveDamaged) text = "Saved game is damaged";
  if (!detail.empty() && code == kSaveDamaged) text += ": " + detail;
  return text;
}

}  // namespace

void set_save_message_sink(SaveMessageSink sink) { message_sink = sink ? sink : display_with_option_9_off; }

// ---------------------------------------------------------------- saving

namespace {

// A state is only written when this engine reads it back: a file that its
// restore refuses would be a save the player loses without knowing it.
bool state_reads_back(const std::vector<uint8_t>& bytes, size_t state_start, std::string& error) {
  // The reader must begin behind the header, since read_game_state_image expects the first item of
  // the state at its position.
  data::DataReader in(bytes.data() + state_start, bytes.size() - state_start, "the state being saved");
  auto image = std::make_unique<GameStateImage>();
  const StateCheck check = read_game_state_image(in, running_game_limits(), *image);
  if (check.code == data::kSaveNoError) return true;
  // Some refusals carry only a code; the general text of that code then stands in for the missing
  // reason.
  error = "the state would not restore: " + (check.message.empty() ? std::string(data::save_error_text(check.code)) : check.message);
  base::write_log_line(("Saving: " + error).c_str());
  return false;
}

}  // namespace

// The whole file is built in memory first, so a refusal by state_reads_back comes before anything
// on disk is touched.
bool save_game_to_slot(int slot, const std::string& description, std::string& error) {
  GameStateImage image;
  capture_game_state(image, take_screenshot());
  data::DataWriter out;
  data::write_save_header(out, description);
  const size_t state_start = out.size();
  write_game_state_image(out, image);
  if (!state_reads_back(out.data(), state_start, error)) return false;
  // Plugins hear of the save only when the state is known to read back. The bytes are already
  // complete here, so nothing a plugin changes in the game now gets into this file.
  base::plugin_event_hook(base::kPluginSaveGame, 0);
  return data::replace_file_safely(data::save_slot_file_name(slot), out.data(), error);
}

void save_game_slot(int slot, const char* description) {
  script::forbid_in_rep_exec_always();
  if (free_disk_megabytes() <= 1) {
    show("ERROR: There is not enough disk space free to save the game. Clear some disk space and try again.");
    return;
  }
  std::string error;
  // A null description is saved as an empty one.
  if (!save_game_to_slot(slot, description ? description : "", error)) {
    const std::string text = "The game could not be saved; the previous saved game is kept (" + error + ").";
    show(text.c_str());
  }
}

// No header is written, so the state starts at offset 0, where restore_game_state can read it from
// a file just opened. Failures go to the log only, and no plugin event is raised.
bool write_game_state(const std::string& path) {
  GameStateImage image;
  capture_game_state(image, std::nullopt);
  data::DataWriter out;
  write_game_state_image(out, image);
  std::string error;
  // The file is replaced only if the read-back passes; `error` holds the reason of whichever step
  // failed.
  if (!state_reads_back(out.data(), 0, error) || !data::replace_file_safely(path, out.data(), error)) {
    base::write_log_line(error.c_str());
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- restoring

namespace {

// Reads and checks a state, then restores it; the check's code.
StateCheck restore_from(data::DataReader& in) {
  auto image = std::make_unique<GameStateImage>();
  StateCheck check = read_game_state_image(in, running_game_limits(), *image);
  if (check.code != data::kSaveNoError) return check;
  // This second check takes the room and script data size from the image, so it can only follow a
  // complete read.
  check = check_image_against_files(*image);
  if (check.code != data::kSaveNoError) return check;
  // The last point before the game changes: both checks have passed, so plugins are not told of a
  // restore that is then refused.
  base::plugin_event_hook(base::kPluginRestoreGame, 0);
  restore_from_image(*image);
  return check;
}

}  // namespace

bool restore_game_state(FILE* file, const std::string& name) {
  data::DataReader in(file, -1, name);
  const StateCheck check = restore_from(in);
  if (check.code != data::kSaveNoError) {
    base::write_log_line(("Restoring " + name + ": " + error_message(check.code, check.message)).c_str());
    // Damage is only logged; other refusals that bring a message are shown as well.
    if (!check.message.empty() && check.code != kSaveDamaged) show(check.message.c_str());
    return false;
  }
  return true;
}

// The slot file has to stay open until restore_from has returned, because the reader works on it;
// `f` is declared before `in` and so outlives it.
int open_save_slot(int slot, std::string* message) {
  const std::string name = data::save_slot_file_name(slot);
  File f = open_slot_file(slot);
  if (!f) return data::kSaveFileNotFound;
  data::DataReader in(f.get(), -1, name);
  std::string description;
  if (!read_header(in, description)) return data::kSaveBadSignature;
  const base::ProgressGuard pointer(2050);
  const StateCheck check = restore_from(in);
  if (check.code == data::kSaveOtherGame) {
    // A saved game of another game file: that game is loaded and restores
    // the slot itself. Only a plain name in this folder is taken.
    if (check.game_file.empty() || check.game_file.find_first_of("/\\:") != std::string::npos ||
        check.game_file.find("..") != std::string::npos) {
      if (message) *message = "the saved game names an unusable game file";
      return data::kSaveOtherGame;
    }
    // The running game is only given up for a game that is there to load.
    if (!data::archive_holds(check.game_file.c_str(), "mw2game.dta")) {
      if (message) *message = "the game file " + check.game_file + " cannot be loaded";
      return data::kSaveOtherGame;
    }
    RunQAVGame(check.game_file.c_str(), 0, 0);
    // Success on this path means that the switch was requested, not that a state was restored. The
    // slot number is kept for the other game, and the restored event is not dispatched here.
    restore_after_switch_slot = slot;
    return data::kSaveNoError;
  }
  if (check.code != data::kSaveNoError) {
    if (message) *message = check.message;
    // These two reasons are shown here because error_message leaves out the detail for them, so
    // the text of restore_game_slot would not contain it.
    if (check.code == data::kSaveResolutionMismatch || check.code == data::kSaveDepthMismatch) show(check.message.c_str());
    return check.code;
  }
#ifdef QAV_TEST_SWITCHES
  // Test builds: QAV_TEST_RESAVE_SLOT names a slot that the restored game is
  // saved into at once, before anything runs on it, so that a test can hold
  // the save against the file it came from.
  if (const char* resave = std::getenv("QAV_TEST_RESAVE_SLOT")) {
    std::string error;
    if (!save_game_to_slot(std::atoi(resave), description, error)) base::write_log_line(error.c_str());
  }
#endif
  // Sent last, so the script's handler finds the restored state in place.
  script::dispatch_on_event(kOnEventRestored, slot);
  return data::kSaveNoError;
}

void restore_game_slot(int slot) {
  std::string detail;
  const int code = open_save_slot(slot, &detail);
  // Error codes are negative; zero covers both a finished restore and a requested switch to
  // another game.
  if (code >= 0) return;
  char text[400];
  // Text beyond 399 characters is cut off, which a long damage reason could reach.
  std::snprintf(text, sizeof text, "Unable to load game (error: %s).", error_message(code, detail).c_str());
  show(text);
}

void restart_game() {
  script::forbid_in_rep_exec_always();
  // Inside a script the restart is only marked in the running script's record; restoring at once
  // would replace the game's state while that script is still executing on it.
  if (script::in_script_count && script::current_executing_script) {
    script::current_executing_script->restart++;
    return;
  }
  std::string detail;
  const int code = open_save_slot(data::kRestartSlot, &detail);
  // Unlike a failed slot restore, which shows a message and lets the game go on, a failed restart
  // ends the game.
  if (code != 0) base::shutdown_with_messagef("unable to restart game (error:%s)", error_message(code, detail).c_str());
}

// ---------------------------------------------------------------- commands

void SaveGameSlot(int32_t slot, int32_t description) {
  // Saving happens at once even inside a running script, whereas RestoreGameSlot defers.
  script::forbid_in_rep_exec_always();
  if (script::script_address_is_null(description)) base::shutdown_with_message(kNullString);
  const char* text = script::script_string(description);
  if (!text) return;
  save_game_slot(slot, text);
}

void RestoreGameSlot(int32_t slot) {
  script::forbid_in_rep_exec_always();
  if (script::in_script_count && script::current_executing_script) {
    // A plain assignment: when one script asks for several restores, the last slot asked for
    // replaces the earlier ones.
    script::current_executing_script->restore = slot;
    return;
  }
  restore_game_slot(slot);
}

// Fills the hole with the highest used slot instead of shifting the rest. With slots 1 to 5 in
// use, deleting 2 renames the file of slot 5 to slot 2 and leaves 3 and 4 alone. Scripts must
// therefore not rely on a save keeping its number after a deletion.
void DeleteSaveSlot(int32_t slot) {
  const std::string name = data::save_slot_file_name(slot);
  // The file goes first, so its name is free for the rename below. The result is ignored: deleting
  // an empty slot still pulls the highest save into it.
  std::remove(name.c_str());
  if (slot < 1 || slot > kLastRenumberedSlot) return;
  // Only slots above the deleted one are tried, so deleting the highest used slot moves nothing.
  for (int s = kLastRenumberedSlot; s > slot; s--) {
    if (!slot_file_exists(s)) continue;
    std::rename(data::save_slot_file_name(s).c_str(), name.c_str());
    break;
  }
}

// The buffer is written in both cases; the return value, 1 or 0, tells a real description from the
// "INVALID SLOT" text.
int32_t GetSaveSlotDescription(int32_t slot, int32_t buffer) {
  if (script::script_address_is_null(buffer)) base::shutdown_with_message(kNullString);
  std::string description;
  if (data::read_save_slot_description(slot, description)) {
    script::script_write_string(buffer, description.c_str());
    return 1;
  }
  // Large enough for any slot number: the longest, -2147483648, makes 24 characters.
  char text[40];
  std::snprintf(text, sizeof text, "INVALID SLOT %d", slot);
  script::script_write_string(buffer, text);
  return 0;
}

// Returns the number of a new dynamic sprite, or 0 when there is no picture to give. Only the
// start of the file is read, so the rest of the state is not checked here.
int32_t LoadSaveSlotScreenshot(int32_t slot, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  File f = open_slot_file(slot);
  if (!f) return 0;
  data::DataReader in(f.get(), -1, data::save_slot_file_name(slot));
  std::string description;
  if (!read_header(in, description)) return 0;
  std::optional<data::SavedBitmap> shot;
  try {
    // These reads follow the order in which a state begins: the format version, a flag that is 1
    // when a screenshot follows, then the bitmap itself. Changing that order in the writer means
    // changing it here too.
    if (in.i32() != data::kSaveFormatVersion) return 0;
    if (in.i32() != 1) return 0;
    shot = data::read_saved_bitmap(in);
  } catch (const data::DataError&) {
    return 0;
  }
  const int sprite = gfx::sprite_cache.find_free_slot();
  if (sprite <= 0) return 0;
  BITMAP* bmp = bitmap_of(*shot);
  if (!bmp) return 0;
  gfx::add_dynamic_sprite(sprite, bmp);
  const int w = width * std::max(gfx::resolution_multiplier_x, 1);
  const int h = height * std::max(gfx::resolution_multiplier_y, 1);
  if (bmp->w != w || bmp->h != h) {
    BITMAP* sized = create_bitmap_ex(bitmap_color_depth(bmp), w, h);
    // Without memory for the resized copy the script still gets the picture, in the size it was
    // saved in.
    if (!sized) return sprite;
    stretch_blit(bmp, sized, 0, 0, bmp->w, bmp->h, 0, 0, w, h);
    // The first bitmap belongs to the sprite by now, so it is released through DeleteSprite, and
    // only after the stretch has read from it. The resized one takes the same sprite number.
    gfx::DeleteSprite(sprite);
    gfx::add_dynamic_sprite(sprite, sized);
  }
  return sprite;
}

namespace {

// A picture of the game by name: from the game's folder or its archive, the
// name matched without regard to case. BMP, PCX and TGA are read through the
// archive; other formats the library knows only from a file on disk.
BITMAP* load_image_of_game(const std::string& name) {
  // The loaders fill in a palette, which is not used any further.
  PALETTE pal;
  const std::string::size_type dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  // Stays null for another extension or none at all, which leads to the search on disk below. Only
  // the part behind the last dot counts, so "a.b.PCX" is read as PCX.
  BITMAP* (*reader)(PACKFILE*, RGB*) = nullptr;
  if (strcasecmp(ext.c_str(), "bmp") == 0) reader = load_bmp_pf;
  if (strcasecmp(ext.c_str(), "pcx") == 0) reader = load_pcx_pf;
  if (strcasecmp(ext.c_str(), "tga") == 0) reader = load_tga_pf;
  if (reader) {
    PACKFILE* pf = data::archive_pack_fopen(name.c_str(), "r");
    if (!pf) return nullptr;
    BITMAP* bmp = reader(pf, pal);
    pack_fclose(pf);
    return bmp;
  }
  const std::string real = platform::find_file_ci(name);
  return real.empty() ? nullptr : load_bitmap(real.c_str(), pal);
}

}  // namespace

int32_t LoadImageFile(int32_t file_name) {
  if (script::script_address_is_null(file_name)) base::shutdown_with_message(kNullString);
  const char* name = script::script_string(file_name);
  if (!name) return 0;
  // Only a file of the game's folder, never a path nor another archive's
  // member ("~archive~member").
  const std::string n = name;
  if (n.empty() || n[0] == '~' || n.find_first_of("/\\:") != std::string::npos || n.find("..") != std::string::npos)
    return 0;
  BITMAP* bmp = load_image_of_game(n);
  if (!bmp) return 0;
  const int sprite = gfx::sprite_cache.find_free_slot();
  if (sprite <= 0) {
    // No sprite has taken the bitmap over yet, so it must be freed here.
    destroy_bitmap(bmp);
    return 0;
  }
  gfx::add_dynamic_sprite(sprite, bmp);
  return sprite;
}

void RestartGame() { restart_game(); }

namespace {

// Ties the names that scripts use to the functions above; a new command needs an entry here to be
// registered with this table.
const script::ScriptCommand kSavedGameCommands[] = {
    {"DeleteSaveSlot", script::script_command<&DeleteSaveSlot>},
    {"GetSaveSlotDescription", script::script_command<&GetSaveSlotDescription>},
    {"LoadImageFile", script::script_command<&LoadImageFile>},
    {"LoadSaveSlotScreenshot", script::script_command<&LoadSaveSlotScreenshot>},
    {"RestartGame", script::script_command<&RestartGame>},
    {"RestoreGameSlot", script::script_command<&RestoreGameSlot>},
    {"SaveGameSlot", script::script_command<&SaveGameSlot>},
};

}  // namespace

script::ScriptCommandTable saved_game_script_commands() { return kSavedGameCommands; }

}  // namespace core
