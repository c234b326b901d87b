/*
 * Checks where FindCompiler looks for klcompiler. Each case builds files and directories in a
 * fresh scratch directory, sets KORVALANG_HOME and PATH, moves into "@/cwd" and compares the found
 * path with the expected one. The cases put home's "compilers" before PATH and take PATH entries
 * in order, skipping quotes, blanks and empty entries. An installation below the current directory
 * comes back relative, and a bare "klcompiler" when nothing is found.
 */
#include "compiler/compiler_discovery.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../support/temp_dir.h"

namespace vorantis {
namespace {

using test_support::CurrentDirectory;
using test_support::EnvironmentVariable;
using test_support::TempDir;

// "@" in a case stands for the scratch directory; the search runs from "@/cwd".
std::string Expand(std::string text, const std::string& root) {
  // Every '@' is replaced, so a path may name the root more than once.
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, root);
  return text;
}

TEST(FindCompiler, SearchesHomeThenPathThenTheCurrentDirectory) {
  // Non-empty on purpose: an empty file below home is not taken for a compiler.
  const std::string kCompiler = "#!/bin/sh\n";
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;  // below "@"; "" makes an empty file
    std::vector<std::string> directories;                    // below "@"
    const char* home;                                        // nullptr: not set
    std::string path;
    std::string expected;
  } cases[] = {
      {"home without a trailing slash",
       {{"kl/compilers/klcompiler", kCompiler}},
       {},
       "@/kl",
       "",
       "@/kl/compilers/klcompiler"},
      {"home with a trailing slash",
       {{"kl/compilers/klcompiler", kCompiler}},
       {},
       "@/kl/",
       "",
       "@/kl/compilers/klcompiler"},
      {"home before PATH",
       {{"kl/compilers/klcompiler", kCompiler}, {"bin/klcompiler", kCompiler}},
       {},
       "@/kl",
       "@/bin",
       "@/kl/compilers/klcompiler"},
      {"an empty file below home does not count",
       {{"kl/compilers/klcompiler", ""}, {"bin/klcompiler", kCompiler}},
       {},
       "@/kl",
       "@/bin",
       "@/bin/klcompiler"},
      {"the compiler's own directory in PATH",
       {{"bin/klcompiler", kCompiler}},
       {},
       nullptr,
       "/nowhere:@/bin",
       "@/bin/klcompiler"},
      {"an installation in PATH wins over a compiler beside it",
       {{"kl/compilers/klcompiler", kCompiler}, {"kl/klcompiler", kCompiler}},
       {},
       nullptr,
       "@/kl/",
       "@/kl/compilers/klcompiler"},
      {"quotes and blanks around a PATH entry",
       {{"my tools/klcompiler", kCompiler}},
       {},
       nullptr,
       "::  \"@/my tools\" :/nowhere",
       "@/my tools/klcompiler"},
      {"a directory of the compiler's name does not count",
       {{"second/klcompiler", kCompiler}},
       {"first/klcompiler", "first/compilers/klcompiler"},
       nullptr,
       "@/first:@/second",
       "@/second/klcompiler"},
      {"an installation below the current directory",
       {{"cwd/compilers/klcompiler", kCompiler}},
       {},
       nullptr,
       "/nowhere",
       "compilers/klcompiler"},
      {"nothing anywhere", {{"cwd/klcompiler", kCompiler}}, {}, "@/cwd", "", "klcompiler"},
  };
  // Each case gets its own scratch directory, so files of one case never reach the next.
  for (const Case& c : cases) {
    TempDir scratch;
    std::string root = scratch.Path();
    for (const auto& [name, text] : c.files) scratch.Write(name, text);
    for (const std::string& name : c.directories)
      std::filesystem::create_directories(scratch.Path() + name);
    // Made for every case, since the search runs from there even when no file lies in it.
    std::filesystem::create_directories(scratch.Path() + "cwd");
    std::string home = c.home ? Expand(c.home, root) : "";
    std::string path = Expand(c.path, root);
    // A null value leaves KORVALANG_HOME unset rather than empty.
    EnvironmentVariable homeVariable("KORVALANG_HOME", c.home ? home.c_str() : nullptr);
    EnvironmentVariable pathVariable("PATH", path.c_str());
    CurrentDirectory here(scratch.Path() + "cwd");
    // Expected values without '@', such as "compilers/klcompiler", stay relative to the current
    // directory; the case's name is printed on failure.
    EXPECT_EQ(FindCompiler(), Expand(c.expected, root)) << c.what;
  }
}

}  // namespace
}  // namespace vorantis
