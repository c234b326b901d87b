// The include statements IncludePath, IncludeFile and XIncludeFile.

#include "sources/file_scan.h"
#include "sources/path_helpers.h"

namespace vorantis::scanning {

namespace {

// The name of an include statement, collected from string constants joined by "+".
struct IncludeName {
  std::string name;
  std::string error;  // the message, or "" when the statement is sound
  const char* stop;   // where reading stopped
};

std::string Message(std::string_view before, const Keyword& keyword, std::string_view after) {
  return std::string(before) + std::string(keyword.Text) + std::string(after);
}

// name -> { blank | "(" | ")" } string { "+" string } up to CR, LF, ":", ";" or the end
IncludeName ReadIncludeName(const Keyword& keyword, const char* p, const char* end) {
  const std::string syntaxError = Message("Syntax error in ", keyword, " statement (skipping).");
  IncludeName result{"", "", p};
  bool expectString = true;
  for (; p < end && !IsLineEnd(*p) && *p != ':' && *p != ';'; ++p) {
    char c = *p;
    if (c == '"') {
      const char* close = p + 1;
      while (close < end && *close != '"' && !IsLineEnd(*close)) ++close;
      if (!expectString || close >= end || *close != '"') {
        result.error = syntaxError;
        break;
      }
      result.name.append(p + 1, close);
      expectString = false;
      p = close;
    } else if (c == '#') {
      result.error = Message("Constants in ", keyword,
                             " statements are not supported by Vorantis (skipping).");
      break;
    } else if (c == '+') {
      if (expectString) {
        result.error = syntaxError;
        break;
      }
      expectString = true;
    } else if (c != ' ' && c != '\t' && c != '(' && c != ')') {
      result.error = Message("Unexpected character in ", keyword, " statement (skipping).");
      break;
    }
  }
  if (result.error.empty() && expectString) result.error = syntaxError;
  result.stop = p;
  return result;
}

// As IsEqualFile with each scanned file, in one look-up: includes can be many.
bool AlreadyScanned(const ScanContext& context, const std::string& path) {
  std::string key = NormalizePath(path);
  return !key.empty() && context.ScannedKeys.contains(key);
}

// Compared by identity on disk, so that a link or another spelling of a file being
// scanned is caught too.
bool OnIncludeChain(const ScanContext& context, const std::string& path) {
  FileIdentity identity;
  if (!IdentifyFile(path, &identity)) return false;
  for (const FileIdentity& open : context.IncludeChain) {
    if (open == identity) return true;
  }
  return false;
}

}  // namespace

const char* FileScan::HandleInclude(const Keyword& keyword, const char* p) {
  IncludeName include = ReadIncludeName(keyword, p + keyword.Text.size(), end_);
  if (!include.error.empty()) {
    Warn(include.error);
    return include.stop;
  }
  // Without a byte-order mark the name may be in a single-byte code page; the file
  // system takes names as bytes, so the bytes are kept as written either way.
  std::string& name = include.name;
  if (keyword.Kind == Construct::IncludePath) {
    if (name.empty()) {
      context_.IncludeDirectory = context_.TestFileDirectory();
    } else {
      if (name.back() != '/') name += '/';
      std::string directory = MakeAbsolutePath(context_.IncludeDirectory, name);
      // More parent steps than directories: an empty include directory would send later
      // names to the current directory, so keep one above the root, where they resolve
      // to nothing.
      context_.IncludeDirectory = directory.empty() ? "/../" : directory;
    }
  } else {
    IncludeFile(keyword, name);
  }
  return include.stop;
}

void FileScan::IncludeFile(const Keyword& keyword, const std::string& name) {
  std::string path = MakeAbsolutePath(context_.IncludeDirectory, name);
  if (keyword.Kind == Construct::XIncludeFile && AlreadyScanned(context_, path)) return;
  if (OnIncludeChain(context_, path)) {
    Warn(Message("Recursive ", keyword, " of a file that is already being scanned (skipping)."));
    return;
  }
  if (!WithinIncludeBounds()) return;
  ++context_.IncludesOpened;
  std::vector<std::string> noVariants;
  testCount_ += ScanSourceFile(context_, path, noVariants, false);
}

// Past a bound every further include is skipped; the first one skipped is reported.
bool FileScan::WithinIncludeBounds() {
  auto skip = [this](bool& reported, std::string_view message) {
    if (!reported) Warn(message);
    reported = true;
    return false;
  };
  if (context_.IncludeChain.size() >= kMaxIncludeChain)
    return skip(context_.IncludeDepthReached, "Include files nested too deeply (more than " +
                                                  std::to_string(kMaxIncludeChain) +
                                                  " levels, skipping).");
  if (context_.IncludesOpened >= kMaxIncludesOpened)
    return skip(context_.IncludeCountReached, "Too many include files (more than " +
                                                  std::to_string(kMaxIncludesOpened) +
                                                  ", skipping the rest).");
  return true;
}

}  // namespace vorantis::scanning
