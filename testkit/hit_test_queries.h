// The GUI questions hit-testing asks, answered for tests that run the world
// without the interface: no GUI under the mouse and no inventory item shown.
// The engine installs its own answers; a query before that is fatal.
#pragma once

#include "world/hit_test.h"

namespace testkit {

inline world::HitTestGuiQueries no_gui_queries() {
  world::HitTestGuiQueries q;
  q.gui_under_mouse = [] { return false; };
  q.inventory_item_at = [](int, int) { return -1; };
  return q;
}

}  // namespace testkit
