#include "script/interaction_events.h"

#include "base/not_built.h"

namespace script {

void set_interaction_target(const char* /*format*/, int /*id*/) { QAV_NOT_BUILT("set_interaction_target"); }

int run_interaction_event(data::NewInteraction& /*record*/, int /*event*/, int /*fallback_event*/,
                          bool /*check_used_inventory*/) {
  QAV_NOT_BUILT("run_interaction_event");
  return 0;
}

}  // namespace script
