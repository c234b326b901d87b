#pragma once

#include <string>

namespace vorantis {

/// The compiler's file name, searched by the system when nothing better is found.
inline constexpr const char* kCompilerFileName = "klcompiler";
/// Where the compiler lies below a Korvalang installation directory.
inline constexpr const char* kCompilerInInstallation = "compilers/klcompiler";

/// Works out where the Korvalang compiler is, looking in this order: below the installation
/// named by KORVALANG_HOME; in each directory of PATH (below it as an installation, then directly
/// in it); below the current directory as an installation. A candidate counts only when it is a
/// regular file of more than 0 bytes. Returns the bare kCompilerFileName when all of that fails.
/// Never empty; reports nothing.
std::string FindCompiler();

}  // namespace vorantis
