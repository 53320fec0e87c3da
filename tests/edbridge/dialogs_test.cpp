// The dialog topic collection: the topic cache, indexes, compiling, deleting
// and new topics, and the one message box.
#include <string>
#include <vector>

#include "edbridge/core/message_box.h"
#include "support.h"

namespace edbridge_test {
namespace {

using edbridge::DialogsCore;
using edbridge::TopicCore;

// Drives the dialog collection against a fake editor with three topics and checks results, out
// arguments and the number of live topic objects. Message boxes go to a hook that appends
// "title|text" to this shared list, which the fixture empties before each test. Tests change the
// fake editor or the object maker's budget between calls, to see how the topic cache follows the
// editor.
std::vector<std::string> boxes;
void record_box(const char* text, const char* title) { boxes.push_back(std::string(title) + "|" + text); }

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    boxes.clear();
    old_hook_ = edbridge::set_message_box_hook(record_box);
    // The topics must exist before linking only by habit of these tests; later ones are picked up
    // too, as the count test shows.
    for (int i = 0; i < 3; i++) l.editor.add_topic(2);
    ASSERT_EQ(l.link(), S_OK);
    dialogs = l.dialogs();
  }
  // The hook is global to the process, so the previous one is put back for the tests that follow.
  void TearDown() override { edbridge::set_message_box_hook(old_hook_); }

  Linked l;
  Ref<DialogsCore> dialogs;
  edbridge::MessageBoxHook old_hook_ = nullptr;
};

TEST_F(Dialogs, TopicCountMakesOneObjectPerTopicAndOnlyGrows) {
  LONG n = 0;
  ASSERT_EQ(dialogs->get_TopicCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(Plain<TopicCore>::alive(), 3);
  l.editor.add_topic(0);
  ASSERT_EQ(dialogs->get_TopicCount(&n), S_OK);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(Plain<TopicCore>::alive(), 4);
  // Shrinking the editor to one topic lowers the reported count, but the four cached objects stay
  // alive.
  l.editor.topics.resize(1);
  ASSERT_EQ(dialogs->get_TopicCount(&n), S_OK);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(Plain<TopicCore>::alive(), 4);
}

TEST_F(Dialogs, TopicReturnsTheCachedObjectForValidIndexesOnly) {
  TopicCore* a = nullptr;
  TopicCore* b = nullptr;
  ASSERT_EQ(dialogs->get_Topic(1, &a), S_OK);
  ASSERT_EQ(dialogs->get_Topic(1, &b), S_OK);
  EXPECT_EQ(a, b);
  // Each successful get_Topic hands the caller a reference of its own, so the same object is
  // released twice.
  a->release();
  b->release();
  for (LONG index : {-1, 3, 1000}) {
    SCOPED_TRACE(index);
    // Starts out non-null, so the null check below proves that a failing call clears the out
    // argument.
    TopicCore* t = a;
    EXPECT_EQ(dialogs->get_Topic(index, &t), E_INVALIDARG);
    EXPECT_EQ(t, nullptr);
  }
}

TEST_F(Dialogs, CreationFailureShowsTheMessageAndFails) {
  // Two objects can be made for three topics, so the third creation fails and takes the whole call
  // with it.
  l.maker.topics_left = 2;
  LONG n = 0;
  EXPECT_EQ(dialogs->get_TopicCount(&n), E_FAIL);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "QAV COM Error|QAV COM Support DLL: Unable to create class");
  TopicCore* t = nullptr;
  // Even index 0 fails while the cache cannot be completed.
  EXPECT_EQ(dialogs->get_Topic(0, &t), E_FAIL);
  EXPECT_EQ(t, nullptr);
  l.maker.topics_left = 10;
  ASSERT_EQ(dialogs->get_TopicCount(&n), S_OK);
  EXPECT_EQ(n, 3);
  // Three objects after the retry, not five: the failed attempt leaves no extras behind.
  EXPECT_EQ(Plain<TopicCore>::alive(), 3);
}

