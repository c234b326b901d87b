#pragma once

#include <sys/types.h>
#include <shared_mutex>
#include <string>
#include <vector>

namespace vorantis {

/// Makes this process a child subreaper: a process that Vorantis's descendants leave behind
/// when their parent ends comes back to Vorantis as its child, however far it went (setsid()
/// included), instead of to the system, so that it can be found and ended. Where the system does
/// not offer it (kernels before 3.4), such a process goes to the system as before.
void AdoptOrphans();

/// Held shared for as long as a child is started and not yet registered (RegisterChildGroup), or
/// unregistered and not yet reaped; held alone by EndOrphans. So EndOrphans never takes a
/// program that a thread is starting or reaping for a process left behind.
std::shared_mutex& ChildrenLock();

/// How a pipe is named in /proc/<pid>/fd: "pipe:[<inode>]", for the pipe that `fd` is an end
/// of; "" when `fd` is no pipe.
std::string PipeName(int fd);

/// Kills and reaps every child of Vorantis that it did not start itself (every one that came
/// back to it, see AdoptOrphans) and that belongs to a program that has ended: a member of the
/// process group `group`, or a holder of one of `pipes` (PipeName), together with the process
/// group it leads; then those that come back to Vorantis as these end, until none is left.
/// Only processes found to belong are touched, each by its own number.
void EndOrphans(pid_t group, const std::vector<std::string>& pipes);

}  // namespace vorantis
