// Interaction records, custom properties, the parser dictionary and the
// fresh game records.
#include <gtest/gtest.h>

#include <cstring>

#include "base/fatal.h"
#include "data/dictionary.h"
#include "data/game_records.h"
#include "data/interactions.h"
#include "data/properties.h"
#include "data/strings.h"
#include "testkit/game_blocks.h"

using testkit::CommandListSpec;
using testkit::InteractionSpec;

namespace {

// Writes the spec with the testkit writer and reads it back with the loader's reader. The byte
// added behind the record lets left tell how far the reader went: 1 means it stopped exactly at
// the record's end, 0 that it took a byte too many, and more that it stopped early. left keeps its
// old value when the read throws.
std::unique_ptr<data::NewInteraction> read_back(const InteractionSpec& spec, int64_t* left = nullptr) {
  data::DataWriter w;
  testkit::write_interaction(spec, w);
  w.u8(0x99);  // a byte behind the record
  data::DataReader in(w.data().data(), w.size());
  auto rec = read_interaction(in);
  if (left) *left = in.remaining();
  return rec;
}

// Every command's parent is the list that holds it, all the way down.
void expect_parents(const data::NewInteractionCommandList* list) {
  // Follows children recursively, so the commands of a list at any depth are compared with that
  // list and not with the outermost one. An empty list ends the recursion at once.
  for (int i = 0; i < list->command_count; i++) {
    EXPECT_EQ(list->commands[i].parent, list);
    if (list->commands[i].children) expect_parents(list->commands[i].children);
  }
}

}  // namespace

TEST(Interactions, EventWithoutCommandsTakesNoList) {
  InteractionSpec s;
  s.event_types = {4, 7};
  // The first event has no list; the second has commands of types 3 and 21. The 5 is the list's
  // own run counter, which must not end up in the record's per-event counters checked below.
  s.responses = {nullptr, testkit::command_list({3, 21}, 5)};
  int64_t left = 0;
  auto rec = read_back(s, &left);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(rec->event_count, 2);
  EXPECT_EQ(rec->event_types[1], 7);
  EXPECT_EQ(rec->responses[0], nullptr);
  ASSERT_NE(rec->responses[1], nullptr);
  EXPECT_EQ(rec->responses[1]->command_count, 2);
  EXPECT_EQ(rec->responses[1]->times_run, 5);  // the list's own counter comes from the file
  EXPECT_EQ(rec->responses[1]->commands[1].type, 21);
  for (int32_t t : rec->times_run) EXPECT_EQ(t, 0);
  expect_parents(rec->responses[1]);
}

// Depth first means the order top, first_child, inner, second_child. A reader that took
// second_child before inner would put type 5 where type 7 is expected.
TEST(Interactions, ChildListsFollowTheirListDepthFirst) {
  auto inner = testkit::command_list({5});
  auto first_child = testkit::command_list({21, 6});
  first_child->commands[0].children = inner;
  auto second_child = testkit::command_list({7});
  auto top = testkit::command_list({21, 3, 22});
  top->commands[0].children = first_child;
  top->commands[2].children = second_child;
  // The three numbers are kind, value and extra. The negative extra shows that the sign survives
  // the round trip.
  top->commands[1].args[2] = {2, 17, -4};
  InteractionSpec s;
  s.event_types = {1};
  s.responses = {top};
  int64_t left = 0;
  auto rec = read_back(s, &left);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(left, 1);
  const data::NewInteractionCommandList* list = rec->responses[0];
  ASSERT_NE(list->commands[0].get_children(), nullptr);
  EXPECT_EQ(list->commands[0].children->commands[1].type, 6);
  ASSERT_NE(list->commands[0].children->commands[0].children, nullptr);
  EXPECT_EQ(list->commands[0].children->commands[0].children->commands[0].type, 5);
  EXPECT_EQ(list->commands[1].children, nullptr);
  EXPECT_EQ(list->commands[2].children->commands[0].type, 7);
  EXPECT_EQ(list->commands[1].args[2].kind, data::kArgumentVariable);
  EXPECT_EQ(list->commands[1].args[2].value, 17);
  EXPECT_EQ(list->commands[1].args[2].extra, -4);
  expect_parents(list);
}

TEST(Interactions, EmptyListIsEightBytes) {
  data::DataWriter w;
  testkit::write_command_list(CommandListSpec{}, w);
  // An empty list is stored as its fixed part alone, with no bytes for unused command slots. The
  // reader must take exactly these 8 bytes, or whatever follows would be read from the wrong
  // place.
  EXPECT_EQ(w.size(), 8u);
  data::DataReader in(w.data().data(), w.size());
  auto list = read_command_list(in);
  EXPECT_EQ(list->command_count, 0);
  EXPECT_TRUE(in.at_end());
}

