#include "core/general_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/fatal.h"
#include "platform/random.h"

namespace {

class QuitGameTest : public ::testing::Test {
 protected:
  void SetUp() override { base::set_throwing_exit_handler(); }
  void TearDown() override {
    core::quit_confirm_dialog = nullptr;
    base::set_exit_handler(nullptr);
  }
  static std::string quit(int ask) {
    try {
      core::QuitGame(ask);
    } catch (const base::EngineExit& e) {
      return e.message;
    }
    return "returned";
  }
};

TEST_F(QuitGameTest, AsksOnlyWhenToldAndANoReturns) {
  int asked = 0;
  bool answer = false;
  core::quit_confirm_dialog = [&] {
    asked++;
    return answer;
  };
  EXPECT_EQ(quit(1), "returned");
  EXPECT_EQ(asked, 1);
  answer = true;
  EXPECT_EQ(quit(1), "|You have exited.");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(quit(0), "|You have exited.");
  EXPECT_EQ(asked, 2);
}

}  // namespace

TEST(RandomCommand, StaysInRangeAndFollowsTheSeed) {
  platform::random_seed(1234);
  std::vector<int> first;
  for (int i = 0; i < 200; i++) {
    int v = core::Random(6);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 6);
    first.push_back(v);
  }
  platform::random_seed(1234);
  for (int i = 0; i < 200; i++) EXPECT_EQ(core::Random(6), first[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(core::Random(0), 0);
  int big = core::Random(2147483647);  // max + 1 does not overflow
  EXPECT_GE(big, 0);
  EXPECT_EQ(core::Random(-1), 0);
  EXPECT_EQ(core::Random(-100), 0);
}
