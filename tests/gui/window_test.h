#pragma once
// The fixture of tests that drive the real windows.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "window_test_support.h"

namespace vorantis::test_support {

/// A test on the real toolkit (offscreen) whose modal questions `requesters` answers.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    tk = QtToolkit::Create(&error);
    ASSERT_TRUE(tk) << error;
    requesters.Install(*tk);
  }

  std::unique_ptr<QtToolkit> tk;
  Requesters requesters;
};

}  // namespace vorantis::test_support
