// COM is started once for the whole run.
#include "support.h"

namespace {

class ComEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
  void TearDown() override { CoUninitialize(); }
};

const auto* env = ::testing::AddGlobalTestEnvironment(new ComEnvironment);

}  // namespace
