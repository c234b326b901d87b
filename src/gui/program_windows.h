#pragma once
// The windows the entry point reaches, over a given toolkit.

#include <memory>

#include "driver/program_windows.h"
#include "toolkit/qt_toolkit.h"

namespace vorantis {

/// The start window and the progress window on `toolkit`, which must outlive the result.
std::unique_ptr<ProgramWindows> MakeProgramWindows(QtToolkit& toolkit, RunSettings& settings);

/// The same windows on a toolkit of their own, which they keep.
std::unique_ptr<ProgramWindows> MakeOwningProgramWindows(std::unique_ptr<QtToolkit> toolkit,
                                                         RunSettings& settings);

}  // namespace vorantis
