/*
 * Fills a parser dictionary from a stream, raising the word count only after each entry has been
 * read in full.
 */
#include "data/dictionary.h"

#include <cstring>

#include "data/strings.h"

namespace data {

void read_dictionary(ParserDictionary& dict, DataReader& in) {
  std::memset(&dict, 0, sizeof dict);
  int32_t n = in.count(kMaxDictionaryWords, "dictionary word");
  for (int i = 0; i < n; i++) {
    read_scrambled_string(in, dict.words[i], kDictionaryWordSize);
    dict.word_groups[i] = in.i16();
    dict.word_count = i + 1;
  }
}

}  // namespace data
