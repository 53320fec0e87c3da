// Points the game state fields that the game frame, the per-frame input and
// the room change keep pointers to at the game state record itself, so that
// they, the scripts ("game") and saved games share the same bytes.
#pragma once

namespace core {
void bind_play_state_fields();
}
