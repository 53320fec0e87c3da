// The text parser's dictionary: the words it knows, each with the number of
// its word group (synonyms share a group).
#pragma once

#include <cstddef>
#include <cstdint>

#include "data/stream.h"

namespace data {

constexpr int kMaxDictionaryWords = 1500;
constexpr int kDictionaryWordSize = 30;  // 29 characters and a NUL

#pragma pack(push, 1)
struct ParserDictionary {
  int32_t word_count;
  char words[kMaxDictionaryWords][kDictionaryWordSize];
  int16_t word_groups[kMaxDictionaryWords];
};
#pragma pack(pop)

static_assert(sizeof(ParserDictionary) == 48004, "ParserDictionary is 48004 bytes");
static_assert(offsetof(ParserDictionary, words) == 4, "layout");
static_assert(offsetof(ParserDictionary, word_groups) == 45004, "layout");

// Reads the stored dictionary (int32 count, then per word a scrambled string
// and an int16 group) into `dict`. A count outside 0..1500 is a DataError; a
// longer word is cut to 29 characters.
void read_dictionary(ParserDictionary& dict, DataReader& in);

}  // namespace data
