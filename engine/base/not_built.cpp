/*
 * Prints each distinct name once to stderr, with a lock around the shared set; under NDEBUG it
 * does nothing.
 */
#include "base/not_built.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace base {

void not_built(const char* name) {
#ifdef NDEBUG
  (void)name;
#else
  static std::mutex lock;
  static std::set<std::string> said;
  std::lock_guard<std::mutex> hold(lock);
  if (said.insert(name ? name : "").second) std::fprintf(stderr, "not built: %s\n", name ? name : "");
#endif
}

}  // namespace base
