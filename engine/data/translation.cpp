#include "data/translation.h"

#include <cstring>
#include <string_view>

#include "base/diagnostics.h"
#include "base/fatal.h"
#include "data/archive.h"
#include "data/game_file.h"
#include "data/strings.h"
#include "platform/files.h"

namespace data {

std::unique_ptr<TranslationTree> translation_tree;
std::string translation_file_name;

void TranslationTree::add(const char* source, const char* translation) {
  if (source == nullptr || source[0] == 0) return;
  texts_.emplace(source, translation != nullptr ? translation : "");
}

const std::string* TranslationTree::find(const char* source) const {
  if (source == nullptr) return nullptr;
  auto it = texts_.find(std::string_view(source));
  return it == texts_.end() ? nullptr : &it->second;
}

namespace {

std::string read_text(DataReader& in) {
  char buffer[kTranslationTextSize];
  read_scrambled_string(in, buffer, sizeof buffer);
  return buffer;
}

void read_texts(DataReader& in, TranslationTree& tree) {
  for (;;) {
    const std::string source = read_text(in);
    const std::string translation = read_text(in);
    if (source.empty() && translation.empty()) return;
    tree.add(source.c_str(), translation.c_str());
  }
}

void check_game(DataReader& in) {
  const int32_t id = in.i32();
  const std::string name = read_text(in);
  if (id != game_definition.unique_id || name != game_definition.game_name) {
    base::shutdown_with_messagef(
        "!The translation file you have selected is not compatible with this game. The translation is designed for "
        "'%s'. Make sure the translation was compiled by the original game author.",
        name.c_str());
  }
}

}  // namespace

TranslationSettings read_translation_blocks(DataReader& in, TranslationTree& tree) {
  TranslationSettings settings;
  try {
    while (in.remaining() >= 4) {
      const int32_t type = in.i32();
      if (type == kTranslationBlockEnd) break;
      in.i32();  // the block's length: each block is read by its contents
      if (type == kTranslationBlockTexts) {
        read_texts(in, tree);
      } else if (type == kTranslationBlockGame) {
        check_game(in);
      } else if (type == kTranslationBlockSettings) {
        settings.normal_font = in.i32();
        settings.speech_font = in.i32();
        settings.text_direction = in.i32();
      } else {
        base::shutdown_with_message("Unknown block type in translation file.");
      }
    }
  } catch (const DataError&) {
    base::shutdown_with_message("!Language file is corrupt");
  }
  if (tree.empty()) {
    base::shutdown_with_message(
        "!The selected translation file was empty. The translation source may have been translated incorrectly or "
        "you may have generated a blank file.");
  }
  return settings;
}

TranslationSettings load_translation(const std::string& name) {
  free_translation();
  translation_file_name = name + ".tra";
  if (!platform::is_plain_name(translation_file_name)) {
    base::debug_warning("Translation \"%s\" is not a plain file name: none loaded", name.c_str());
    return {};
  }
  FILE* f = archive_fopen(translation_file_name.c_str(), "rb");
  if (f == nullptr) return {};
  DataReader in(f, archive_file_length, translation_file_name);
  char signature[kTranslationSignatureSize] = {};
  bool signed_file = false;
  try {
    in.read(signature, sizeof signature);
    signed_file = std::memcmp(signature, kTranslationSignature, sizeof signature) == 0;
  } catch (const DataError&) {
  }
  if (!signed_file) {
    std::fclose(f);
    return {};
  }
  auto tree = std::make_unique<TranslationTree>();
  TranslationSettings settings;
  try {
    settings = read_translation_blocks(in, *tree);
  } catch (...) {
    std::fclose(f);
    throw;
  }
  std::fclose(f);
  translation_tree = std::move(tree);
  return settings;
}

void free_translation() { translation_tree.reset(); }

}  // namespace data
