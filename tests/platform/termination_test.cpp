#include "platform/termination.h"

#include <gtest/gtest.h>

#include <csignal>

#include "platform/process.h"

namespace vorantis {
namespace {

// A signal that comes while a program is being started finds its process group not yet
// registered; the group is killed as soon as it is. Run in a child process of its own, since the
// signal it notes stays noted for the rest of the process.
TEST(TerminationSignalsDeathTest, AGroupRegisteredAfterTheSignalIsKilledAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminationSignals signals;
        ::raise(SIGTERM);
        Process sleeper;
        std::string error;
        if (TerminationSignal() != SIGTERM) ::_exit(2);
        if (!sleeper.Start({.argv = {"sleep", "600"}}, &error)) ::_exit(3);
        // Ends long before the sleep's 600 seconds only when it was killed.
        const bool ended = sleeper.WaitFor(std::chrono::minutes(5));
        const ExitStatus status = sleeper.Status();
        ::_exit(ended && status.kind == ExitStatus::Kind::Signaled && status.number == SIGKILL ? 0
                                                                                               : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A run inside a watch makes its own handling while the watch's lives: the signal that came
// during the run stays noted for the watch, and the handling outlives the run's.
TEST(TerminationSignalsDeathTest, AnInnerHandlingLeavesTheOuterOneAlone) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TerminationSignals watch;
        {
          TerminationSignals run;
          ::raise(SIGINT);
        }
        if (TerminationSignal() != SIGINT) ::_exit(2);
        { TerminationSignals nextRun; }
        if (TerminationSignal() != SIGINT) ::_exit(3);
        struct sigaction current {};
        ::sigaction(SIGTERM, nullptr, &current);
        ::_exit(current.sa_handler == SIG_DFL ? 4 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorantis
