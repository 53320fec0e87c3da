// Screen overlays: ids, drawing order, counters and their end.
#include "gfx/overlays.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/fatal.h"
#include "testkit/allegro_env.h"
#include "testkit/fatal_capture.h"

namespace {

using namespace gfx;

// The overlay list is global, so it is emptied on both sides of each test; counts and ids then
// start afresh.
class OverlaysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::start_allegro_headless();
    // Turns a fatal error into an exception that a test can catch, where the process would
    // otherwise end.
    base::set_throwing_exit_handler();
    remove_overlays_of_type(kAllOverlayTypes);
  }
  void TearDown() override {
    remove_overlays_of_type(kAllOverlayTypes);
    base::set_exit_handler(nullptr);
  }
  static BITMAP* picture() { return create_bitmap_ex(32, 4, 4); }
  // Types in list order, which is the order of drawing.
  static std::vector<int> types() {
    std::vector<int> out;
    for (int i = 0; i < screen_overlay_count; i++) out.push_back(screen_overlay_list[i].type);
    return out;
  }
};

TEST_F(OverlaysTest, ScriptIdsTakeTheLowestFreeOneAndKeepTheirOrder) {
  // The x position serves as a tag here, telling which entry is which after others are removed.
  for (int i = 0; i < 4; i++) create_screen_overlay(i, 0, kOverlayNewScriptId, picture());
  EXPECT_EQ(types(), (std::vector<int>{101, 102, 103, 104}));
  remove_overlays_of_type(103);
  EXPECT_EQ(types(), (std::vector<int>{101, 102, 104}));
  EXPECT_EQ(screen_overlay_list[2].x, 3);  // the later entries move down whole
  create_screen_overlay(9, 9, kOverlayNewScriptId, picture());
  // The freed id 103 is given out again, but the new overlay goes to the end: ids do not decide
  // the order.
  EXPECT_EQ(types(), (std::vector<int>{101, 102, 104, 103}));
  // The renderer sees them in that order.
  const std::vector<RenderOverlay> shown = screen_overlays();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[3].x, 9);
  EXPECT_EQ(shown[3].bitmap, screen_overlay_bitmaps[3]);
}

TEST_F(OverlaysTest, TextAndCompleteScreenOverlaysAreCounted) {
  create_screen_overlay(0, 0, kOverlayText, picture());
  create_screen_overlay(0, 0, kOverlayCompleteScreen, picture());
  create_screen_overlay(0, 0, kOverlayText, picture());
  EXPECT_EQ(text_overlay_count(), 2);
  EXPECT_TRUE(complete_screen_overlay_shown());
  EXPECT_TRUE(screen_overlays()[1].complete_screen);
  // The text overlays stand on both sides of the complete-screen one, so removal has to cope with
  // entries moving down while it goes through the list.
  remove_text_overlays();
  EXPECT_EQ(text_overlay_count(), 0);
  EXPECT_EQ(types(), std::vector<int>{kOverlayCompleteScreen});
  remove_overlays_of_type(kAllOverlayTypes);
  EXPECT_FALSE(complete_screen_overlay_shown());
  EXPECT_EQ(screen_overlay_count, 0);
}

TEST_F(OverlaysTest, AnEleventhOverlayEndsTheGame) {
  for (int i = 0; i < kMaxScreenOverlays; i++) create_screen_overlay(0, 0, kOverlayNewScriptId, picture());
  EXPECT_EQ(testkit::fatal_message_of([] { create_screen_overlay(0, 0, kOverlayText, picture()); }),
            "too many screen overlays created");
  // The refused overlay leaves the count as it was, so the full list stays usable.
  EXPECT_EQ(screen_overlay_count, kMaxScreenOverlays);
}

TEST_F(OverlaysTest, OverlaysAboveACharacterAreNotMovedWithTheView) {
  create_screen_overlay(10, 20, kOverlayText, picture());
  // The special value in x marks an overlay placed above a character, so adding an offset to it
  // would destroy the mark.
  create_screen_overlay(kOverlayFollowsCharacter, 3, kOverlayText, picture());
  move_overlay_by(0, -5, 7);
  move_overlay_by(1, -5, 7);
  move_overlay_by(5, 1, 1);  // no such overlay
  // The ordinary overlay moves by the offset: 10 - 5 and 20 + 7. The marked one keeps both x and
  // y, and index 5, past the end of the list, changes nothing.
  EXPECT_EQ(screen_overlay_list[0].x, 5);
  EXPECT_EQ(screen_overlay_list[0].y, 27);
  EXPECT_EQ(screen_overlay_list[1].x, kOverlayFollowsCharacter);
  EXPECT_EQ(screen_overlay_list[1].y, 3);
}

}  // namespace
