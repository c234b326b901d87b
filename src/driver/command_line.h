#pragma once

#include <string>
#include <vector>

#include "run/run_settings.h"

namespace vorantis {

/// What the command line asks the entry point to do once it has been read.
enum class CommandAction {
  Run,                 ///< run the tests in settings.InputFiles
  ShowHelp,            ///< print the help text, exit 0
  ShowVersion,         ///< print the version banner, exit 0
  ListFileUnreadable,  ///< report the list file, exit 1
  BadArgument,         ///< report the option's missing or invalid argument, exit 1
};

struct CommandLineResult {
  CommandAction Action = CommandAction::Run;
  std::string ListFile;    ///< the unreadable list file, as given
  std::string Problem;     ///< what is wrong with an option's argument, e.g. "/TIMEOUT needs ..."
  bool SeedGiven = false;  ///< "/SEED" set settings.Seed; otherwise the run needs a default
};

/// Reads the program parameters (without the program name) into `settings`: clears the
/// switches, applies every option (slash forms in any case, short and long forms exact),
/// and hands file arguments and list-file entries to AddInputEntry in command-line order.
/// "/TEST" may be given several times; its patterns are kept in order. Help, version, an
/// unreadable list file and a bad argument stop the walk where they stand.
CommandLineResult ReadCommandLine(const std::vector<std::string>& parameters,
                                  RunSettings& settings);

}  // namespace vorantis
