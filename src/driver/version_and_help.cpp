/*
 * Supplies the usage text printed for the help option: a list of lines that starts with the
 * version banner, then the usage line, how runs with and without arguments differ, and each option
 * with its explanation.
 */
#include "driver/version_and_help.h"

namespace vorantis {

std::vector<std::string_view> HelpText() {
  // Each entry is one output line without its line break. An empty entry prints a blank line. An
  // option's explanation continues on lines indented by ten spaces, under the text after the
  // option name. The literal entries have static storage, so their views stay valid after the
  // return.
  return {
      VersionBanner(),
      "",
      "  Usage: vorantis [Options] TestFiles",
      "",
      "Without any arguments, Vorantis starts in full interactive mode,",
      "where all options can be set from a GUI.",
      "",
      "With commandline arguments, Vorantis runs without a GUI and outputs",
      "only failure messages.",
      "",
      "Options can be:",
      "",
      "/COMPILER <exe>",
      "          Specify the compiler exe To use. If this parameter",
      "          is not used, Vorantis searches for the compiler in",
      "          this order:",
      "            - the KORVALANG_HOME environment variable",
      "            - the PATH environment variable",
      "            - the Registry",
      "/FILES <listfile>",
      "          Specify a file containing a list of files to test.",
      "          The file should contain one entry per line. Wildcards",
      "          are allowed.",
      "/GUI      Display a GUI for progress information and messages.",
      "/VERBOSE  Display information on currently running tests.",
      "          (ignored when /GUI is specified)",
      "/QUIET    Hide all warning messages. (also for /GUI mode)",
      "/IGNORE   Run all tests and do not stop on errors.",
      "/REPORT <html file>",
      "          Generate a test report in html.",
      "/VERSION  Print version info and quit.",
      "/?",
      "/HELP     Display this help.",
      "",
      "/TIMEOUT <seconds>",
      "          Stop a test or a compile that takes longer than this",
      "          and count it as a failure.",
      "/JUNIT <xml file>",
      "          Write the results as JUnit XML for CI systems.",
      "",
  };
}

}  // namespace vorantis
