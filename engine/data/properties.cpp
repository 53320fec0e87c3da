/*
 * Reads the property schema and the value sets and finds their entries by a linear scan that
 * ignores case. The scans stop at count, and so does free_all, so the readers raise count entry by
 * entry: a set cut short by a DataError can still be searched and emptied.
 */
#include "data/properties.h"

#include <strings.h>

#include <cstring>

#include "data/strings.h"

namespace data {

namespace {

std::unique_ptr<char[]> new_text_block() {
  auto p = std::make_unique<char[]>(kPropertyTextSize);
  p[0] = 0;
  return p;
}

// keep leaves out the closing zero: 199 gives a limit of 200, the whole block.
std::unique_ptr<char[]> read_text_block(DataReader& in, size_t keep) {
  auto p = new_text_block();
  read_string_limited(p.get(), in, keep + 1);
  return p;
}

}  // namespace

PropertySchema::PropertySchema() {
  for (int i = 0; i < kMaxProperties; i++) types[i] = 1;
}

void PropertySchema::reset_property(int n) {
  names[n][0] = 0;
  descriptions[n][0] = 0;
  defaults[n] = new_text_block();
  types[n] = 1;
}

int PropertySchema::find_property(const char* name) const {
  for (int i = 0; i < count; i++) {
    if (strcasecmp(names[i], name) == 0) return i;
  }
  return -1;
}

int PropertyValues::find(const char* name) const {
  for (int i = 0; i < count; i++) {
    // The name is null when reading it threw, because count already includes that entry.
    if (names[i] && strcasecmp(names[i].get(), name) == 0) return i;
  }
  return -1;
}

const char* PropertyValues::get_value(const char* name) const {
  int i = find(name);
  return i < 0 ? nullptr : values[i].get();  // null too for a half-read entry
}

void PropertyValues::free_all() {
  // Entries at and beyond count are never set.
  for (int i = 0; i < count; i++) {
    names[i].reset();
    values[i].reset();
  }
  count = 0;
}

int read_property_schema(PropertySchema& schema, DataReader& in) {
  if (in.i32() != 1) return -1;
  int32_t n = in.i32();
  if (!DataReader::count_ok(n, kMaxProperties)) return -1;
  // Resets all slots, not just the n that follow, so nothing of an earlier schema stays behind. A
  // refused version or count returns before this and leaves the old schema as it was.
  for (int i = 0; i < kMaxProperties; i++) schema.reset_property(i);
  schema.count = 0;
  for (int i = 0; i < n; i++) {
    read_string_limited(schema.names[i], in, sizeof schema.names[i]);
    read_string_limited(schema.descriptions[i], in, sizeof schema.descriptions[i]);
    read_string_limited(schema.defaults[i].get(), in, 100);
    schema.types[i] = in.i32();
    schema.count = i + 1;
  }
  return 0;
}

int read_property_values(PropertyValues& values, DataReader& in) {
  values.free_all();
  if (in.i32() != 1) return -1;
  int32_t n = in.i32();
  if (!DataReader::count_ok(n, kMaxProperties)) return -1;
  for (int i = 0; i < n; i++) {
    values.count = i + 1;  // first, so that free_all sees a half-read entry
    values.names[i] = read_text_block(in, kPropertyTextSize - 1);
    values.values[i] = read_text_block(in, kPropertyTextSize - 1);
  }
  return 0;
}

}  // namespace data
