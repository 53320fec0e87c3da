// Key-source selection and the 4.4 to 4.0 key-number table.
#include "platform/keyboard.h"

namespace platform {

namespace {
KeySource* g_source = nullptr;

// Indices 0..102 are the same in both series. From 103 on, 4.4 has four keys
// of another platform and eight unknown slots before the modifiers, which it
// moved to 115..126; 4.0 has the modifiers at 103..114.
int table44_to_40(int index44) {
  if (index44 >= 0 && index44 <= 102) return index44;
  switch (index44) {
    case 104: return 60;  // the backquote key is 4.0's tilde key
    case 105: return 68;  // semicolon: 4.0's colon key
    default: break;
  }
  if (index44 >= 115 && index44 <= 126) return index44 - 115 + 103;
  return 0;  // keypad equals, command and the unknown keys
}
}  // namespace

int allegro_to_key40(int index44) { return table44_to_40(index44); }

int key40_to_allegro(int index40) {
  if (index40 <= 0 || index40 >= kKey40Count) return 0;
  if (index40 <= 102) return index40;
  return index40 - 103 + 115;
}

void set_key_source(KeySource* source) { g_source = source; }
KeySource* key_source() { return g_source; }

int ScriptedKeySource::readkey() {
  if (queue_.empty()) return empty_read;
  int k = queue_.front();
  queue_.pop_front();
  return k;
}

int ScriptedKeySource::key_state(int index40) {
  if (index40 < 0 || index40 >= kKey40Count) return 0;
  return states_[index40];
}

void ScriptedKeySource::set_state(int index40, int state) {
  if (index40 >= 0 && index40 < kKey40Count) states_[index40] = static_cast<int8_t>(state);
}

}  // namespace platform
