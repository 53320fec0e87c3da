// Benchmarks that need the library's timer or keyboard run on an X display:
// without one, the benchmark runs itself again under xvfb-run.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace bench {

// -1 when there is a display (go on); else the exit code of this program run
// again, with the same arguments, on a private virtual display.
inline int rerun_on_virtual_display(int argc, char** argv) {
  if (std::getenv("DISPLAY")) return -1;
  std::string cmd = "xvfb-run -a";
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = 0;
  cmd += " '" + std::string(self) + "'";
  for (int i = 1; i < argc; i++) cmd += " '" + std::string(argv[i]) + "'";
  const int rc = std::system(cmd.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 1;
}

}  // namespace bench
