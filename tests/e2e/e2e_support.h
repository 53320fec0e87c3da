// Shared pieces of the end-to-end tests, which run the real engine binary.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace e2e {

// QAV_ENGINE, else the engine beside this build's tests (bin/engine).
inline std::string engine_path() {
  if (const char* e = std::getenv("QAV_ENGINE")) return e;
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "engine";
  self[n] = 0;
  std::string dir(self);
  dir = dir.substr(0, dir.rfind('/'));
  return dir.substr(0, dir.rfind('/')) + "/bin/engine";
}

// The whole content of a file the run left; empty when there is none.
inline std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// This folder of the sources: from the test environment's QAV_SOURCE_DIR,
// else from this file's name (which a compiler cache may make relative).
inline std::string e2e_source_dir() {
  if (const char* s = std::getenv("QAV_SOURCE_DIR")) return std::string(s) + "/tests/e2e";
  std::string here = __FILE__;
  return here.substr(0, here.rfind('/'));
}

// The command prefix that runs a program on a private virtual display.
inline std::string xvfb_prefix() { return "'" + e2e_source_dir() + "/with-xvfb.sh' "; }

// Runs the engine in the game folder `dir` on a private virtual display, with
// `env` ("NAME=value ...") in front, stdin from /dev/null and its output in
// dir/engine.out; the exit code, or -1 when it did not exit.
inline int run_engine_in(const std::string& dir, const std::string& env = "") {
  const std::string cmd = "cd '" + dir + "' && " + (env.empty() ? "" : "env " + env + " ") + "timeout 60 " +
                          xvfb_prefix() + "'" + engine_path() + "' </dev/null >engine.out 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What the shell command `cmd` wrote on its standard output; empty when it
// could not be started.
inline std::string command_output(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The pixel bytes of a w x h 32-bit picture in one colour (0xRRGGBB), as
// the room and sprite writers take them.
inline std::vector<uint8_t> solid_pixels(int w, int h, uint32_t colour) {
  std::vector<uint8_t> px;
  for (int i = 0; i < w * h; i++)
    for (int k = 0; k < 4; k++) px.push_back(static_cast<uint8_t>(k < 3 ? colour >> (8 * k) : 0));
  return px;
}

// The ints a script's FileWriteInt wrote into the file at `path` ('I' and
// four little-endian bytes each), up to the first that is not one.
inline std::vector<int> written_ints(const std::string& path) {
  const std::string b = read_file(path);
  std::vector<int> out;
  for (size_t at = 0; at + 5 <= b.size() && b[at] == 'I'; at += 5) {
    uint32_t v = 0;
    for (size_t k = 0; k < 4; k++) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1 + k])) << (8 * k);
    out.push_back(static_cast<int>(v));
  }
  return out;
}

// The left channel of the 16-bit stereo WAV file the capture sound driver
// wrote; empty when it is no such file.
inline std::vector<int16_t> captured_left_channel(const std::string& wav) {
  std::vector<int16_t> out;
  if (wav.size() < 44 || wav.compare(0, 4, "RIFF") != 0) return out;
  for (size_t i = 44; i + 3 < wav.size(); i += 4) {
    out.push_back(static_cast<int16_t>(static_cast<uint8_t>(wav[i]) | (static_cast<uint8_t>(wav[i + 1]) << 8)));
  }
  return out;
}

}  // namespace e2e
