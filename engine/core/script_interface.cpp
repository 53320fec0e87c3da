/*
 * Gathers the command tables of the script, core, gfx, audio, world and ui code into one list and
 * hands that list to register_engine_symbols in a single call. The list is built anew on each
 * call, and nothing is kept here between calls. A new table takes part once its header is included
 * and its table function is added to the list.
 */
#include "core/script_interface.h"

#include "audio/audio_commands.h"
#include "audio/speech_commands.h"
#include "core/core_commands.h"
#include "core/general_commands.h"
#include "core/saved_games.h"
#include "gfx/gfx_commands.h"
#include "gfx/raw_commands.h"
#include "gfx/video_commands.h"
#include "script/interaction_commands.h"
#include "gfx/transition_commands.h"
#include "script/script_commands.h"
#include "script/translation.h"
#include "ui/cursors.h"
#include "ui/gui_commands.h"
#include "ui/overlay_commands.h"
#include "ui/text_parser.h"
#include "ui/dialog_script.h"
#include "ui/standard_dialogs.h"
#include "ui/text_commands.h"
#include "ui/ui_commands.h"
#include "world/area_commands.h"
#include "world/character_commands.h"
#include "world/property_commands.h"
#include "world/object_commands.h"
#include "world/hit_test_commands.h"
#include "world/interaction_commands.h"
#include "world/inventory.h"
#include "world/room_commands.h"

namespace core {

// Returns the tables by value, so a caller may keep or change its copy without touching a later
// registration.
std::vector<script::ScriptCommandTable> script_interface_tables() {
  // The elements of a braced list are evaluated from left to right, so the table functions run in
  // the order written here.
  return {
      script::script_commands(),
      script::translation_script_commands(),
      core_script_commands(),
      general_script_commands(),
      saved_game_script_commands(),
      gfx::gfx_script_commands(),
      gfx::transition_script_commands(),
      audio::audio_script_commands(),
      audio::speech_script_commands(),
      gfx::raw_script_commands(),
      gfx::video_script_commands(),
      world::room_script_commands(),
      world::character_script_commands(),
      world::inventory_script_commands(),
      world::property_script_commands(),
      world::object_script_commands(),
      world::area_script_commands(),
      world::hit_test_script_commands(),
      world::interaction_script_commands(),
      script::interaction_variable_commands(),
      ui::cursor_script_commands(),
      ui::ui_script_commands(),
      ui::gui_script_commands(),
      ui::parser_script_commands(),
      ui::overlay_script_commands(),
      ui::dialog_script_commands(),
      ui::text_script_commands(),
      ui::standard_dialog_script_commands(),
      script::standard_library_commands(),
  };
}

// The vector is a temporary that is destroyed when this statement ends, so no reference into it
// may be held after the call.
void register_script_interface() { register_engine_symbols(script_interface_tables()); }

}  // namespace core
