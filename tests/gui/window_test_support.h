#pragma once
// Helpers for tests that drive the real windows: answering modal questions through the
// toolkit's hook, and acting while the code under test waits for events.

#include <QTimer>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/qt_toolkit.h"
#include "window_descriptions.h"

namespace vorantis::test_support {

/// Records every message box, requester and shell "open", and answers requesters from a
/// queue of scripted answers (none left: cancelled).
struct Requesters {
  struct Reply {
    std::vector<std::string> paths;
    int selectedFilter = -1;  // save requester: the filter the user switched to; -1 keeps it
    std::function<void()> whileOpen;  // what else happens while the question is open
  };
  std::vector<RequesterCall> calls;
  std::deque<Reply> answers;

  void Install(QtToolkit& tk) {
    tk.SetRequesterHook([this](const RequesterCall& call) { return Answer(call); });
  }
  std::vector<std::string> Answer(const RequesterCall& call) {
    calls.push_back(call);
    if (call.kind == RequesterKind::Message || call.kind == RequesterKind::ShellOpen ||
        answers.empty()) {
      return {};
    }
    auto answer = answers.front();
    answers.pop_front();
    if (answer.selectedFilter >= 0 && call.selectedFilter)
      *call.selectedFilter = answer.selectedFilter;
    if (answer.whileOpen) answer.whileOpen();
    return answer.paths;
  }
  std::vector<RequesterCall> Of(RequesterKind kind) const {
    std::vector<RequesterCall> out;
    for (const auto& c : calls)
      if (c.kind == kind) out.push_back(c);
    return out;
  }
};

/// Runs `action` once the event loop next turns, e.g. inside a wait for events.
inline void Later(std::function<void()> action) { QTimer::singleShot(0, std::move(action)); }

/// Runs `step` on every turn of the event loop until it returns true.
inline void EveryTurnUntil(std::function<bool()> step) {
  auto* timer = new QTimer;
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, [timer, step] {
    if (step()) timer->deleteLater(), timer->stop();
  });
  timer->start();
}

/// Runs `atEnd` once a finished run waits for Close (the Abort button reads "Close").
inline void AtTheEndOfTheRun(QtToolkit& tk, std::function<void()> atEnd) {
  EveryTurnUntil([&tk, atEnd] {
    const int button = progress_window::kAbort;
    if (!tk.GadgetExists(button) || tk.GetGadgetText(button) != "Close") return false;
    atEnd();
    return true;
  });
}

}  // namespace vorantis::test_support
