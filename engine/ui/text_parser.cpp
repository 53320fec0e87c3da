/*
 * Matches typed sentences against script patterns by way of dictionary group numbers. ParseText
 * runs `parse_sentence` over the player's text and leaves the groups, their count and the first
 * unknown word in the play state. Said runs the same routine over a pattern and compares it with
 * those stored groups, so its answer depends on what ParseText left there. SaidUnknownWord hands
 * out the stored unknown word. Both parsing commands lower-case the script's string where it
 * stands.
 */
#include "ui/text_parser.h"

#include <cstring>

#include "base/fatal.h"
#include "data/game_file.h"
#include "script/play_state.h"
#include "script/script_memory.h"

namespace ui {

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_letter_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_word_char(char c) { return is_letter_or_digit(c) || c == '\'' || c == '-'; }

bool same_word(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; a++, b++)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

int lookup(const data::ParserDictionary& dict, const char* word) {
  // The count is held within the table's size, so the loop cannot run past the word array.
  const int n = dict.word_count < 0 ? 0 : (dict.word_count > data::kMaxDictionaryWords ? data::kMaxDictionaryWords
                                                                                       : dict.word_count);
  for (int i = 0; i < n; i++)
    if (same_word(dict.words[i], word)) return dict.word_groups[i];
  return -1;
}

[[noreturn]] void said_error(const char* what) { base::shutdown_with_message(std::string("!Said: ") + what); }

}  // namespace

int find_word_in_dictionary(const data::ParserDictionary* dict, const char* word) {
  if (dict == nullptr) return -1;
  char stem[kParserWordSize];
  std::strncpy(stem, word, sizeof stem - 1);
  stem[sizeof stem - 1] = 0;
  size_t len = std::strlen(stem);
  for (;;) {
    // The word as it stands is tried before each strip, so a listed plural wins over its singular:
    // "dogs'" is tried as "dogs'", "dogs" and "dog".
    const int group = lookup(*dict, stem);
    if (group >= 0 || len == 0) return group;
    const char last = stem[len - 1];
    if (last != '\'' && last != 's' && last != 'S') return -1;
    stem[--len] = 0;
    if (len == 0) return -1;
  }
}

int parse_sentence(const data::ParserDictionary* dict, char* text, int32_t* count, int16_t* groups,
                   char* bad_word, const int16_t* parsed, int parsed_count) {
  for (char* p = text; *p != 0; p++) *p = lower(*p);
  const bool said = parsed != nullptr;
  if (!said) {
    *count = 0;
    bad_word[0] = 0;
  }
  char word[kParserWordSize];
  int length = 0;
  int position = 0;          // Said: the parsed word the pattern stands at
  bool optional = false;     // Said: inside "[...]"
  int optional_start = 0;    // Said: the position where that group began
  // Words are collected until a character that cannot belong to one; that character `c` ends the
  // word and, in a pattern, also acts as punctuation. The terminating zero takes the same path, so
  // the last word is handled before the loop ends.
  for (size_t i = 0;; i++) {
    const char c = text[i];
    if (is_word_char(c)) {
      if (length < kParserWordSize - 1) word[length++] = c;
      continue;
    }
    if (length > 0) {
      word[length] = 0;
      length = 0;
      const int group = find_word_in_dictionary(dict, word);
      // This ends the work at once in either mode: in a pattern it matches whatever words are
      // left, in a sentence the later words are not stored.
      if (group == kRestOfLineGroup) return 1;
      if (!said) {
        if (group != kIgnoredWordGroup) {
          if (group < 0 && bad_word[0] == 0) std::memcpy(bad_word, word, std::strlen(word) + 1);
          // An unknown word is stored as -1 and counts as a word, so a pattern can match it only
          // through the any-word or rest-of-line groups. The 15th word goes into the spare slot
          // before the sentence is refused.
          groups[(*count)++] = static_cast<int16_t>(group);
          if (*count > kMaxParsedWords) return 0;
        }
      } else if (position >= parsed_count) {
        // The sentence is used up: an optional word is let go, any other
        // word fails the match.
        if (!optional) return 0;
      } else {
        if (group <= kIgnoredWordGroup) said_error("supplied word is not in dictionary or is an ignored word");
        if (group == kAnyWordGroup) {
          position++;
        } else if (group == parsed[position]) {
          position++;
          // The other alternatives of a matched word are passed over.
          if (c == ',') {
            // With the pattern "look,examine door" and "look" matched, j stops at the space after
            // "examine"; i is set one before it so the loop's step lands on that space.
            size_t j = i + 1;
            while (text[j] == ',' || is_letter_or_digit(text[j])) j++;
            i = j - 1;
            continue;
          }
        } else if (c == ',') {
          continue;  // the next alternative is tried against the same word
        } else if (optional) {
          // The rest of the optional group is passed over and the position
          // goes back to where it began.
          const char* close = std::strchr(text + i, ']');
          if (close == nullptr) said_error("unterminated [optional]");
          // i now stands on the ']' and the loop steps past it, so the code for ']' below does not
          // run and `optional` has to be cleared here.
          i = static_cast<size_t>(close - text);
          position = optional_start;
          optional = false;
          continue;
        } else {
          return 0;
        }
      }
    }
    if (c == 0) break;
    if (!said) continue;
    if (c == '[') {
      if (optional) said_error("nested optional words");
      optional = true;
      optional_start = position;
    } else if (c == ']') {
      if (!optional) said_error("unexpected ']'");
      optional = false;
    }
  }
  if (!said) return 1;
  // Sentence words left over fail the match: the pattern "look" does not match "look door".
  return position >= parsed_count ? 1 : 0;
}

