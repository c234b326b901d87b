#pragma once
// A fresh toolkit per test with one open window (number 1, sizable, hidden unless shown).

#include <gtest/gtest.h>

#include <memory>

#include "toolkit/qt_toolkit.h"
#include "toolkit/user_actions.h"

namespace vorantis {

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    tk = QtToolkit::Create(&error);
    ASSERT_TRUE(tk) << error;
    window = tk->OpenWindow(1, {10, 20, 300, 200}, "Test", kFlags, 0);
  }
  void TearDown() override {
    if (tk) {
      while (tk->PollEvent().type != EventType::None) {}
    }
  }

  /// Creates a gadget of `kind` with `text` in the current gadget list.
  int Make(GadgetKind kind, const std::string& text = {}, int number = kAnyNumber, int flags = 0) {
    GadgetRequest r;
    r.kind = kind;
    r.number = number;
    r.text = text;
    r.flags = flags;
    r.maximum = 100;
    return tk->CreateGadget(r);
  }

  static constexpr int kFlags = 0x00CF0000 | window_flags::kHidden;
  std::unique_ptr<QtToolkit> tk;
  int window = 0;
};

}  // namespace vorantis
