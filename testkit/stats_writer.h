// The two-line statistics file that ZRImport reads.
#pragma once

#include <array>
#include <string>

namespace testkit {

// `words[1..43]` as the import decodes them (each below 128; words[0] is not
// stored). Words 38 and 39 become the two checksums unless `right_sums` is
// false, when they are off by one.
std::string stats_import_file(const std::string& name, std::array<int, 44> words, bool right_sums = true);

}  // namespace testkit
