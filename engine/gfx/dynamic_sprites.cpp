/*
 * Goes through the sprite flags from slot 1 upwards and warns about each sprite still marked
 * dynamic.
 */
#include "gfx/dynamic_sprites.h"

#include "base/diagnostics.h"
#include "gfx/sprite_cache.h"

namespace gfx {

void warn_undeleted_dynamic_sprites() {
  const uint8_t* flags = sprite_flags();
  for (int n = 1; n < kMaxSprites; n++) {
    if (flags[n] & SPRITE_DYNAMIC) base::debug_warning("Dynamic sprite %d was never deleted", n);
  }
}

}  // namespace gfx
