/*
 * Checks how a fatal message leaves the engine: as an exception through the throwing handler, as
 * the report text built from the message and the script location, and with the progress code that
 * scoped guards set and put back.
 */
#include "base/fatal.h"

#include <gtest/gtest.h>

TEST(Fatal, TheTestHandlerThrowsTheMessage) {
  base::set_throwing_exit_handler();
  try {
    base::shutdown_with_message("!Script went wrong");
    FAIL();
  } catch (const base::EngineExit& e) {
    // The message arrives whole, its leading "!" included; only shutdown_report strips the marker.
    EXPECT_EQ(e.message, "!Script went wrong");
  }
  EXPECT_THROW(base::shutdown_with_messagef("Error in game file: %d", 7), base::EngineExit);
}

TEST(Fatal, ReportKinds) {
  // The message's first characters choose the report: "|" gives none, "!|" an abort notice, "!" a
  // script error, and anything else an internal error.
  EXPECT_EQ(base::shutdown_report("|bye!", "ignored"), "");
  EXPECT_EQ(base::shutdown_report("!|", "in room 3 line 7\n"), "Abort key pressed.\n\nin room 3 line 7\n\n");
  EXPECT_EQ(base::shutdown_report("!Bad call", "(line 12)\n"),
            "An error has occured. Please contact the game author for support, as this\n"
            "is likely to be a scripting error and not a bug in QAV.\n(TVX version 2.61.747)\n\n"
            "(line 12)\nError: Bad call\n");
  EXPECT_EQ(base::shutdown_report("Out of memory", ""),
            "An internal error has occured. Please note down the following information.\n"
            "If the problem persists, contact Brannoch.\n(TVX version 2.61.747)\n\nError: Out of memory\n");
}

TEST(Fatal, ProgressGuardPutsTheCodeBack) {
  base::program_pointer = 5;
  {
    // Each guard puts back the value it found, so nested ones unwind in turn: 5, -18, 9900, then
    // -18 and 5 again.
    base::ProgressGuard g(-18);
    EXPECT_EQ(base::program_pointer, -18);
    {
      base::ProgressGuard inner(9900);
      EXPECT_EQ(base::program_pointer, 9900);
    }
    EXPECT_EQ(base::program_pointer, -18);
  }
  EXPECT_EQ(base::program_pointer, 5);
}
