// For fuzz targets that change the working folder to their scratch folder
// (the engine reads the file by a plain name): before the first run, every
// path on the command line (the corpus folders, -artifact_prefix=,
// -exact_artifact_path=, -dict=) is made absolute, so that the target works
// from any current folder. Include in one source file of the target only.
#pragma once

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz_args {

inline std::string absolute(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof cwd)) return path;
  return std::string(cwd) + "/" + path;
}

inline std::string absolute_argument(const char* arg) {
  if (arg[0] != '-') return absolute(arg);
  for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict="}) {
    const size_t n = std::strlen(flag);
    if (std::strncmp(arg, flag, n) == 0) return flag + absolute(arg + n);
  }
  return arg;
}

}  // namespace fuzz_args

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The new argument list lives as long as the process.
  static std::vector<std::string> args;
  static std::vector<char*> pointers;
  args.assign(1, (*argv)[0]);
  for (int i = 1; i < *argc; i++) args.push_back(fuzz_args::absolute_argument((*argv)[i]));
  for (auto& a : args) pointers.push_back(a.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
  return 0;
}
