// The room's background frames: switching the one on show.
#pragma once

namespace world {

// Shows background frame `frame` of the current room (its palette with it).
void show_background_frame(int frame);

}  // namespace world
