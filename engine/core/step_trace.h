// The steps of loading and starting a game that have no effect of their own
// to observe yet (their parts are not built, or they are plug-in hook points,
// which do nothing): each is named here as it runs, so that a test which
// installs a list sees them and their order. Nothing is kept without a list.
#pragma once

#include <string>
#include <vector>

namespace core {

// Null stops the recording.
void set_step_trace(std::vector<std::string>* steps);
void trace_step(const std::string& step);

}  // namespace core
