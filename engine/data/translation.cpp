/*
 * Each function passes its own name to QAV_NOT_BUILT; get_translation's return value is the
 * pointer it was given.
 */
#include "data/translation.h"

#include "base/not_built.h"

namespace data {

void load_translation(const std::string& /*name*/) { QAV_NOT_BUILT("data::load_translation"); }

void free_translation() { QAV_NOT_BUILT("data::free_translation"); }

const char* get_translation(const char* text) {
  QAV_NOT_BUILT("data::get_translation");
  return text;
}

}  // namespace data
