// Installs the engine's real parts behind the seams that the game frame, the
// input layer, the script runs and the room change call through. main calls
// it once before start-up.
#pragma once

namespace core {
void install_engine_wiring();
}
