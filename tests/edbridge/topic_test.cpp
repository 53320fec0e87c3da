// The dialog topic object against the bytes of the editor's DialogTopic
// record: texts at 0 (150 bytes each), option flags at 4500, entry points at
// 4624, the option count at 4688 and the topic flags at 4692.
#include <cstring>
#include <string>

#include "support.h"

namespace edbridge_test {
namespace {

using edbridge::TopicCore;

// Works on the second of two topics, the one with three options, so that a mix-up of topic indexes
// shows. The helpers go straight to the record's bytes and so check the object's reads and writes
// independently of it.
class Topic : public ::testing::Test {
 protected:
  void SetUp() override {
    l.editor.add_topic(2);
    l.editor.add_topic(3);
    // The link has to exist before l.topic can ask the object for its dialogs.
    ASSERT_EQ(l.link(), S_OK);
    topic = l.topic(1);
  }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(&l.editor.topics[1]); }
  int32_t i32(size_t offset) {
    int32_t v;
    // Copying the bytes avoids an unaligned or wrongly typed access at an arbitrary offset.
    std::memcpy(&v, bytes() + offset, 4);
    return v;
  }
  void set_i32(size_t offset, int32_t v) { std::memcpy(bytes() + offset, &v, 4); }
  int16_t i16(size_t offset) {
    int16_t v;
    std::memcpy(&v, bytes() + offset, 2);
    return v;
  }
  // Options count from 1, so option 3 starts at byte 300. The string ends at the first zero byte.
  std::string text(int option) { return reinterpret_cast<const char*>(bytes() + 150 * (option - 1)); }
  size_t flags_at(int option) { return 4500 + 4 * (option - 1); }

