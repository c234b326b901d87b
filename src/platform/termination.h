#pragma once

#include <signal.h>
#include <sys/types.h>

namespace vorantis {

/// While alive, SIGINT, SIGTERM and SIGHUP do not end Vorantis on the spot: the first one kills
/// every registered child process group and is remembered (TerminationSignal()), so that the
/// run can unwind through its ordinary cancel path, delete its temporary files and exit with
/// 128 + the signal number. A further one ends the process at once, the usual way, for a run
/// that cannot unwind (a window waiting for the user). A signal that was ignored when the object
/// was made stays ignored (as under nohup). The earlier handling returns when it goes. One made
/// while another lives changes nothing, neither when it is made nor when it goes: a run inside a
/// watch that outlasts it leaves the signal it received to the watch.
class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

 private:
  bool outermost_ = true;
};

/// The first termination signal received since the last TerminationSignals was made, or 0.
int TerminationSignal();

/// How many child process groups can be registered at once.
inline constexpr int kMaxChildGroups = 1024;

/// Keeps the process group of a started child (led by it, so numbered by its process id) where
/// a termination signal finds it; after a termination signal the group is killed at once. The
/// leader must stay unreaped until ForgetChildGroup: only then can the number never stand for a
/// stranger's group. False when every place is taken: a signal would not find the group, so the
/// caller must not let its child run.
bool RegisterChildGroup(pid_t group);
void ForgetChildGroup(pid_t group);
/// True while `group` is registered.
bool IsChildGroup(pid_t group);

}  // namespace vorantis
