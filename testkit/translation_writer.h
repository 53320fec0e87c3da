// Translation files: the signature, then blocks (type, length, contents).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testkit {

struct TranslationSpec {
  std::vector<std::pair<std::string, std::string>> texts;  // source, translation
  bool game_block_first = false;                            // before the texts
  std::optional<std::pair<int32_t, std::string>> game;      // unique id, game name
  std::optional<std::vector<int32_t>> settings;             // normal font, speech font, direction
  bool end_block = true;                                    // the -1 end marker
};

// The file's bytes.
std::vector<uint8_t> translation_file(const TranslationSpec& spec);

}  // namespace testkit
