// The seed corpus of a fuzz target: each target defines qav_fuzz_seeds(),
// which adds inputs built with testkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class SeedSink {
 public:
  void add(const std::vector<uint8_t>& input) { inputs_.push_back(input); }
  void add(const std::string& input) { inputs_.emplace_back(input.begin(), input.end()); }
  const std::vector<std::vector<uint8_t>>& inputs() const { return inputs_; }

 private:
  std::vector<std::vector<uint8_t>> inputs_;
};

void qav_fuzz_seeds(SeedSink& sink);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
