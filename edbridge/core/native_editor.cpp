#include "native_editor.h"

#include <atomic>
#include <vector>

namespace edbridge {

namespace {

// Editors are few (one per editor process); the table only grows so that a
// cookie never comes to name another editor.
std::vector<NativeEditor*>& cookie_table() {
  static std::vector<NativeEditor*> table;
  return table;
}
std::atomic_flag cookie_lock = ATOMIC_FLAG_INIT;

struct CookieGuard {
  CookieGuard() {
    while (cookie_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~CookieGuard() { cookie_lock.clear(std::memory_order_release); }
};

}  // namespace

LONG editor_cookie(NativeEditor* editor) {
  if (!editor) return 0;
  CookieGuard guard;
  auto& table = cookie_table();
  for (size_t i = 0; i < table.size(); i++) {
    if (table[i] == editor) return static_cast<LONG>(i + 1);
  }
  try {
    table.push_back(editor);
  } catch (...) {
    return 0;
  }
  return static_cast<LONG>(table.size());
}

NativeEditor* editor_from_cookie(LONG cookie) {
  CookieGuard guard;
  auto& table = cookie_table();
  if (cookie <= 0 || static_cast<size_t>(cookie) > table.size()) return nullptr;
  return table[static_cast<size_t>(cookie) - 1];
}

}  // namespace edbridge
