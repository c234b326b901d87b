#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vorantis::test_support {

/// The variables that decide whether a console run is coloured. No run sees them unless its test
/// sets them, through the shell or not, so that the outputs compared with expected files do not
/// depend on the environment the tests were started from (a CI log that forces colours, a dumb
/// terminal).
inline const bool kColourEnvironmentCleared = [] {
  for (const char* name : {"NO_COLOR", "FORCE_COLOR", "CLICOLOR_FORCE", "TERM"}) unsetenv(name);
  return true;
}();

/// How one run of the vorantis binary ended.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

/// Environment changes for a child: a name with a value sets it, with nullptr removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, const char*>>;

inline std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(fd);
  return text;
}

/// How the child's standard input and output are set up: standard output read through a pipe
/// or a pseudo-terminal (raw, so that every byte arrives as written), or both closed.
enum class StandardStreams { Captured, Terminal, Closed };

/// A pipe or, for StandardStreams::Terminal, a raw pseudo-terminal: the reading end in
/// ends[0], the writing end in ends[1]. False when it cannot be made.
inline bool MakeOutputChannel(StandardStreams streams, int ends[2]) {
  if (streams != StandardStreams::Terminal) return pipe(ends) == 0;
  if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) return false;
  termios mode{};
  tcgetattr(ends[1], &mode);
  cfmakeraw(&mode);
  return tcsetattr(ends[1], TCSANOW, &mode) == 0;
}

/// A vorantis process that has been started and not yet waited for.
struct Started {
  pid_t pid = -1;
  int out = -1;          // its standard output, or -1 when closed
  int errFile = -1;      // the file its standard error goes to
  std::string outSoFar;  // what WaitForOutput has read of `out` already
};

/// Starts vorantis without a shell in `directory` with `changes` made to its environment, which
/// keeps its record of failed tests in E2E_CACHE_DIR unless `changes` say otherwise: never in
/// the home of whoever runs the tests.
/// Standard error goes to a file so that neither stream can fill up while the other is read.
/// With StandardStreams::Closed vorantis starts with descriptors 0 and 1 closed.
inline Started StartVorantis(const std::vector<std::string>& arguments,
                             const std::string& directory, const EnvironmentChanges& changes = {},
                             StandardStreams streams = StandardStreams::Captured) {
  int out[2];
  char errName[] = "/tmp/vorantis-e2e-stderr-XXXXXX";
  const int errFile = mkstemp(errName);
  if (errFile < 0 || !MakeOutputChannel(streams, out)) return {};
  unlink(errName);
  pid_t child = fork();
  if (child == 0) {
    // A test run as a shell's background job would hand vorantis SIGINT ignored, and a test
    // that sends it would wait in vain.
    signal(SIGINT, SIG_DFL);
    dup2(errFile, 2);
    if (streams == StandardStreams::Closed) {
      close(0);
      close(1);
    } else {
      dup2(out[1], 1);
    }
    close(out[0]);
    close(out[1]);
    setenv("VORANTIS_CACHE_DIR", E2E_CACHE_DIR, 1);
    for (const auto& [name, value] : changes) {
      if (value)
        setenv(name.c_str(), value, 1);
      else
        unsetenv(name.c_str());
    }
    if (chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(VORANTIS_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VORANTIS_BINARY, argv.data());
    _exit(127);
  }
  close(out[1]);
  return {child, out[0], errFile, ""};
}

/// How often `text` stands in `output`.
inline int Occurrences(const std::string& output, const std::string& text) {
  int count = 0;
  for (std::size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1))
    ++count;
  return count;
}

/// Reads the standard output of `run` until it holds `text` (`times` times), for up to a minute.
/// False when the output ended or the minute passed first.
inline bool WaitForOutput(Started& run, const std::string& text, int times = 1) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (Occurrences(run.outSoFar, text) < times) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd entry{run.out, POLLIN, 0};
    if (left.count() <= 0 || poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(run.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    run.outSoFar.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

/// Reads the rest of the output of `run` and waits for it to end. The exit code is -1 when it
/// was ended by a signal.
inline Outcome FinishVorantis(Started& run) {
  Outcome outcome;
  outcome.out = run.outSoFar + ReadAll(run.out);
  int status = 0;
  waitpid(run.pid, &status, 0);
  lseek(run.errFile, 0, SEEK_SET);
  outcome.err = ReadAll(run.errFile);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

/// Runs vorantis to its end (see StartVorantis).
inline Outcome RunVorantis(const std::vector<std::string>& arguments, const std::string& directory,
                           const EnvironmentChanges& changes = {},
                           StandardStreams streams = StandardStreams::Captured) {
  Started run = StartVorantis(arguments, directory, changes, streams);
  return FinishVorantis(run);
}

}  // namespace vorantis::test_support
