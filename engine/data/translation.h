// Translation files ("<language>.tra"): the texts of another language.
#pragma once

#include <string>

namespace data {

// Loads "<name>.tra"; a missing or unreadable file means no translation.
void load_translation(const std::string& name);
// Frees the loaded translation, if any.
void free_translation();
// The text in the loaded translation's language; the text itself when the
// translation has none for it (or no translation is loaded).
const char* get_translation(const char* text);

}  // namespace data