TEST_F(Dialogs, CompileAllReportsSuccessAndTheFirstError) {
  // Odd starting values show that a successful compile writes 0, 0 and VARIANT_TRUE itself instead
  // of leaving the arguments alone.
  LONG topic = 9, line = 9;
  VARIANT_BOOL ok = 5;
  Bstr message;
  ASSERT_EQ(dialogs->CompileAll(&topic, &line, message.out(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_TRUE);
  EXPECT_EQ(topic, 0);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(message.latin(), "No error");

  char text[] = "unknown command 'foo'";
  // A nonzero result from the editor turns into VARIANT_FALSE in ok, while the call itself still
  // returns S_OK.
  l.editor.compile_result = 1;
  l.editor.compile_topic = 2;
  l.editor.compile_line = 17;
  l.editor.compile_message = text;
  ASSERT_EQ(dialogs->CompileAll(&topic, &line, message.out(), &ok), S_OK);
  EXPECT_EQ(ok, VARIANT_FALSE);
  EXPECT_EQ(topic, 2);
  EXPECT_EQ(line, 17);
  EXPECT_EQ(message.latin(), text);

  // Out arguments are optional; a null message from the editor is empty.
  l.editor.compile_message = nullptr;
  ASSERT_EQ(dialogs->CompileAll(nullptr, nullptr, message.out(), nullptr), S_OK);
  ASSERT_NE(message.get(), nullptr);
  EXPECT_EQ(SysStringLen(message.get()), 0u);
  EXPECT_EQ(dialogs->CompileAll(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(Dialogs, TopicsLeftOverAfterDeleteAllAreInvalid) {
  // Held across DeleteAll, so the object outlives the topic at index 2 that it stands for.
  Ref<TopicCore> topic = l.topic(2);
  ASSERT_EQ(dialogs->DeleteAll(), S_OK);
  EXPECT_EQ(l.editor.deletes, 1);
  LONG n = 5;
  EXPECT_EQ(topic->get_OptionCount(&n), E_INVALIDARG);
  // The failed call leaves the caller's value untouched.
  EXPECT_EQ(n, 5);
  ASSERT_EQ(dialogs->get_TopicCount(&n), S_OK);
  EXPECT_EQ(n, 0);
  // The cached object is good again once its topic is back.
  for (int i = 0; i < 3; i++) l.editor.add_topic(4);
  ASSERT_EQ(topic->get_OptionCount(&n), S_OK);
  EXPECT_EQ(n, 4);
}

TEST_F(Dialogs, NewTopicReturnsTheNewTopicsObject) {
  TopicCore* t = nullptr;
  ASSERT_EQ(dialogs->NewTopic(&t), S_OK);
  ASSERT_NE(t, nullptr);
  Ref<TopicCore> topic(t);
  // The fixture made topics 0 to 2, so the new one has index 3 and must already be in the cache.
  Ref<TopicCore> same = l.topic(3);
  EXPECT_EQ(topic.get(), same.get());
  LONG n = 9;
  ASSERT_EQ(topic->get_OptionCount(&n), S_OK);
  EXPECT_EQ(n, 0);

  l.editor.refuse_new_topic = true;
  // A borrowed pointer, set only to show that a refused topic gives S_OK with a null result; it
  // carries no reference to release.
  t = same.get();
  EXPECT_EQ(dialogs->NewTopic(&t), S_OK);
  EXPECT_EQ(t, nullptr);
}

TEST(DialogsUnlinked, EveryCallIsUnexpected) {
  PlainMaker maker;
  Ref<DialogsCore> d(new Plain<DialogsCore>(maker));
  LONG n = 3;
  TopicCore* t = nullptr;
  EXPECT_EQ(d->get_TopicCount(&n), E_UNEXPECTED);
  EXPECT_EQ(d->get_Topic(0, &t), E_UNEXPECTED);
  EXPECT_EQ(d->CompileAll(nullptr, nullptr, nullptr, nullptr), E_UNEXPECTED);
  EXPECT_EQ(d->DeleteAll(), E_UNEXPECTED);
  EXPECT_EQ(d->NewTopic(&t), E_UNEXPECTED);
  EXPECT_EQ(d->_init(0x5ABCDEF), E_INVALIDARG);
  // Still the starting value, so none of the failed calls wrote a count.
  EXPECT_EQ(n, 3);
}

}  // namespace
}  // namespace edbridge_test
