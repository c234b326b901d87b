#pragma once

#include <string>

#include "driver/shard.h"

namespace vorantis {

/// Reads the time of each test file from the JUnit XML file `path` of an earlier run, a merged
/// one too, into `times` (by absolute path, relative paths resolved against `baseDirectory`).
/// A testsuite with a "file" attribute gives that file its "time" (or, without one, the times
/// of its testcases), added up over the suites of one file (Vorantis writes one per compiler
/// variant); in a suite without one, each testcase with a "file" and a "time" adds its time to
/// its file. Elements without a file are passed over. Returns false, with `problem` saying
/// why, when the file cannot be read, is not well-formed XML, is no JUnit file (its root is not
/// "testsuites" or "testsuite"), or holds a time that is no number of seconds.
bool ReadTimingsFile(const std::string& path, const std::string& baseDirectory, FileTimes& times,
                     std::string& problem);

}  // namespace vorantis
