// Installs the hosts through which the lower parts ask the engine above them
// (the script runs, the input layer, the room change, the renderer) and the
// diagnostics' view of the game. main calls it once before start-up.
#pragma once

namespace core {
void install_engine_wiring();
}
