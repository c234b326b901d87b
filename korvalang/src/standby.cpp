/*
 * Runs a line protocol on stdin and stdout. It sends STARTING with the protocol number and
 * version, checks the option and subsystem, and then sends READY. SOURCE, INCLUDEPATH and TARGET
 * lines set fields that persist from one compile to the next. Each COMPILE line runs one compile,
 * which answers SUCCESS or an ERROR block ending in OUTPUT COMPLETE. END or the end of input stops
 * the loop, and one PrefixCache is shared by every compile in the session.
 */
#include "standby.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "executable_image.h"
#include "program_image.h"

namespace kl {
namespace {

constexpr const char* kProtocol = "1";

// Flushing after every line lets the reading process see each message at once rather than when the
// buffer fills.
void Send(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

bool ReadLine(std::string& line) {
  if (!std::getline(std::cin, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

// A start past the end yields an empty string instead of letting substr throw out_of_range.
std::string Field(const std::string& line, size_t start) {
  return line.substr(std::min(start, line.size()));
}

// Tabs or line breaks inside a message would break the line protocol.
std::string OneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

// The ERROR line always carries the main-file line. The INCLUDEFILE line, with the included file's
// own line, is sent only when the error lies outside the main file.
void ReportError(const Diagnostic& d) {
  Send("ERROR\tSYNTAX\t" + std::to_string(d.mainLine));
  if (!d.inMainFile) Send("INCLUDEFILE\t" + OneLine(d.file) + "\t" + std::to_string(d.line));
  Send("MESSAGE\t" + OneLine(d.message));
  if (d.macroLine) {
    Send("MACRO\t" + std::to_string(d.macroLine));
    Send("MACRO\tCOMPLETE");
  }
  Send("OUTPUT\tCOMPLETE");
}

void Compile(CompileRequest request, const std::string& target, PrefixCache& cache) {
  DiskSources files;
  Diagnostics diags;
  request.residents = FindResidents(InstallationHome());
  auto program = CompileSource(request, files, diags, &cache);
  if (!program) {
    Diagnostic d = diags.Any() ? diags.List().front()
                               : Diagnostic{request.mainFile, 0, true, 0, 0, "Compile failed"};
    return ReportError(d);
  }
  std::string error;
  if (!WriteExecutable(target, *program, error)) {
    Send("ERROR\tLINKER");
    Send(OneLine(error));
    Send("OUTPUT\tCOMPLETE");
    return;
  }
  Send("SUCCESS");
}

}  // namespace

std::string VersionText() { return "Korvalang substitute compiler 1.00 (Linux)"; }

int RunStandby(const CompileOptions& options, const std::string& subsystem,
               const std::string& badOption) {
  Send(std::string("STARTING\t") + kProtocol + "\t" + VersionText());
  if (!badOption.empty()) {
    Send("ERROR\tUnknown option: " + OneLine(badOption));
    return 1;
  }
  if (!subsystem.empty()) {
    std::error_code ec;
    std::string home = InstallationHome();
    // The subsystem must name one directory directly under subsystems, so names containing '/' and
    // the name ".." are refused.
    if (subsystem.find('/') != std::string::npos || subsystem == ".." ||
        !std::filesystem::is_directory(home + "/subsystems/" + subsystem, ec)) {
      Send("ERROR\tSUBSYSTEM\t" + OneLine(subsystem));
      return 1;
    }
  }
  Send("READY");
  CompileRequest request;
  request.options = options;
  request.onlyImage = true;
  // The framework and the residents are the same from file to file.
  PrefixCache cache;
  std::string target, line;
  while (ReadLine(line)) {
    // Lines matching none of the commands are ignored.
    if (line == "END") return 0;
    if (line.rfind("SOURCE\t", 0) == 0)
      request.mainFile = Field(line, 7);
    else if (line.rfind("INCLUDEPATH\t", 0) == 0)
      request.includePath = Field(line, 12);
    else if (line.rfind("TARGET\t", 0) == 0)
      target = Field(line, 7);
    else if (line == "COMPILE" || line.rfind("COMPILE\t", 0) == 0) {
      // THREAD on this COMPILE line affects only this compile, because the flag is recomputed from
      // the startup options each time.
      request.options.thread = options.thread || line.find("\tTHREAD") != std::string::npos;
      Compile(request, target, cache);
    }
  }
  return 0;
}

}  // namespace kl