namespace {

// The command's text in script memory, to be lower-cased where it stands.
char* writable_text(const script::ScriptString& s) {
  return reinterpret_cast<char*>(script::script_buffer(s.address, static_cast<uint32_t>(std::strlen(s.text) + 1)));
}

const data::ParserDictionary* dictionary() { return data::game_definition.dictionary.get(); }

}  // namespace

int32_t script_ParseText(script::ScriptString text) {
  char* t = writable_text(text);
  if (t == nullptr) return 0;
  script::PlayState& play = script::play_state;
  int16_t groups[kMaxParsedWords + 1];
  int32_t count = 0;
  const int result = parse_sentence(dictionary(), t, &count, groups, play.bad_parsed_word, nullptr, 0);
  static_assert(script::kParsedWordSlots >= kMaxParsedWords + 1, "room for the parsed words");
  static_assert(script::kBadParsedWordSize >= kParserWordSize, "room for the unknown word");
  play.parsed_word_count = count;
  std::memcpy(play.parsed_words, groups, sizeof groups);
  return result;
}

int32_t script_Said(script::ScriptString pattern) {
  char* t = writable_text(pattern);
  if (t == nullptr) return 0;
  script::PlayState& play = script::play_state;
  int count = play.parsed_word_count;
  if (count < 0) count = 0;
  // The stored count is brought into the array's range before it bounds the reads of
  // `parsed_words`.
  if (count > script::kParsedWordSlots) count = script::kParsedWordSlots;
  return parse_sentence(dictionary(), t, nullptr, nullptr, nullptr, play.parsed_words, count);
}

int32_t script_SaidUnknownWord(int32_t buffer) {
  if (script::script_address_is_null(buffer)) {
    base::shutdown_with_message("!String argument was null: make sure you pass a string, not an int, as a buffer");
  }
  const char* bad = script::play_state.bad_parsed_word;
  // With no unknown word the buffer receives an empty string and the result is 0.
  if (!script::script_write_string(buffer, bad)) return 0;
  return bad[0] != 0 ? 1 : 0;
}

namespace {

const script::ScriptCommand kParserCommands[] = {
    {"ParseText", script::script_command<&script_ParseText>},
    {"Said", script::script_command<&script_Said>},
    {"SaidUnknownWord", script::script_command<&script_SaidUnknownWord>},
};

}  // namespace

script::ScriptCommandTable parser_script_commands() { return kParserCommands; }

}  // namespace ui
