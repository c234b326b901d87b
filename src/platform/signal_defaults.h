#pragma once

#include <cstdint>

namespace vorantis {

/// Marks `signal` as one whose disposition Vorantis changes from the one it was started with;
/// call it before the change. A started program gets each marked signal back at its default
/// handling (see Process::Start), and every other one as Vorantis has it, which is as Vorantis
/// was started. The marks are never taken back: a child may still hold a disposition that its
/// parent has since undone.
void NoteSignalChanged(int signal);

/// The marked signals, bit `signal - 1` for each. Safe in a child that shares Vorantis's memory
/// between clone and exec, and in a signal handler.
std::uint64_t ChangedSignals();

/// A write to a pipe whose reader has gone fails with EPIPE instead of ending Vorantis: SIGPIPE
/// is ignored, once for the whole process, unless something else handles it already. Done at
/// start-up and again by every writer that relies on it (it costs nothing after the first time).
void IgnoreBrokenPipes();

}  // namespace vorantis
