/*
 * Encodes a name and 43 words as the text of a statistics import file, filling in the two
 * checksums before the words are chained.
 */
#include "testkit/stats_writer.h"

#include <cstdio>

#include "qav_keys.h"

namespace testkit {

std::string stats_import_file(const std::string& name, std::array<int, 44> words, bool right_sums) {
  int sum1 = qav_keys::kStatsImportSums[0], sum2 = qav_keys::kStatsImportSums[1];
  for (int i = 1; i <= 35; i += 2) sum1 += words[i];
  for (int i = 2; i <= 34; i += 2) sum2 += words[i];
  words[38] = (sum1 & 0x7f) ^ (right_sums ? 0 : 1);
  words[39] = sum2 & 0x7f;
  std::string out = name + "\n";
  int previous = qav_keys::kStatsChainStart;
  for (int i = 1; i <= 43; i++) {
    // The low seven bits of the previous stored word mask this one, so the words must be encoded
    // in order.
    const int stored = words[i] ^ (previous & 0x7f);
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", stored & 0xff);
    out += pair;
    previous = stored;
  }
  return out + "\n";
}

}  // namespace testkit
