// The tracker-module player.
#pragma once

namespace audio {

// 0 when the player is ready.
int install_module_player();
void remove_module_player();

}  // namespace audio
