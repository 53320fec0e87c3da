// Translation files ("<language>.tra"): the texts of another language, found
// by the text they replace.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "data/stream.h"

namespace data {

// The 15 bytes a translation file begins with.
constexpr char kTranslationSignature[] = "QAVTranslation";
constexpr size_t kTranslationSignatureSize = sizeof kTranslationSignature;
// Each stored text is read through a buffer of this size.
constexpr size_t kTranslationTextSize = 800;

// Block types of the file.
constexpr int32_t kTranslationBlockTexts = 1;
constexpr int32_t kTranslationBlockGame = 2;
constexpr int32_t kTranslationBlockSettings = 3;
constexpr int32_t kTranslationBlockEnd = -1;

// Source texts in byte order, each with its translation. The first
// translation of a source wins; an empty source is never added.
class TranslationTree {
 public:
  void add(const char* source, const char* translation);
  // The translation of `source`, or null.
  const std::string* find(const char* source) const;
  bool empty() const { return texts_.empty(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

// What a translation asks of the game besides its texts: -1 (a font) or
// 0 (the direction) leave a setting as the game has it.
struct TranslationSettings {
  int32_t normal_font = -1;
  int32_t speech_font = -1;
  int32_t text_direction = 0;  // 1 left to right, 2 right to left
};

// Reads the blocks that follow the signature into `tree`. A file that ends
// inside a block is "!Language file is corrupt"; a game block for another
// game, an unknown block type and a file without texts end the game with
// their messages.
TranslationSettings read_translation_blocks(DataReader& in, TranslationTree& tree);

// The loaded translation, null when there is none.
extern std::unique_ptr<TranslationTree> translation_tree;
// "<name>.tra" as last looked for; empty when no translation was asked for.
extern std::string translation_file_name;

// Loads "<name>.tra" (beside the game or in its archive). A missing file, one
// without the signature, or a name that is not a plain file name means no
// translation. The settings are for the caller to apply.
TranslationSettings load_translation(const std::string& name);
// Frees the loaded translation, if any.
void free_translation();

}  // namespace data