  Linked l;
  // Declared after l, so it is destroyed first and the topic is released while the editor still
  // exists.
  Ref<TopicCore> topic;
};

TEST_F(Topic, OptionCountIsTheRecordsCountClampedToItsSlots) {
  // The record has 30 text slots, 30 * 150 = 4500 bytes, which is where the flags begin. Larger
  // counts read as 30 and negative ones as 0.
  struct Case {
    int32_t stored, seen;
  } cases[] = {{3, 3}, {0, 0}, {30, 30}, {31, 30}, {0x7FFFFFFF, 30}, {-4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    set_i32(4688, c.stored);
    LONG n = -1;
    ASSERT_EQ(topic->get_OptionCount(&n), S_OK);
    EXPECT_EQ(n, c.seen);
  }
}

TEST_F(Topic, OptionTextReadsAndWritesTheSlot) {
  Bstr s;
  ASSERT_EQ(topic->get_OptionText(2, s.out()), S_OK);
  EXPECT_EQ(s.latin(), "Option 2");
  ASSERT_EQ(topic->put_OptionText(3, Bstr(u"Na\u00efve?").get()), S_OK);
  EXPECT_EQ(text(3), "Na\xefve?");
  EXPECT_EQ(text(2), "Option 2");
  // One write gives one notification; the read before it gives none.
  EXPECT_EQ(l.editor.notifications, std::vector<int>{5});

  std::string long_text(200, 'L');
  ASSERT_EQ(topic->put_OptionText(1, Bstr(long_text).get()), S_OK);
  // 149 characters and the terminator fill the slot exactly; one more byte would land in option 2.
  EXPECT_EQ(text(1), std::string(149, 'L'));
  EXPECT_EQ(bytes()[149], 0);
  ASSERT_EQ(topic->get_OptionText(1, s.out()), S_OK);
  EXPECT_EQ(s.latin(), std::string(149, 'L'));

  ASSERT_EQ(topic->put_OptionText(1, nullptr), S_OK);
  EXPECT_EQ(text(1), "");
}

TEST_F(Topic, UnterminatedOptionTextReadsItsFullSlotOnly) {
  std::memset(bytes() + 150, 'U', 150);  // option 2, no terminator
  Bstr s;
  ASSERT_EQ(topic->get_OptionText(2, s.out()), S_OK);
  // Without a terminator the slot size ends the read, so nothing of option 3, which starts at byte
  // 300, is taken in.
  EXPECT_EQ(s.latin(), std::string(150, 'U'));
}

TEST_F(Topic, OptionIndexesOutsideOneToCountAreInvalid) {
  // The topic has three options, so 4 and 30 are refused although the record has slots for them.
  for (LONG option : {0, -1, 4, 30, 31}) {
    SCOPED_TRACE(option);
    Bstr s;
    // 7 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE (0), so finding it again proves that the
    // getters wrote nothing.
    VARIANT_BOOL b = 7;
    EXPECT_EQ(topic->get_OptionText(option, s.out()), E_INVALIDARG);
    EXPECT_EQ(topic->put_OptionText(option, nullptr), E_INVALIDARG);
    EXPECT_EQ(topic->get_OptionShowAtStart(option, &b), E_INVALIDARG);
    EXPECT_EQ(topic->put_OptionShowAtStart(option, VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(topic->get_OptionSay(option, &b), E_INVALIDARG);
    EXPECT_EQ(topic->put_OptionSay(option, VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(b, 7);
  }
  EXPECT_TRUE(l.editor.notifications.empty());
}

TEST_F(Topic, TextParserIsBitZeroOfTheTopicFlags) {
  // A foreign bit that must survive both writes: 0x100 becomes 0x101 and then 0x100 again.
  set_i32(4692, 0x100);
  VARIANT_BOOL b = 0;
  ASSERT_EQ(topic->get_TextParser(&b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  ASSERT_EQ(topic->put_TextParser(VARIANT_TRUE), S_OK);
  EXPECT_EQ(i32(4692), 0x101);
  ASSERT_EQ(topic->get_TextParser(&b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // Only VARIANT_TRUE sets the bit: 1 clears it.
  ASSERT_EQ(topic->put_TextParser(1), S_OK);
  EXPECT_EQ(i32(4692), 0x100);
  // Setting and clearing each notify once, and the reads do not.
  EXPECT_EQ(l.editor.notifications, (std::vector<int>{5, 5}));
}

TEST_F(Topic, ShowAtStartIsBitZeroOfTheOptionFlags) {
  // Bits one and two are set and bit zero is clear, so a getter that tested the whole word would
  // wrongly answer true.
  set_i32(flags_at(2), 0x6);
  VARIANT_BOOL b = 0;
  ASSERT_EQ(topic->get_OptionShowAtStart(2, &b), S_OK);
  EXPECT_EQ(b, VARIANT_FALSE);
  ASSERT_EQ(topic->put_OptionShowAtStart(2, VARIANT_TRUE), S_OK);
  EXPECT_EQ(i32(flags_at(2)), 0x7);
  ASSERT_EQ(topic->get_OptionShowAtStart(2, &b), S_OK);
  EXPECT_EQ(b, VARIANT_TRUE);
  // As with the text parser, 1 is not VARIANT_TRUE and clears the bit, taking 0x7 back to 0x6.
  ASSERT_EQ(topic->put_OptionShowAtStart(2, 1), S_OK);
  EXPECT_EQ(i32(flags_at(2)), 0x6);
  // The neighbours keep the flags that they had from the fixture.
  EXPECT_EQ(i32(flags_at(1)), 1);
  EXPECT_EQ(i32(flags_at(3)), 1);
}

TEST_F(Topic, SayIsTheInverseOfBitTwo) {
  // A set bit two means the option is not said. From 0x5, VARIANT_FALSE keeps the bit and leaves
  // 0x5, while VARIANT_TRUE clears it and leaves 0x1. Unlike the two properties above, 1 and
  // 0x4000 count as true here as well.
  struct Case {
    VARIANT_BOOL put;
    int32_t flags;
    VARIANT_BOOL got;
  } cases[] = {{VARIANT_FALSE, 0x5, VARIANT_FALSE}, {VARIANT_TRUE, 0x1, VARIANT_TRUE}, {1, 0x1, VARIANT_TRUE},
               {static_cast<VARIANT_BOOL>(0x4000), 0x1, VARIANT_TRUE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.put);
    set_i32(flags_at(3), 0x5);
    ASSERT_EQ(topic->put_OptionSay(3, c.put), S_OK);
    EXPECT_EQ(i32(flags_at(3)), c.flags);
    // 3 is no expected answer, so the getter must really write one.
    VARIANT_BOOL b = 3;
    ASSERT_EQ(topic->get_OptionSay(3, &b), S_OK);
    EXPECT_EQ(b, c.got);
  }
}

TEST_F(Topic, ScriptGoesThroughTheEditorWithoutNotifying) {
  Bstr s;
  ASSERT_EQ(topic->get_Script(s.out()), S_OK);
  EXPECT_EQ(s.latin(), "// topic 1");
  ASSERT_EQ(topic->put_Script(Bstr(std::string("@1\nreturn\n")).get()), S_OK);
  EXPECT_EQ(l.editor.scripts[1], "@1\nreturn\n");
  EXPECT_EQ(l.editor.scripts[0], "// topic 0");
  EXPECT_TRUE(l.editor.notifications.empty());
  l.editor.null_texts = true;
  ASSERT_EQ(topic->get_Script(s.out()), S_OK);
  // With null_texts set, reading the script still succeeds and gives an empty string.
  EXPECT_EQ(SysStringLen(s.get()), 0u);
}

TEST_F(Topic, NewOptionCopiesThePreviousFlags) {
  // Shrinking the count frees slot 3, which the next lines fill with stale data that NewOption has
  // to replace.
  set_i32(4688, 2);
  set_i32(flags_at(2), 0x5);
  set_i32(flags_at(3), 0x77);
  // Entry points are two bytes each, so the one for slot 3 is 2 * 2 = 4 bytes into their array.
  std::memset(bytes() + 4624 + 4, 0x11, 2);  // a stale entry point in slot 3
  LONG pos = -1;
  ASSERT_EQ(topic->NewOption(Bstr(std::string("Goodbye")).get(), &pos), S_OK);
  // The position returned counts from 0, while the option properties count from 1: position 2 is
  // option 3.
  EXPECT_EQ(pos, 2);
  EXPECT_EQ(i32(4688), 3);
  EXPECT_EQ(i32(flags_at(3)), 0x5);
  EXPECT_EQ(i16(4624 + 4), 0);
  Bstr s;
  ASSERT_EQ(topic->get_OptionText(3, s.out()), S_OK);
  EXPECT_EQ(s.latin(), "Goodbye");
  EXPECT_EQ(l.editor.notifications, std::vector<int>{5});
}

TEST_F(Topic, NewOptionOnAnEmptyTopicHasNoFlags) {
  // With no previous option to copy from, the new flags must be 0, not this leftover.
  set_i32(4688, 0);
  set_i32(flags_at(1), 0x7);
  LONG pos = -1;
  ASSERT_EQ(topic->NewOption(Bstr(std::string(160, 'n')).get(), &pos), S_OK);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(i32(flags_at(1)), 0);
  EXPECT_EQ(text(1), std::string(149, 'n'));
}

TEST_F(Topic, NewOptionOnAFullTopicIsOutOfMemory) {
  for (int32_t stored : {30, 31, 1000}) {
    SCOPED_TRACE(stored);
    set_i32(4688, stored);
    LONG pos = -1;
    EXPECT_EQ(topic->NewOption(nullptr, &pos), E_OUTOFMEMORY);
    EXPECT_EQ(pos, 0);
    // A count beyond 30 is refused and stays as stored; it is not clamped in the record.
    EXPECT_EQ(i32(4688), stored);
  }
  EXPECT_TRUE(l.editor.notifications.empty());
}

TEST_F(Topic, NullRecordFromTheEditorFails) {
  // Set after the fixture fetched the topic, so the failures show that the topic asks the editor
  // for its record on each call and does not keep the pointer.
  l.editor.null_records = true;
  LONG n = 4;
  VARIANT_BOOL b = 2;
  EXPECT_EQ(topic->get_OptionCount(&n), E_FAIL);
  EXPECT_EQ(topic->put_TextParser(VARIANT_TRUE), E_FAIL);
  EXPECT_EQ(topic->get_OptionSay(1, &b), E_FAIL);
  EXPECT_EQ(topic->NewOption(nullptr, &n), E_FAIL);
  // Here the position is left alone, whereas a full topic sets it to 0.
  EXPECT_EQ(n, 4);
  EXPECT_EQ(b, 2);
}

TEST(TopicUnlinked, EveryCallIsUnexpected) {
  // Built directly and never given a successful _init, so it has no editor behind it.
  Ref<TopicCore> topic(new Plain<TopicCore>());
  LONG n = 0;
  Bstr s;
  VARIANT_BOOL b = 0;
  EXPECT_EQ(topic->get_OptionCount(&n), E_UNEXPECTED);
  EXPECT_EQ(topic->get_Script(s.out()), E_UNEXPECTED);
  EXPECT_EQ(topic->put_Script(nullptr), E_UNEXPECTED);
  EXPECT_EQ(topic->get_TextParser(&b), E_UNEXPECTED);
  EXPECT_EQ(topic->get_OptionText(1, s.out()), E_UNEXPECTED);
  EXPECT_EQ(topic->NewOption(nullptr, &n), E_UNEXPECTED);
  EXPECT_EQ(topic->_init(1, 0x6543210), E_INVALIDARG);
}

}  // namespace
}  // namespace edbridge_test
