/*
 * Builds a translation file in memory, leaving out the blocks whose part of the spec is absent.
 * The block helper frames the contents, so the lambdas that write them need not know their size.
 * All append to one writer, so the order of the calls is the order in the file.
 */
#include "testkit/translation_writer.h"

#include "data/stream.h"
#include "data/strings.h"
#include "data/translation.h"

namespace testkit {

namespace {

// One block with its stored length patched in after its contents.
template <class F>
void block(data::DataWriter& w, int32_t type, F&& contents) {
  w.i32(type);
  const size_t length_at = w.size();
  w.i32(0);
  contents();
  // The length leaves out the type and itself: a length word at 20 and an end at 32 give 32 - 20 -
  // 4 = 8.
  w.patch_i32(length_at, static_cast<int32_t>(w.size() - length_at - 4));
}

}  // namespace

std::vector<uint8_t> translation_file(const TranslationSpec& spec) {
  data::DataWriter w;
  w.bytes(data::kTranslationSignature, data::kTranslationSignatureSize);
  auto game = [&] {
    if (!spec.game) return;
    block(w, data::kTranslationBlockGame, [&] {
      w.i32(spec.game->first);
      data::write_scrambled_string(spec.game->second.c_str(), w);
    });
  };
  if (spec.game_block_first) game();
  if (!spec.texts.empty()) {
    block(w, data::kTranslationBlockTexts, [&] {
      for (const auto& [source, translation] : spec.texts) {
        data::write_scrambled_string(source.c_str(), w);
        data::write_scrambled_string(translation.c_str(), w);
      }
      data::write_scrambled_string("", w);
      data::write_scrambled_string("", w);
    });
  }
  if (!spec.game_block_first) game();
  if (spec.settings) {
    block(w, data::kTranslationBlockSettings, [&] {
      for (int32_t v : *spec.settings) w.i32(v);
    });
  }
  // The end marker is a type word with no length.
  if (spec.end_block) w.i32(data::kTranslationBlockEnd);
  return w.data();
}

}  // namespace testkit
