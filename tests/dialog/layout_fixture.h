#pragma once
// Opens descriptions on the toolkit stand-in and shortens element construction in tests.

#include <memory>

#include "description.h"
#include "dialog_window.h"
#include "fake_toolkit.h"

namespace vorantis {

using K = ElementKind;

/// A fixed-size gadget: progress bars report exactly their record's size.
inline Element Bar(int number, int w, int h) {
  return Element::Of(K::ProgressBar, number).MinSize(w, h);
}

/// A window without margins around `child`, so the child gets the window's whole inner area.
inline Element Bare(Element child) {
  return Element::Of(K::Window, 1).Key("MARGIN", "0").Add(std::move(child));
}

struct Opened {
  FakeToolkit tk;
  std::unique_ptr<DialogWindow> dialog;

  /// Opens `root` (with `shortcuts`); the stand-in's settings may be changed first by `setup`.
  template <typename Setup>
  explicit Opened(Element root, Setup setup, std::vector<Shortcut> shortcuts = {}) {
    setup(tk);
    dialog = OpenDialog({std::move(root), std::move(shortcuts)}, tk, 0, nullptr);
  }
  explicit Opened(Element root) : Opened(std::move(root), [](FakeToolkit&) {}) {}

  /// Lays the content out in an inner area of w x h.
  void Place(int w, int h) { dialog->Resize({0, 0, w, h}); }
};

}  // namespace vorantis
