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
  BadArgument,         ///< report the Problem (an unknown option, an option's missing or
                       ///< invalid argument, inputs that match no file), exit 1
};

struct CommandLineResult {
  CommandAction Action = CommandAction::Run;
  std::string ListFile;    ///< the unreadable list file, as given
  std::string Problem;     ///< what is wrong with an option's argument, e.g. "/TIMEOUT needs ..."
  bool SeedGiven = false;  ///< "/SEED" set settings.Seed; otherwise the run needs a default
  std::string Unmatched;   ///< the first pattern or directory that stood for no file, as given
};

/// Reads the program parameters (without the program name) into `settings`: clears the
/// switches, applies every option (slash forms in any case, short and long forms exact),
/// and hands file arguments and list-file entries to AddInputEntry in command-line order.
/// "/TEST" may be given several times; its patterns are kept in order. A long option that takes
/// an argument also takes it as "--name=value". A parameter that starts with "-", is no option
/// and names no existing file is an unknown option; after "--" every parameter is a file
/// argument. Help, version, an unreadable list file, an unknown option and a bad argument stop
/// the walk where they stand. When no input file is left and a pattern or directory stood for
/// none, that is the problem told.
CommandLineResult ReadCommandLine(const std::vector<std::string>& parameters,
                                  RunSettings& settings);

}  // namespace vorantis
