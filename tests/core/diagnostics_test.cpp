// The debug console ring, the logs, the rep-exec-always guard and the hooks.
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "testkit/tempdir.h"
#include "tests/core/frame_fake.h"

namespace coretest {
namespace {

// A file that cannot be opened gives an empty string, so a missing log fails the comparison
// instead of stopping the test.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// True for directories as well as files, since only the success of stat counts.
bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

class Diagnostics : public FrameTest {};

TEST_F(Diagnostics, SevenMessagesLeaveTheLastFiveFromTheThird) {
  for (int i = 1; i <= 7; i++) core::debug_message("message %d", i);
  // Holds one line fewer than the ring has slots, the most the caller makes room for.
  const core::DebugConsoleLine* shown[core::kDebugConsoleSlots - 1];
  int n = core::debug_console_visible(shown);
  ASSERT_EQ(n, 5);
  // The lines come oldest first: shown[0] is "message 3" and shown[4] is "message 7".
  for (int i = 0; i < n; i++) EXPECT_EQ(std::string(shown[i]->text), "message " + std::to_string(i + 3));
}

TEST_F(Diagnostics, ALongMessageIsCutTo99Characters) {
  std::string text(150, 'x');
  core::debug_message("%s", text.c_str());
  EXPECT_EQ(std::string(core::debug_console_lines[0].text), std::string(99, 'x'));
}

TEST_F(Diagnostics, TheLocationNamesTheRunningScriptAndLine) {
  // The last row shows the length limit: "G 2000000000" would take 12 characters and is cut to 11,
  // losing its final zero. With no script running the location is empty, whatever the line.
  struct Case {
    ScriptKind kind;
    int line;
    const char* location;
  } cases[] = {{ScriptKind::kNone, 5, ""}, {ScriptKind::kGlobal, 12, "G 12"}, {ScriptKind::kRoom, 3, "R 3"},
               {ScriptKind::kOther, 7, "? 7"}, {ScriptKind::kGlobal, 2000000000, "G 200000000"}};
  for (const Case& k : cases) {
    env.running = k.kind;
    current_script_line = k.line;
    core::debug_message("x");
    // The head is the slot to be written next, so the newest line is the one before it. Adding the
    // slot count first keeps the result from going negative when the head is 0.
    int slot = (core::debug_console_head + core::kDebugConsoleSlots - 1) % core::kDebugConsoleSlots;
    EXPECT_STREQ(core::debug_console_lines[slot].location, k.location);
  }
  current_script_line = 0;
}

TEST_F(Diagnostics, WarningsOnlyInDebugModeAndOnlyOfTheLastRun) {
  testkit::TempDir dir;
  // The logs are opened by bare name, so the working directory decides where they land.
  testkit::ScopedChdir cd(dir.path());
  core::warnings_log_fresh = 1;
  core::debug_warning("not written %d", 1);
  EXPECT_FALSE(exists(dir.file("warnings.log")));
  *play().debug_mode = 1;
  env.room = 2;
  core::debug_warning("first run %d", 1);
  // Appended rather than starting the file over, so the first warning must have cleared the fresh
  // flag.
  core::debug_warning("first run %d", 2);
  EXPECT_EQ(read_file(dir.file("warnings.log")), "(in room 2): first run 1\n(in room 2): first run 2\n");
  core::warnings_log_fresh = 1;  // a new run
  // Only the message is cut, to 599 characters; the room prefix and the newline are added around
  // it.
  core::debug_warning("%s", std::string(700, 'w').c_str());
  EXPECT_EQ(read_file(dir.file("warnings.log")), "(in room 2): " + std::string(599, 'w') + "\n");
}

TEST_F(Diagnostics, LogLinesAreAppendedAndAMissingDirectoryIsSkipped) {
  testkit::TempDir dir;
  {
    // The inner block ends this change of directory before the second one below is made.
    testkit::ScopedChdir cd(dir.path());
    core::write_log_line("one");
    core::write_log_line("two");
  }
  EXPECT_EQ(read_file(dir.file("mw.log")), "one\ntwo\n");
  // A directory named like the log: nothing written, nothing thrown.
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir(dir.file("sub/mw.log").c_str(), 0755), 0);
  testkit::ScopedChdir cd(dir.file("sub"));
  core::write_log_line("three");
  *play().debug_mode = 1;
  ASSERT_EQ(mkdir(dir.file("sub/warnings.log").c_str(), 0755), 0);
  core::debug_warning("skipped");
}

TEST_F(Diagnostics, GameChangingCommandsAreRefusedInRepExecAlways) {
  // Outside repeatedly_execute_always the guard must simply return.
  core::forbid_in_rep_exec_always();
  env.rep_exec_always = 1;
  EXPECT_EQ(fatal_of([] { core::forbid_in_rep_exec_always(); }),
            "!This command cannot be used within repeatedly_execute_always");
}

TEST_F(Diagnostics, PluginHooksHandleNothing) {
  core::plugin_startup_hook();
  core::plugin_shutdown_hook();
  // Every code listed is answered with 0, meaning not handled.
  for (int code : {0x1, 0x2, 0x200, 0x400, 0x800, 0x1000}) EXPECT_EQ(core::plugin_event_hook(code, 5), 0);
  EXPECT_EQ(core::plugin_debug_line_hook("global", 3), nullptr);
  EXPECT_EQ(core::plugin_channel_finished_hook(2), 0);
}

}  // namespace
}  // namespace coretest