TEST(Interactions, OtherVersionsReadNothing) {
  InteractionSpec s;
  s.version = 2;
  int64_t left = 0;
  EXPECT_EQ(read_back(s, &left), nullptr);
  EXPECT_EQ(left, 1);
  data::DataWriter w;
  testkit::write_interaction(s, w);
  data::DataReader in(w.data().data(), w.size());
  // The same input that gives null above gives a record without events here, so a caller of this
  // variant has no null to handle.
  auto rec = read_interaction_or_empty(in);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->event_count, 0);
}

TEST(Interactions, BadCountsAndNesting) {
  // Makes the fatal exit throw EngineExit so that the test can catch it. The handler is global, so
  // the last line of the test puts it back.
  base::set_throwing_exit_handler();
  InteractionSpec s;
  s.event_types.assign(31, 1);
  EXPECT_THROW(read_back(s), base::EngineExit);
  // 30 events fit and 31 do not. Too many events end in a fatal exit, while a negative count or
  // too many commands raise DataError, so callers have two kinds of failure to expect.
  s.event_types.assign(30, 1);
  EXPECT_NE(read_back(s), nullptr);

  InteractionSpec negative;
  negative.stored_event_count = -5;
  EXPECT_THROW(read_back(negative), data::DataError);

  InteractionSpec many;
  many.event_types = {1};
  many.responses = {testkit::command_list(std::vector<int32_t>(41, 1))};
  EXPECT_THROW(read_back(many), data::DataError);
  many.responses = {testkit::command_list(std::vector<int32_t>(40, 1))};
  EXPECT_NE(read_back(many), nullptr);

  // Nesting beyond the limit is refused before the stack is at risk.
  auto deep = [](int levels) {
    // levels counts the child lists below top: deep(2) gives top, a child and a grandchild. The
    // limit therefore applies below the outermost list, and a chain of kMaxInteractionNesting + 1
    // lists in all still loads.
    auto top = testkit::command_list({21});
    auto at = top;
    for (int i = 0; i < levels; i++) {
      at->commands[0].children = testkit::command_list({21});
      at = at->commands[0].children;
    }
    InteractionSpec d;
    d.event_types = {1};
    d.responses = {top};
    return d;
  };
  EXPECT_NE(read_back(deep(data::kMaxInteractionNesting)), nullptr);
  EXPECT_THROW(read_back(deep(data::kMaxInteractionNesting + 1)), data::DataError);
  base::set_exit_handler(nullptr);
}

TEST(Interactions, ResetClearAndCopyTimesRun) {
  InteractionSpec s;
  s.event_types = {1, 2};
  auto list = testkit::command_list({21});
  list->commands[0].children = testkit::command_list({3});
  s.responses = {list, nullptr};
  auto a = read_back(s);
  auto b = read_back(s);
  // Changes the counter in b alone, so a 9 found in a can only come from the copy.
  b->times_run[1] = 9;
  a->copy_times_run(*b);
  EXPECT_EQ(a->times_run[1], 9);
  EXPECT_NE(a->responses[0], b->responses[0]);  // only the counters are copied

  data::NewInteractionCommand& c = a->responses[0]->commands[0];
  c.clear();
  EXPECT_EQ(c.children, nullptr);
  EXPECT_EQ(c.parent, nullptr);
  EXPECT_EQ(c.type, 0);
  a->reset();
  EXPECT_EQ(a->event_count, 0);
  EXPECT_EQ(a->responses[0], nullptr);
}

TEST(Properties, SchemaAndValuesRoundTrip) {
  testkit::PropertySchemaSpec schema;
  // Each entry is name, description, default and type. The 150-character description must come
  // back as 99 characters, and the 300-character value written below as 199.
  schema.properties = {{"weight", "How heavy it is", "5", 1}, {"Colour", std::string(150, 'd'), "red", 3}};
  data::DataWriter w;
  testkit::write_property_schema(schema, w);
  testkit::write_property_values({1, {{"WEIGHT", "12kg"}, {"colour", std::string(300, 'v')}}}, w);
  data::DataReader in(w.data().data(), w.size());
  data::PropertySchema s;
  ASSERT_EQ(read_property_schema(s, in), 0);
  EXPECT_EQ(s.count, 2);
  // Names match without regard to case, and a description is not accepted in place of a name.
  EXPECT_EQ(s.find_property("WEIGHT"), 0);
  EXPECT_EQ(s.find_property("colour"), 1);
  EXPECT_EQ(s.find_property("How heavy it is"), -1);
  EXPECT_EQ(std::strlen(s.descriptions[1]), 99u);
  EXPECT_STREQ(s.defaults[1].get(), "red");
  EXPECT_EQ(s.types[1], data::kPropertyTypeText);
  // A slot past count has type 1 and an empty default instead of null, so its default can be read
  // like that of a used slot.
  EXPECT_EQ(s.types[5], 1);
  EXPECT_STREQ(s.defaults[5].get(), "");
  data::PropertyValues v;
  ASSERT_EQ(read_property_values(v, in), 0);
  // Both blocks share one buffer, so reaching its end shows that the characters cut from the long
  // texts were skipped too.
  EXPECT_TRUE(in.at_end());
  EXPECT_STREQ(v.get_value("weight"), "12kg");
  EXPECT_EQ(std::strlen(v.get_value("Colour")), 199u);
  EXPECT_EQ(v.get_value("size"), nullptr);
  v.free_all();
  EXPECT_EQ(v.count, 0);
  EXPECT_EQ(v.get_value("weight"), nullptr);
}

