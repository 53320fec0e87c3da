// The steps of loading and starting a game whose effect a test of the core
// cannot easily see (their work lies in another part, or they are plug-in
// hook points, which do nothing): each is named here as it runs, so that a
// test which installs a list sees them and their order. Nothing is kept
// without a list.
#pragma once

#include <string>
#include <vector>

namespace core {

// Null stops the recording.
void set_step_trace(std::vector<std::string>* steps);
void trace_step(const std::string& step);

}  // namespace core
