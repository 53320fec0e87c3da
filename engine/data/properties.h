// Custom properties: the game's schema of named properties with their
// defaults, and the value sets of characters, inventory items, rooms,
// hotspots and objects that differ from the defaults. Every value is text.
#pragma once

#include <cstdint>
#include <memory>

#include "data/stream.h"

namespace data {

constexpr int kMaxProperties = 20;
constexpr int kPropertyTextSize = 200;  // heap blocks of defaults, names and values
constexpr int32_t kPropertyTypeText = 3;

struct PropertySchema {
  PropertySchema();
  // Empty name and description, a new empty default, number type.
  void reset_property(int n);
  // Index of the property named `name` (without regard to case), or -1.
  int find_property(const char* name) const;

  char names[kMaxProperties][20] = {};
  char descriptions[kMaxProperties][100] = {};
  std::unique_ptr<char[]> defaults[kMaxProperties];  // 200-byte blocks
  int32_t types[kMaxProperties] = {};
  int32_t count = 0;
};

struct PropertyValues {
  // Index of the value named `name` (without regard to case), or -1.
  int find(const char* name) const;
  // The value text of `name`, or null when the set has none.
  const char* get_value(const char* name) const;
  void free_all();

  std::unique_ptr<char[]> names[kMaxProperties];   // 200-byte blocks
  std::unique_ptr<char[]> values[kMaxProperties];  // 200-byte blocks
  int32_t count = 0;
};

// 0, or -1 for a version other than 1 or a count outside 0..20 (nothing
// further is read then). Short data is a DataError.
int read_property_schema(PropertySchema& schema, DataReader& in);
// 0, or -1 as above. The set is emptied first.
int read_property_values(PropertyValues& values, DataReader& in);

}  // namespace data
