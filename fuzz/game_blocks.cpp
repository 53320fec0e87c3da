// The sub-block readers of the game data file on fuzzed bytes: the first
// byte picks interaction records, the property schema, property values or
// the parser dictionary.
#include <cstdlib>
#include <memory>

#include "base/fatal.h"
#include "data/dictionary.h"
#include "data/interactions.h"
#include "data/properties.h"
#include "support/fuzz_seeds.h"
#include "testkit/game_blocks.h"

namespace {

// Routes each input to one of four block readers and tests what the reader left behind. Byte 0
// modulo 4 is the selector, and the remaining bytes reach the reader through a DataReader. A count
// outside its table makes check abort the process, which the fuzzer reports, while DataError and
// EngineExit are swallowed as ordinary rejections of bad input. The seeds put the same selector
// byte in front of well-formed blocks.
void check(bool ok) {
  if (!ok) std::abort();
}

// The count is checked first because it bounds the loop. Recursion applies the same rules to
// nested lists, and each command must point back to the list that holds it.
void check_list(const data::NewInteractionCommandList* list) {
  check(list->command_count >= 0 && list->command_count <= data::kMaxInteractionCommands);
  for (int i = 0; i < list->command_count; i++) {
    check(list->commands[i].parent == list);
    if (list->commands[i].children) check_list(list->commands[i].children);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The comma expression installs the handler once per process, during the first input.
  static bool ready = (base::set_throwing_exit_handler(), true);
  (void)ready;
  if (size < 1) return 0;
  data::DataReader in(data + 1, size - 1);
  try {
    switch (data[0] % 4) {
      case 0:
        // Records are read back to back, so one input can hold several; a null record ends the
        // loop early.
        while (!in.at_end()) {
          auto rec = read_interaction(in);
          if (!rec) break;
          check(rec->event_count >= 0 && rec->event_count <= data::kMaxInteractionEvents);
          // Walks the whole slot table rather than stopping at event_count, so a list left in a
          // slot beyond the count is checked too.
          for (int i = 0; i < data::kMaxInteractionEvents; i++) {
            if (rec->responses[i]) check_list(rec->responses[i]);
          }
        }
        break;
      case 1: {
        auto schema = std::make_unique<data::PropertySchema>();
        // Zero means success; the count check and the lookup are skipped for a schema that was
        // refused.
        if (read_property_schema(*schema, in) == 0) {
          check(schema->count >= 0 && schema->count <= data::kMaxProperties);
          schema->find_property("weight");
        }
        break;
      }
      case 2: {
        data::PropertyValues values;
        if (read_property_values(values, in) == 0) values.get_value("weight");
        break;
      }
      default: {
        auto dict = std::make_unique<data::ParserDictionary>();
        read_dictionary(*dict, in);
        // Checked whatever read_dictionary returned, so the count must be in range even after a
        // refusal.
        check(dict->word_count >= 0 && dict->word_count <= data::kMaxDictionaryWords);
        break;
      }
    }
  } catch (const data::DataError&) {
  } catch (const base::EngineExit&) {
  }
  return 0;
}

void qav_fuzz_seeds(SeedSink& sink) {
  auto tagged = [&](uint8_t tag, const data::DataWriter& w) {
    std::vector<uint8_t> out{tag};
    out.insert(out.end(), w.data().begin(), w.data().end());
    sink.add(out);
  };
  data::DataWriter inter;
  testkit::InteractionSpec s;
  auto list = testkit::command_list({21, 3});
  list->commands[0].children = testkit::command_list({5});
  s.event_types = {1, 2, 3};
  // The three event types get no list, a list with a nested child list, and an empty list.
  s.responses = {nullptr, list, testkit::command_list({})};
  testkit::write_interaction(s, inter);
  testkit::write_interaction(testkit::InteractionSpec{}, inter);
  tagged(0, inter);
  data::DataWriter schema;
  testkit::write_property_schema({1, {{"Weight", "How heavy", "5", 1}, {"Name", "", "none", 3}}}, schema);
  tagged(1, schema);
  data::DataWriter values;
  testkit::write_property_values({1, {{"Weight", "12"}}}, values);
  tagged(2, values);
  data::DataWriter dict;
  testkit::write_dictionary({{"look", 1}, {"examine", 1}}, dict);
  tagged(3, dict);
}
