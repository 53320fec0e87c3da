#include "core/general_commands.h"

#include <gtest/gtest.h>

#include "core/fatal.h"

namespace {

class QuitGameTest : public ::testing::Test {
 protected:
  void SetUp() override { set_throwing_exit_handler(); }
  void TearDown() override {
    core::quit_confirm_dialog = nullptr;
    set_exit_handler(nullptr);
  }
  static std::string quit(int ask) {
    try {
      core::QuitGame(ask);
    } catch (const EngineExit& e) {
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
