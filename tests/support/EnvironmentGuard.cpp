// Every test of a test program starts from the environment the program started
// with: whatever a test sets or removes (TEMP, the machine's folder, elevation) is
// put back when it ends, so a program runs its tests in any order or one at a time
// with the same results, as CTest runs them each in a process of its own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class TEnvironmentGuard : public testing::EmptyTestEventListener {
 public:
  void OnTestStart(const testing::TestInfo&) override {
    saved_.clear();
    for (char** entry = environ; *entry != nullptr; ++entry)
      saved_.emplace_back(*entry);
  }
  void OnTestEnd(const testing::TestInfo&) override {
    ::clearenv();
    for (const std::string& entry : saved_) {
      const std::size_t equals = entry.find('=');
      if (equals == std::string::npos || equals == 0) continue;
      ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
  }

 private:
  std::vector<std::string> saved_;
};

// Registered before main runs the tests; GoogleTest owns the listener from here on.
const bool kRegistered = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new TEnvironmentGuard);
  return true;
}();

}  // namespace
