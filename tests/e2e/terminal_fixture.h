// Where the terminal's end-to-end tests start from: zan itself (the test is skipped where it is not
// built) and a scratch directory of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tests/e2e/window_support.h"
#include "tests/support/scratch_files.h"

namespace zan::testing {

class TerminalFixture : public ::testing::Test {
 protected:
  /// A test whose scratch directory's name begins with `stem`.
  explicit TerminalFixture(std::string_view stem) : scratch_(stem) {}

  void SetUp() override {
    zan_ = window::windowProgram();
    if (zan_.empty()) GTEST_SKIP() << "zan is not built";
    directory_ = scratch_.path();
    ASSERT_FALSE(directory_.empty()) << "no scratch directory";
  }

  std::string zan_;
  ScratchDirectory scratch_;
  std::string directory_;
};

}  // namespace zan::testing
