// Dynamic sprites: the sprites that scripts create at run time.
#pragma once

namespace gfx {

// Shutdown: a debug warning for each dynamic sprite never deleted.
void warn_undeleted_dynamic_sprites();

}  // namespace gfx
