// Characters: the per-frame update and the stop routine that commands and the
// update share. Not built yet: its steps say so and change nothing.
#pragma once

namespace world {

// StopMoving: ends the walk of `character`.
void stop_moving(int character);

void update_objects_and_characters();

}  // namespace world
