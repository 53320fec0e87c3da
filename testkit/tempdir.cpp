/*
 * Gives a test its own folder or working directory for a scope, and undoes both in the
 * destructors.
 */
#include "testkit/tempdir.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace testkit {

TempDir::TempDir() {
  std::string tmpl = std::filesystem::temp_directory_path().string() + "/qavtest.XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // The error code keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedChdir::ScopedChdir(const std::string& dir) {
  saved_ = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  std::filesystem::current_path(saved_, ec);
}

}  // namespace testkit
