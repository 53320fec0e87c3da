/*
 * Checks that get_translation returns the translated text or the very pointer it was given, and
 * that it records the length of the source text. The fixture installs a small translation tree and
 * an exit handler that throws, so that a fatal error can be caught.
 */
#include "script/translation.h"

#include <gtest/gtest.h>

#include "base/fatal.h"
#include "data/translation.h"
#include "script/play_state.h"
#include "testkit/fatal_capture.h"

namespace {

class GetTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_throwing_exit_handler();
    data::translation_tree = std::make_unique<data::TranslationTree>();
    data::translation_tree->add("&12 Hello there", "&12 Hallo");
    data::translation_tree->add("Door", "Tuer");
  }
  void TearDown() override {
    data::free_translation();
    // The case table ends with this flag at 1, and it is global, so it has to be put back for
    // later tests.
    script::play_state.voice_token_not_counted = 0;
    base::set_exit_handler(nullptr);
  }
};

TEST_F(GetTranslation, GivesTheTranslationOrTheTextItselfAndRecordsTheLength) {
  // The length is that of the source, not the translation: "&12 Hello there" counts 15, or 11 when
  // the token and its space are left out. In "A & B" the ampersand isn't at the start, so nothing
  // is taken off.
  struct Case {
    const char* text;
    int voice_token_not_counted;
    const char* want;
    int length;
  } cases[] = {
      {"Door", 0, "Tuer", 4},
      {"Window", 0, "Window", 6},
      {"&12 Hello there", 0, "&12 Hallo", 15},
      {"&12 Hello there", 1, "&12 Hallo", 11},
      {"&12", 1, "&12", 0},  // a voice token and nothing else
      {"A & B", 1, "A & B", 5},
  };
  for (const Case& c : cases) {
    script::play_state.voice_token_not_counted = c.voice_token_not_counted;
    const char* got = script::get_translation(c.text);
    EXPECT_STREQ(got, c.want) << c.text;
    if (std::string(c.want) == c.text) {
      EXPECT_EQ(got, c.text) << "the same string";
    }
    EXPECT_EQ(script::translated_text_length, c.length) << c.text;
  }
  // TearDown frees the tree a second time, so freeing has to work with no tree left.
  data::free_translation();
  const char* door = "Door";
  EXPECT_EQ(script::get_translation(door), door);
  EXPECT_EQ(testkit::fatal_message_of([] { script::get_translation(nullptr); }),
            "!Null string supplied to CheckForTranslations");
}

}  // namespace
