/*
 * Sends error messages through one replaceable function pointer, which starts as platform_box and
 * is never null, because the setter swaps null for that default; show_error_message can therefore
 * call it unchecked.
 */
#include "message_box.h"

#include <cstdio>

#include "com_types.h"

namespace edbridge {

namespace {

void platform_box(const char* text, const char* title) {
#ifdef _WIN32
  MessageBoxA(GetActiveWindow(), text, title, MB_OK | MB_ICONERROR);
#else
  std::fprintf(stderr, "%s: %s\n", title, text);
#endif
}

MessageBoxHook current_hook = platform_box;

}  // namespace

void show_error_message(const char* text, const char* title) { current_hook(text, title); }

MessageBoxHook set_message_box_hook(MessageBoxHook hook) {
  MessageBoxHook old = current_hook;
  current_hook = hook ? hook : platform_box;
  return old;
}

}  // namespace edbridge
