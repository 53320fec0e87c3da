// The text parser: a sentence typed by the player becomes a list of the
// dictionary's word groups (ParseText), and scripts test that list against
// patterns (Said). Synonyms share a group; group 0 marks a word the parser
// ignores; in patterns the dictionary's special words of group 29999 match any
// one word and those of group 30000 the rest of the sentence.
#pragma once

#include <cstdint>

#include "data/dictionary.h"
#include "script/script_api.h"

namespace ui {

constexpr int kIgnoredWordGroup = 0;
constexpr int kAnyWordGroup = 29999;
constexpr int kRestOfLineGroup = 30000;
// A word is collected in a buffer of this size: longer words keep their
// first 99 characters.
constexpr int kParserWordSize = 100;
// ParseText refuses a sentence of more words than this.
constexpr int kMaxParsedWords = 14;

// The group of `word` in `dict` (without regard to case, in dictionary order),
// else the group of the word without its final "'", "s" or "S", stripped one
// at a time down to its stem; -1 when nothing matches or there is no
// dictionary.
int find_word_in_dictionary(const data::ParserDictionary* dict, const char* word);

// The one routine behind both modes; `text` is lower-cased in place.
// With `parsed` null (ParseText mode) the text's words are looked up into
// `groups` (room for kMaxParsedWords + 1), `count` is set and `bad_word`
// (kParserWordSize bytes) gets the first word the dictionary lacks: 1, or 0
// when there are too many words. With `parsed` given (Said mode) the text is a
// pattern matched against `parsed_count` groups: 1 on a match, else 0; a
// malformed pattern ends the game with its message.
int parse_sentence(const data::ParserDictionary* dict, char* text, int32_t* count, int16_t* groups,
                   char* bad_word, const int16_t* parsed, int parsed_count);

// Script commands.
int32_t script_ParseText(script::ScriptString text);
int32_t script_Said(script::ScriptString pattern);
int32_t script_SaidUnknownWord(int32_t buffer);

script::ScriptCommandTable parser_script_commands();

}  // namespace ui