TEST(Properties, WrongVersionOrCountReadsNothing) {
  // Each pair is wrong in one respect only: versions 2 and 0 come with a count of 0, and counts 21
  // and -1 with version 1.
  struct Case {
    int32_t version;
    int32_t count;
  } cases[] = {{2, 0}, {0, 0}, {1, 21}, {1, -1}};
  for (const Case& c : cases) {
    // Joins both values into one number for the failure output: version 1 with count 21 shows as
    // 121, and with count -1 as 99.
    SCOPED_TRACE(c.version * 100 + c.count);
    data::DataWriter w;
    w.i32(c.version);
    w.i32(c.count);
    data::DataReader in(w.data().data(), w.size());
    data::PropertySchema s;
    EXPECT_EQ(read_property_schema(s, in), -1);
    data::DataReader in2(w.data().data(), w.size());
    data::PropertyValues v;
    EXPECT_EQ(read_property_values(v, in2), -1);
    EXPECT_EQ(v.count, 0);
  }
}

TEST(Dictionary, ReadsScrambledWordsAndGroups) {
  data::DataWriter w;
  // The 40-character word comes back as 29 characters, yet the reader must still end exactly at
  // the end of the data.
  testkit::write_dictionary({{"look", 1}, {"examine", 1}, {std::string(40, 'w'), 7}}, w);
  data::DataReader in(w.data().data(), w.size());
  auto d = std::make_unique<data::ParserDictionary>();
  read_dictionary(*d, in);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(d->word_count, 3);
  EXPECT_STREQ(d->words[1], "examine");
  EXPECT_EQ(d->word_groups[0], d->word_groups[1]);
  EXPECT_EQ(std::string(d->words[2]), std::string(29, 'w'));
  EXPECT_EQ(d->word_groups[2], 7);
}

TEST(Dictionary, CountLimits) {
  auto d = std::make_unique<data::ParserDictionary>();
  data::DataWriter empty;
  empty.i32(0);
  data::DataReader in(empty.data().data(), empty.size());
  read_dictionary(*d, in);
  EXPECT_EQ(d->word_count, 0);
  // A bad word count throws, unlike the property readers, which return -1. A count of 0 is valid
  // and leaves an empty dictionary.
  for (int32_t bad : {-1, data::kMaxDictionaryWords + 1}) {
    data::DataWriter w;
    w.i32(bad);
    data::DataReader r(w.data().data(), w.size());
    EXPECT_THROW(read_dictionary(*d, r), data::DataError) << bad;
  }
}

TEST(GameRecords, FreshDefinition) {
  auto g = std::make_unique<data::GameDefinition>();
  for (const data::MouseCursor& c : g->cursors) {
    EXPECT_EQ(c.picture, 2054);
    EXPECT_EQ(c.view, -1);
    EXPECT_STREQ(c.name, "");
    EXPECT_EQ(c.flags, 0);
  }
  EXPECT_EQ(g->property_schema.count, 0);
  for (const data::PropertyValues& v : g->character_properties) EXPECT_EQ(v.count, 0);
  EXPECT_EQ(g->font_count, 0);
  EXPECT_EQ(g->message(983), nullptr);
  // A fresh definition has null in this slot, so the test allocates the text block itself. reset()
  // must then empty the slot again.
  g->messages[483] = std::make_unique<char[]>(data::kGlobalMessageSize);
  std::strcpy(g->messages[483].get(), "slot 483");
  EXPECT_STREQ(g->message(983), "slot 483");  // slot = number - 500
  EXPECT_EQ(g->message(483), nullptr);        // below 500 is not a slot
  g->reset();
  EXPECT_EQ(g->message(983), nullptr);
}
