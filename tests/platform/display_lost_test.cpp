// A process whose X server goes away reports once and ends with its code,
// never hanging in its exit handlers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/display_lost.h"
#include "testkit/tempdir.h"

// Last: Xlib's macros (None, Bool) would break the test framework's headers.
#include <X11/Xlib.h>

namespace {

std::string g_report_path;
void report() {
  if (FILE* f = std::fopen(g_report_path.c_str(), "a")) {
    std::fputs("display lost\n", f);
    std::fclose(f);
  }
}
// What the exit handlers would do if they ran: wait for ever.
void hang_at_exit() {
  for (;;) pause();
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

TEST(DisplayLost, TheProcessReportsAndEndsWhenTheServerGoesAway) {
  testkit::TempDir dir;
  g_report_path = dir.file("report.txt");
  // A private server on a free display number.
  int number = 0;
  for (number = 180 + static_cast<int>(getpid() % 500); number < 1200; number++)
    if (!exists("/tmp/.X11-unix/X" + std::to_string(number)) && !exists("/tmp/.X" + std::to_string(number) + "-lock"))
      break;
  const std::string name = ":" + std::to_string(number);
  pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    freopen("/dev/null", "w", stderr);
    execlp("Xvfb", "Xvfb", name.c_str(), "-nolisten", "tcp", "-screen", "0", "320x200x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  Display* probe = nullptr;
  for (int i = 0; i < 200 && !probe; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    probe = XOpenDisplay(name.c_str());
  }
  ASSERT_NE(probe, nullptr) << "no Xvfb on " << name;
  XCloseDisplay(probe);

  pid_t client = fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    alarm(20);  // a hang ends as SIGALRM, never as the test's timeout
    std::atexit(hang_at_exit);
    Display* d = XOpenDisplay(name.c_str());
    if (!d) _exit(3);
    platform::on_display_lost(report, 91);
    for (;;) {
      XNoOp(d);
      XSync(d, False);
      usleep(10000);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(server, SIGTERM);
  int status = 0;
  waitpid(server, &status, 0);
  ASSERT_EQ(waitpid(client, &status, 0), client);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 91);
  std::ifstream in(g_report_path);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "display lost\n");
}

}  // namespace
