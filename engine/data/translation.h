// Translation files ("<language>.tra"): the texts of another language.
#pragma once

#include <string>

namespace data {

// Loads "<name>.tra"; a missing or unreadable file means no translation.
void load_translation(const std::string& name);
// Frees the loaded translation, if any.
void free_translation();

}  // namespace data
