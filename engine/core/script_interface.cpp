#include "core/script_interface.h"

#include "audio/audio_commands.h"
#include "core/core_commands.h"
#include "gfx/gfx_commands.h"
#include "script/script_commands.h"
#include "ui/ui_commands.h"
#include "world/character_commands.h"
#include "world/room_commands.h"

namespace core {

std::vector<script::ScriptCommandTable> script_interface_tables() {
  return {
      script::script_commands(),
      core_script_commands(),
      gfx::gfx_script_commands(),
      audio::audio_script_commands(),
      world::room_script_commands(),
      world::character_script_commands(),
      ui::ui_script_commands(),
      script::standard_library_commands(),
  };
}

void register_script_interface() { register_engine_symbols(script_interface_tables()); }

}  // namespace core
