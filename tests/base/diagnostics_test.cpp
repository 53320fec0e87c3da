// The debug console ring, the logs and the hooks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/diagnostics.h"
#include "testkit/tempdir.h"

namespace {

// A file that cannot be opened reads as an empty string, so a log that was never written fails the
// comparison instead of throwing.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// What the diagnostics context answers in a test.
base::DiagnosticsContext g_context;
// Returns a copy of g_context at each call, so a test can change g_context after SetUp and the
// next message or warning sees the change.
base::DiagnosticsContext test_context() { return g_context; }

class Diagnostics : public ::testing::Test {
 protected:
  void SetUp() override {
    // g_context is global: without this reset, one test's debug mode, room or location would carry
    // over into the next.
    g_context = base::DiagnosticsContext();
    base::set_diagnostics_context(test_context);
    base::clear_debug_console();
  }
  void TearDown() override { base::set_diagnostics_context(nullptr); }
};

TEST_F(Diagnostics, WithoutAContextThereIsNoDebugModeRoomOrScript) {
  base::set_diagnostics_context(nullptr);
  const base::DiagnosticsContext c = base::diagnostics_context();
  EXPECT_FALSE(c.debug_mode);
  EXPECT_EQ(c.room, -1);
  EXPECT_STREQ(c.script_location, "");
  base::debug_message("x");
  EXPECT_STREQ(base::debug_console_lines[0].location, "");
}

TEST_F(Diagnostics, SevenMessagesLeaveTheLastFiveFromTheThird) {
  for (int i = 1; i <= 7; i++) base::debug_message("message %d", i);
  // The console shows at most one line fewer than it has slots, which sets the size of this array.
  const base::DebugConsoleLine* shown[base::kDebugConsoleSlots - 1];
  int n = base::debug_console_visible(shown);
  ASSERT_EQ(n, 5);
  // Oldest first: shown[0] is message 3 and shown[4] is message 7; messages 1 and 2 have dropped
  // out.
  for (int i = 0; i < n; i++) EXPECT_EQ(std::string(shown[i]->text), "message " + std::to_string(i + 3));
}

TEST_F(Diagnostics, ALongMessageIsCutTo99Characters) {
  std::string text(150, 'x');
  base::debug_message("%s", text.c_str());
  EXPECT_EQ(std::string(base::debug_console_lines[0].text), std::string(99, 'x'));
}

TEST_F(Diagnostics, EachLineKeepsTheScriptLocationOfItsTime) {
  for (const char* where : {"", "G 12", "R 3", "G 200000000"}) {
    std::snprintf(g_context.script_location, sizeof g_context.script_location, "%s", where);
    base::debug_message("x");
    // The head is the slot the next message will take, so the newest line is one behind it. Adding
    // the slot count first keeps the index from going negative when the head has wrapped to 0.
    int slot = (base::debug_console_head + base::kDebugConsoleSlots - 1) % base::kDebugConsoleSlots;
    EXPECT_STREQ(base::debug_console_lines[slot].location, where);
  }
}

TEST_F(Diagnostics, WarningsOnlyInDebugModeAndOnlyOfTheLastRun) {
  testkit::TempDir dir;
  testkit::ScopedChdir cd(dir.path());
  // With the flag at 1, the next warning that is really written starts the file anew and later
  // ones append, so both lines of the first run are kept until the flag is set again.
  base::warnings_log_fresh = 1;
  base::debug_warning("not written %d", 1);
  EXPECT_FALSE(exists(dir.file("warnings.log")));
  g_context.debug_mode = true;
  g_context.room = 2;
  base::debug_warning("first run %d", 1);
  base::debug_warning("first run %d", 2);
  EXPECT_EQ(read_file(dir.file("warnings.log")), "(in room 2): first run 1\n(in room 2): first run 2\n");
  base::warnings_log_fresh = 1;  // a new run
  // Only the message is cut, from 700 characters to 599; the room prefix and the newline come on
  // top of that.
  base::debug_warning("%s", std::string(700, 'w').c_str());
  EXPECT_EQ(read_file(dir.file("warnings.log")), "(in room 2): " + std::string(599, 'w') + "\n");
}

TEST_F(Diagnostics, LogLinesAreAppendedAndAMissingDirectoryIsSkipped) {
  testkit::TempDir dir;
  {
    testkit::ScopedChdir cd(dir.path());
    base::write_log_line("one");
    base::write_log_line("two");
  }
  EXPECT_EQ(read_file(dir.file("mw.log")), "one\ntwo\n");
  // A directory named like the log: nothing written, nothing thrown.
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  // A directory cannot be opened for writing, so this makes the log's open fail whatever the
  // user's permissions.
  ASSERT_EQ(mkdir(dir.file("sub/mw.log").c_str(), 0755), 0);
  testkit::ScopedChdir cd(dir.file("sub"));
  base::write_log_line("three");
  // Outside debug mode the warning would never get as far as the file, and the failing open would
  // go untested.
  g_context.debug_mode = true;
  ASSERT_EQ(mkdir(dir.file("sub/warnings.log").c_str(), 0755), 0);
  base::debug_warning("skipped");
}

TEST_F(Diagnostics, PluginHooksHandleNothing) {
  base::plugin_startup_hook();
  base::plugin_shutdown_hook();
  for (int code : {0x1, 0x2, 0x200, 0x400, 0x800, 0x1000}) EXPECT_EQ(base::plugin_event_hook(code, 5), 0);
  EXPECT_EQ(base::plugin_debug_line_hook("global", 3), nullptr);
  EXPECT_EQ(base::plugin_channel_finished_hook(2), 0);
}

}  // namespace
