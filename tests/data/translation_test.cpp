/*
 * Loads translation files built in a temporary folder and checks the resulting texts, settings and
 * fatal messages. The loader works on global state: it compares the file with the current game's
 * id and name, and fills a global tree and file name. The fixture sets that state up before each
 * test and clears it afterwards. A file that is absent or unsigned simply gives no translation,
 * while a signed but damaged or foreign one ends the game with a message.
 */
#include "data/translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/fatal.h"
#include "data/game_file.h"
#include "data/stream.h"
#include "data/strings.h"
#include "testkit/archive_writer.h"
#include "testkit/fatal_capture.h"
#include "testkit/tempdir.h"
#include "testkit/translation_writer.h"

namespace {

constexpr int32_t kGameId = 0x1234567;
const char* const kGameName = "Minimal game";

class Translation : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal error would otherwise end the test process. With this handler it throws, so its
    // message can be captured.
    base::set_throwing_exit_handler();
    data::game_definition.unique_id = kGameId;
    std::strcpy(data::game_definition.game_name, kGameName);
  }
  // The tree, the file name and the exit handler are global and would leak into the next test.
  void TearDown() override {
    data::free_translation();
    data::translation_file_name.clear();
    base::set_exit_handler(nullptr);
  }
  // Writes "Deutsch.tra" and loads it; the fatal message, "" when it loaded.
  std::string load(const std::vector<uint8_t>& bytes, const char* name = "Deutsch") {
    // The file is Deutsch.tra whatever `name` says, so loading under another name meets no such
    // file in the folder.
    testkit::write_file(dir.file("Deutsch.tra"), bytes);
    return testkit::fatal_message_of([&] { settings = data::load_translation(name); });
  }
  std::string translated(const char* source) const {
    const std::string* t = data::translation_tree ? data::translation_tree->find(source) : nullptr;
    return t ? *t : "<none>";
  }
  testkit::TempDir dir;
  // Must stay below `dir`: members are initialised in the order of declaration, and this one uses
  // its path.
  testkit::ScopedChdir in_dir{dir.path()};
  data::TranslationSettings settings;
};

TEST_F(Translation, LoadsTextsFirstTranslationWinning) {
  testkit::TranslationSpec spec;
  // The second "Hello" must lose to the first, the pair with an empty source must not be stored,
  // and "Key" must be stored with an empty translation.
  spec.texts = {{"Hello", "Hallo"}, {"Door", "Tuer"}, {"Hello", "Servus"}, {"", "leer"}, {"Key", ""}};
  spec.game = {{kGameId, kGameName}};
  ASSERT_EQ(load(testkit::translation_file(spec)), "");
  EXPECT_EQ(data::translation_file_name, "Deutsch.tra");
  EXPECT_EQ(translated("Hello"), "Hallo");
  EXPECT_EQ(translated("Door"), "Tuer");
  EXPECT_EQ(translated("Key"), "");
  EXPECT_EQ(translated(""), "<none>");
  EXPECT_EQ(translated("hello"), "<none>");  // byte for byte
  // The spec gives no settings, so these are the values the loader returns without them.
  EXPECT_EQ(settings.normal_font, -1);
  EXPECT_EQ(settings.text_direction, 0);
}

TEST_F(Translation, SettingsAndTheGameBlockAnywhere) {
  testkit::TranslationSpec spec;
  spec.texts = {{"a", "b"}};
  spec.game = {{kGameId, kGameName}};
  spec.game_block_first = true;
  // The order is normal font, speech font, text direction.
  spec.settings = std::vector<int32_t>{2, 0, 2};
  spec.end_block = false;  // the end of the file ends the blocks too
  ASSERT_EQ(load(testkit::translation_file(spec)), "");
  EXPECT_EQ(settings.normal_font, 2);
  EXPECT_EQ(settings.speech_font, 0);
  EXPECT_EQ(settings.text_direction, 2);
  EXPECT_EQ(translated("a"), "b");
}

