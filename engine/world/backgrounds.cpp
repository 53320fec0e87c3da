#include "world/backgrounds.h"

#include "base/not_built.h"

namespace world {

void show_background_frame(int) { QAV_NOT_BUILT("world::show_background_frame"); }

}  // namespace world
