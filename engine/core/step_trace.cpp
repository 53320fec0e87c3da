/*
 * Appends step names to a caller-owned list, which must outlive its installation here.
 */
#include "core/step_trace.h"

namespace core {

namespace {
std::vector<std::string>* trace = nullptr;
}  // namespace

void set_step_trace(std::vector<std::string>* steps) { trace = steps; }

void trace_step(const std::string& step) {
  if (trace) trace->push_back(step);
}

}  // namespace core