TEST_F(Translation, NoTranslationWithoutAFileOrASignature) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* name;
  } cases[] = {
      {"not signed", testkit::to_bytes("NotATranslation and more bytes"), "Deutsch"},
      {"shorter than the signature", testkit::to_bytes("QAVTr"), "Deutsch"},
      {"missing", {}, "Klingon"},
      {"not a plain name", testkit::to_bytes("x"), "../Deutsch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.bytes, c.name), "") << c.what;
    EXPECT_EQ(data::translation_tree, nullptr) << c.what;
    // The name is recorded even when nothing was loaded.
    EXPECT_EQ(data::translation_file_name, std::string(c.name) + ".tra") << c.what;
  }
}

TEST_F(Translation, DamagedFilesEndTheGameWithTheirMessage) {
  const std::string empty =
      "!The selected translation file was empty. The translation source may have been translated incorrectly or you "
      "may have generated a blank file.";
  const std::string other_game =
      "!The translation file you have selected is not compatible with this game. The translation is designed for "
      "'Another game'. Make sure the translation was compiled by the original game author.";
  testkit::TranslationSpec good;
  good.texts = {{"Hello", "Hallo"}, {"Door", "Tuer"}};
  const std::vector<uint8_t> whole = testkit::translation_file(good);

  testkit::TranslationSpec only_end;
  only_end.texts = {};
  std::vector<uint8_t> empty_block = testkit::translation_file(only_end);
  {
    // A texts block that holds only the closing pair of empty strings.
    data::DataWriter w;
    w.bytes(data::kTranslationSignature, data::kTranslationSignatureSize);
    w.i32(1);
    w.i32(16);
    data::write_scrambled_string("", w);
    data::write_scrambled_string("", w);
    w.i32(-1);
    empty_block = w.data();
  }
  testkit::TranslationSpec wrong_id = good, wrong_name = good;
  // The id and the name are each wrong in one file only, so either mismatch alone must be enough
  // to refuse it.
  wrong_id.game = {{kGameId + 1, "Another game"}};
  wrong_name.game = {{kGameId, "Another game"}};
  wrong_name.game_block_first = true;
  // Drops the closing block's four bytes and puts a block of type 7 with length 0 in their place.
  std::vector<uint8_t> unknown_block(whole.begin(), whole.end() - 4);
  for (int v : {7, 0, 0, 0}) unknown_block.push_back(static_cast<uint8_t>(v));
  for (int v : {0, 0, 0, 0}) unknown_block.push_back(static_cast<uint8_t>(v));
  std::vector<uint8_t> huge_length = whole;
  // The block's type and length take the eight bytes before this. Setting the lowest and highest
  // byte of the string's length turns 6 into 0x7f0000ff, which is positive but far beyond the
  // file.
  huge_length[15 + 8] = 0xff;  // the first string's length
  huge_length[15 + 11] = 0x7f;

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"no texts at all", testkit::translation_file(only_end), empty},
      {"only the closing pair", empty_block, empty},
      {"cut inside the texts", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), "!Language file is corrupt"},
      {"a string longer than the file", huge_length, "!Language file is corrupt"},
      {"another game's id", testkit::translation_file(wrong_id), other_game},
      {"another game's name, first", testkit::translation_file(wrong_name), other_game},
      {"an unknown block", unknown_block, "Unknown block type in translation file."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(c.bytes), c.message) << c.what;
    // No tree may remain after a fatal error, even when texts were read before the damage was met.
    EXPECT_EQ(data::translation_tree, nullptr) << c.what;
  }
}

TEST_F(Translation, LongTextsAreCutToTheirBuffer) {
  testkit::TranslationSpec spec;
  const std::string long_source(2000, 'a');
  spec.texts = {{long_source, "long"}, {"after", "still read"}};
  ASSERT_EQ(load(testkit::translation_file(spec)), "");
  // The source was cut to 799 characters, which with the NUL makes 800 bytes, and the cut text is
  // the key to look up.
  EXPECT_EQ(translated(std::string(799, 'a').c_str()), "long");
  // The cut part was still consumed, otherwise this pair would be read from the middle of the long
  // text.
  EXPECT_EQ(translated("after"), "still read");
}

}  // namespace
