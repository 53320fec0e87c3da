// Screen overlays: pictures and texts shown above the room. Not built yet:
// its steps say so and there are no overlays.
#pragma once

namespace gfx {

constexpr int kAllOverlayTypes = -1;

// Removes every overlay of `type` (kAllOverlayTypes: every overlay).
void remove_overlays_of_type(int type);

}  // namespace gfx
