#pragma once

#include <string>
#include <vector>

#include "sources/scan_callouts.h"

/// The compiler option strings under which one test file is compiled, one compile each, in
/// order. Every option in a string is preceded by a blank; "" means no extra option.
using CompilerVariants = std::vector<std::string>;

/// Writes the generated test program for `testFile` (its path as held in InputFiles) to
/// `generatedFile`, replacing any file there: the byte-order mark, the head, the framework
/// include, the inclusion of the test file, the tests table (filled while the scan runs) and
/// the assertions table, every line ending with CR LF. `variants` starts again from "" and
/// " /UNICODE" and is changed by the test file's option statements.
/// Returns the number of "ProcedureUnit" tests found (> 0: compile and run the program);
/// 0 when there is none, after RecordSkippedFile; -1 when the generated file cannot be
/// created or the test file cannot be read, after a parser error. Except when it cannot be
/// created, the generated file is always complete.
int WriteTestProgram(const std::string& testFile, const std::string& generatedFile,
                     CompilerVariants& variants, TestProgramReporter& reporter);
