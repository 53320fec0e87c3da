/*
 * Checks scripted input from its text form to the devices that play it. The first two tests parse
 * lines into events or into an error naming the line, and the last feeds parsed events to a
 * keyboard and a mouse driven by a frame counter the test owns. The test moves the counter on and
 * then asks the devices. The order of its questions matters, since reading a key or counting
 * presses uses up what is returned.
 */
#include "platform/input_timeline.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

TEST(InputTimeline, ParsesEveryEventAndSkipsCommentsAndBlankLines) {
  std::vector<TimelineEvent> e = parse_input_timeline(
      "# a comment\n"
      "\n"
      "3 key 17 113   # Q\n"
      "3 move 10 20\n"
      "7 click 1 300 150\n"
      "9 hold 3\n");
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].frame, 3);
  EXPECT_EQ(e[0].kind, TimelineEvent::kKey);
  EXPECT_EQ(e[0].a, 17);
  // The first number is the key index and the second its character: 113 is 'q' in ASCII.
  EXPECT_EQ(e[0].b, 113);
  EXPECT_EQ(e[1].kind, TimelineEvent::kMove);
  EXPECT_EQ(e[1].b, 20);
  EXPECT_EQ(e[2].kind, TimelineEvent::kClick);
  EXPECT_EQ(e[2].a, 1);
  EXPECT_EQ(e[2].c, 150);
  EXPECT_EQ(e[3].kind, TimelineEvent::kHold);
  EXPECT_EQ(e[3].a, 3);
  EXPECT_TRUE(parse_input_timeline("").empty());
}

TEST(InputTimeline, MalformedLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"x key 1 2", "line 1: bad frame \"x\""},
      {"-1 key 1 2", "line 1: bad frame \"-1\""},
      {"99999999999999999999999 key 1 2", "line 1: bad frame"},
      {"5", "line 1: missing event"},
      {"5 jump", "line 1: unknown event \"jump\""},
      {"5 key 1", "line 1: \"key\" takes 2 numbers"},
      {"5 click 0 1 2 3", "line 1: \"click\" takes 3 numbers"},
      {"5 key 115 0", "line 1: bad key index \"115\""},
      {"5 key 1 256", "line 1: bad character \"256\""},
      {"5 click 2 0 0", "line 1: bad button \"2\""},
      {"5 move 0 65536", "line 1: bad y \"65536\""},
      {"5 hold 8", "line 1: bad button bits \"8\""},
      {"5 move 1x 0", "line 1: bad x \"1x\""},
      {"5 move 1 1\n4 move 2 2", "line 2: frames go down"},
  };
  for (const Case& c : cases) {
    try {
      parse_input_timeline(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const TimelineError& e) {
      // Searching backwards from position 0 can match only at the very start, so a case may give
      // just the opening of the message, as the overlong frame number does.
      EXPECT_EQ(std::string(e.what()).rfind(c.error, 0), 0u) << c.text << " gave " << e.what();
    }
  }
}

TEST(InputTimeline, EventsReachTheDevicesOnlyWhenTheirFrameHasCome) {
  long frame = 0;
  InputTimeline t(parse_input_timeline("2 key 1 97\n"
                                       "2 key 2 98\n"
                                       "4 move 100 50\n"
                                       "6 click 1 30 40\n"
                                       "8 hold 1\n"),
                  [&] { return frame; });
  KeySource* keys = t.keys();
  MouseDevice* mouse = t.mouse();
  // The 9s make sure that the zero found in cx below was written by state() and not left over.
  uint16_t bx = 9, cx = 9, dx = 9;
  EXPECT_FALSE(keys->keypressed());
  mouse->state(&bx, &cx, &dx);
  EXPECT_EQ(cx, 0);
  // No question was asked at frame 2, yet both keys due then are still delivered at 3, while the
  // move at 4 is held back.
  frame = 3;
  ASSERT_TRUE(keys->keypressed());
  // The key index comes back in the high byte and the character in the low one: (1 << 8) | 97 is
  // 353.
  EXPECT_EQ(keys->readkey(), (1 << 8) | 97);
  EXPECT_EQ(keys->readkey(), (2 << 8) | 98);
  EXPECT_FALSE(keys->keypressed());
  EXPECT_EQ(mouse->presses(1), 0);
  frame = 6;
  EXPECT_EQ(mouse->presses(1), 1);  // the move at 4 and the click at 6
  EXPECT_EQ(mouse->presses(1), 0);  // counted once
  mouse->state(&bx, &cx, &dx);
  EXPECT_EQ(cx, 30);
  EXPECT_EQ(dx, 40);
  // A click leaves no button down, while the hold of 1 due at frame 8 keeps bit 0 set afterwards.
  EXPECT_EQ(bx, 0);
  frame = 100;
  mouse->state(&bx, &cx, &dx);
  EXPECT_EQ(bx, 1);
  EXPECT_EQ(t.applied(), 5u);
  // The driver's limits still hold the scripted position.
  mouse->set_hlimits(0, 20);
  mouse->state(&bx, &cx, &dx);
  EXPECT_EQ(cx, 20);
  int buttons = 0;
  EXPECT_NE(mouse->reset(&buttons), 0);
  EXPECT_EQ(buttons, 2);
}
