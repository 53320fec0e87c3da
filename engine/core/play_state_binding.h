// Points the game state fields that the room change keeps pointers to at the
// game state record itself, so that it, the scripts ("game") and saved games
// share the same bytes.
#pragma once

namespace core {
void bind_play_state_fields();
}
