/*
 * Brings the game record back to its fresh state and finds message texts by number. The
 * constructor runs the same reset as a reload, so both start from the same contents.
 */
#include "data/game_records.h"

#include <cstring>

namespace data {

GameDefinition::GameDefinition() { reset(); }

void GameDefinition::set_default_cursors() {
  std::memset(cursors, 0, sizeof cursors);
  for (auto& c : cursors) {
    c.picture = kDefaultCursorPicture;
    c.view = -1;
  }
}

void GameDefinition::reset() {
  // The raw clear stops at the end of the header, because the members behind it include owning
  // pointers that must be released, not overwritten.
  std::memset(static_cast<GameHeader*>(this), 0, sizeof(GameHeader));
  std::memset(font_flags, 0, sizeof font_flags);
  std::memset(font_outlines, 0, sizeof font_outlines);
  std::memset(sprite_flags, 0, sizeof sprite_flags);
  std::memset(inventory_items, 0, sizeof inventory_items);
  set_default_cursors();
  for (auto& i : character_interactions) i.reset();
  for (auto& i : inventory_interactions) i.reset();
  std::memset(lipsync_letters, 0, sizeof lipsync_letters);
  for (int i = 0; i < kMaxProperties; i++) property_schema.reset_property(i);
  property_schema.count = 0;
  for (auto& p : character_properties) p.free_all();
  for (auto& p : inventory_properties) p.free_all();
  std::memset(view_names, 0, sizeof view_names);
  for (auto& m : messages) m.reset();
  dictionary.reset();
}

const char* GameDefinition::message(int number) const {
  int slot = number - kFirstGlobalMessage;
  // Number 500 is slot 0 and 999 is slot 499.
  if (slot < 0 || slot >= kMaxGlobalMessages) return nullptr;
  return messages[slot].get();
}

}  // namespace data
