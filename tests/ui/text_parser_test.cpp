/*
 * Tests the two modes of parse_sentence on a small dictionary built by hand. The helper parse()
 * turns a typed sentence into the group numbers of its words; said() takes those groups and
 * matches them against a pattern, which is the order a game uses: parse first, then ask. Words of
 * one group are synonyms, so a match compares groups and not spellings. Malformed patterns are
 * fatal errors, which the fixture turns into exceptions so that their messages can be compared.
 */
#include "ui/text_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "testkit/fatal_capture.h"

namespace {

using ui::find_word_in_dictionary;
using ui::parse_sentence;

std::unique_ptr<data::ParserDictionary> make_dictionary() {
  struct Entry {
    const char* word;
    int group;
  };
  // Group 0 marks ignored words. 29999 and 30000 are the groups of the wildcards: anyword stands
  // for exactly one word, rol for the rest of the sentence.
  static const Entry kWords[] = {
      {"look", 1}, {"examine", 1}, {"at", 0},    {"the", 0},      {"door", 2},   {"red", 3},
      {"open", 4}, {"key", 5},     {"pick", 6},  {"up", 7},       {"it's", 8},   {"rock-n-roll", 9},
      {"box", 10}, {"anyword", 29999}, {"rol", 30000},
  };
  auto d = std::make_unique<data::ParserDictionary>();
  // Zeroing also sets word_count to 0, which the loop below uses as the next free slot.
  std::memset(d.get(), 0, sizeof *d);
  for (const Entry& e : kWords) {
    std::strcpy(d->words[d->word_count], e.word);
    d->word_groups[d->word_count] = static_cast<int16_t>(e.group);
    d->word_count++;
  }
  return d;
}

struct Parsed {
  int result;
  std::vector<int> groups;
  std::string bad;
};

Parsed parse(const data::ParserDictionary* d, const std::string& sentence) {
  // A writable copy with its own terminator, because parse_sentence lower-cases the text it is
  // given.
  std::vector<char> text(sentence.begin(), sentence.end());
  text.push_back(0);
  int16_t groups[ui::kMaxParsedWords + 1] = {};
  // The count and the bad word start with values that are no valid answer, so an output left unset
  // does not pass for a result.
  int32_t count = -5;
  char bad[ui::kParserWordSize] = "stale";
  Parsed p;
  p.result = parse_sentence(d, text.data(), &count, groups, bad, nullptr, 0);
  p.groups.assign(groups, groups + count);
  p.bad = bad;
  return p;
}

int said(const data::ParserDictionary* d, const std::string& sentence, const std::string& pattern) {
  Parsed p = parse(d, sentence);
  // One slot more than the words: Said mode is told by a list being given.
  std::vector<int16_t> groups(p.groups.begin(), p.groups.end());
  // The extra slot also keeps data() usable for an empty sentence, where an empty vector may give
  // null. The count passed below leaves it out.
  groups.push_back(0);
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back(0);
  return parse_sentence(d, text.data(), nullptr, nullptr, nullptr, groups.data(), static_cast<int>(p.groups.size()));
}

class TextParser : public ::testing::Test {
 protected:
  void SetUp() override { base::set_throwing_exit_handler(); }
  void TearDown() override { base::set_exit_handler(nullptr); }
  std::unique_ptr<data::ParserDictionary> dict = make_dictionary();
};

// Endings come off repeatedly until a word is found: "doors's" becomes "doors", then "door". The
// whole word is tried first, so "it's" is found as it stands, while "its" shortens to "it" and
// fails. An ignored word gives 0, a missing one -1.
TEST_F(TextParser, FindsWordsWithoutCaseAndByTheirStems) {
  struct Case {
    const char* word;
    int group;
  } cases[] = {
      {"look", 1},   {"LOOK", 1},  {"Examine", 1}, {"doors", 2},   {"DOORS", 2},  {"door's", 2},
      {"doors's", 2}, {"doorss", 2}, {"it's", 8},  {"its", -1},    {"s", -1},     {"", -1},
      {"window", -1}, {"the", 0},   {"thes", 0},   {"rock-n-roll", 9},
  };
  for (const Case& c : cases) EXPECT_EQ(find_word_in_dictionary(dict.get(), c.word), c.group) << c.word;
  EXPECT_EQ(find_word_in_dictionary(nullptr, "look"), -1);
}

// Ignored words leave no group and unknown ones leave -1, but only the first unknown word is kept
// as the bad word. A typed "rol" ends the parsing without a group of its own. Fourteen words still
// succeed; with more the result is 0, and no more than fifteen groups are stored.
TEST_F(TextParser, ParsesSentencesIntoGroups) {
  struct Case {
    const char* sentence;
    int result;
    std::vector<int> groups;
    const char* bad;
  } cases[] = {
      {"look at the door", 1, {1, 2}, ""},
      {"  EXAMINE   the red door!!", 1, {1, 3, 2}, ""},
      {"look,door.box;key", 1, {1, 2, 10, 5}, ""},
      {"open the window and the box", 1, {4, -1, -1, 10}, "window"},
      {"", 1, {}, ""},
      {"the at the", 1, {}, ""},
      {"rock-n-roll it's", 1, {9, 8}, ""},
      {"look rol whatever comes here", 1, {1}, ""},
      {"door door door door door door door door door door door door door door", 1,
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, ""},
      {"door door door door door door door door door door door door door door door", 0,
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, ""},
      {"door door door door door door door door door door door door door door door door", 0,
       {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, ""},
  };
  for (const Case& c : cases) {
    Parsed p = parse(dict.get(), c.sentence);
    EXPECT_EQ(p.result, c.result) << c.sentence;
    EXPECT_EQ(p.groups, c.groups) << c.sentence;
    EXPECT_EQ(p.bad, c.bad) << c.sentence;
  }
}

TEST_F(TextParser, LongWordsKeepTheirFirstCharacters) {
  const std::string longword(300, 'x');
  Parsed p = parse(dict.get(), "look " + longword + " door");
  // The characters cut off are dropped and do not start a second word, so there are still three
  // groups.
  EXPECT_EQ(p.groups, (std::vector<int>{1, -1, 2}));
  EXPECT_EQ(p.bad, std::string(99, 'x'));
}

TEST_F(TextParser, LowerCasesTheTextInPlace) {
  char text[] = "Look At The DOOR";
  int16_t groups[ui::kMaxParsedWords + 1];
  int32_t count = 0;
  char bad[ui::kParserWordSize];
  parse_sentence(dict.get(), text, &count, groups, bad, nullptr, 0);
  EXPECT_STREQ(text, "look at the door");
}

// In "look, open" the comma leads on to the next alternative only when "look" fails. Typed "look"
// matches, the space ends the choice, and "open" is then needed as a second word, which gives 0.
// Typed "open" fails the first and matches the second. For "look rol", "look at the red box" has
// groups 1, 3 and 10, and rol takes the last two; it may also take none.
TEST_F(TextParser, MatchesPatterns) {
  struct Case {
    const char* sentence;
    const char* pattern;
    int result;
  } cases[] = {
      {"look door", "look door", 1},
      {"examine the door", "look door", 1},            // synonyms and an ignored word
      {"look at the door", "look [red] door", 1},      // the optional word is skipped
      {"look at the red door", "look [red] door", 1},
      {"look door", "look [red] [box] door", 1},       // two optional groups, neither typed
      {"look door", "look [red box] [key] door", 1},   // a two-word group failing at its first word
      {"look door", "look door box", 0},
      {"look door box", "look door", 0},               // words left over
      {"look", "look,open", 1},                        // alternatives
      {"open", "look,open", 1},
      {"box", "look,open", 0},
      {"look", "look, open", 0},                       // a space ends the alternatives
      {"open", "look, open", 1},
      {"look box", "look,open,pick box", 1},
      {"pick box", "look,open,pick box", 1},
      {"pick up the key", "pick up anyword", 1},
      {"pick up", "pick up anyword", 0},
      {"look at the red box", "look rol", 1},           // the rest of the sentence
      {"look", "look rol", 1},
      {"look", "look [red]", 1},                        // optional words after the sentence is used up
      {"look", "look [red", 1},                         // an unclosed group at the end of the pattern
      {"", "", 1},
      {"look", "", 0},
      {"LOOK DOOR", "Look Door", 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(said(dict.get(), c.sentence, c.pattern), c.result) << c.sentence << " / " << c.pattern;
}

// An ignored word in a pattern could not match, since parsing drops such words from the sentence,
// so it is refused like an unknown one. The unclosed "[red door" is fatal here because "door" is
// still to be matched; with the sentence used up, as in MatchesPatterns, it is accepted.
TEST_F(TextParser, MalformedPatternsEndTheGame) {
  struct Case {
    const char* sentence;
    const char* pattern;
    const char* message;
  } cases[] = {
      {"look door", "look [[red] door", "!Said: nested optional words"},
      {"look door", "look ] door", "!Said: unexpected ']'"},
      {"look door", "look window", "!Said: supplied word is not in dictionary or is an ignored word"},
      {"look door", "look the door", "!Said: supplied word is not in dictionary or is an ignored word"},
      {"look door", "look [red door", "!Said: unterminated [optional]"},
  };
  for (const Case& c : cases) {
    std::string message = testkit::fatal_message_of([&] { said(dict.get(), c.sentence, c.pattern); });
    EXPECT_EQ(message, c.message) << c.pattern;
  }
}

}  // namespace
