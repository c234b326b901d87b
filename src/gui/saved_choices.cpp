#include "saved_choices.h"

#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/files.h"
#include "platform/system_info.h"
#include "platform/text.h"

namespace vorantis {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char kLineEnd[] = "\r\n";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string TrimLeft(const std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

std::string TrimRight(std::string s) {
  while (!s.empty() && IsBlank(s.back())) s.pop_back();
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The system's "ANSI" text on Linux is the locale's, in practice UTF-8; bytes that are not
// UTF-8 come from an older editor and are read as Latin-1 rather than lost.
std::string DecodeText(const std::string& bytes) {
  if (bytes.rfind(kBom, 0) == 0) return bytes.substr(3);
  return DecodeUtf8OrLatin1(bytes);
}

// key = value lines above the first group line; keys lower-cased.
std::map<std::string, std::string> ReadKeys(const std::string& text) {
  std::map<std::string, std::string> keys;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line, '\n')) {
    std::istringstream parts(line);
    std::string piece;
    while (std::getline(parts, piece, '\r')) {
      piece = TrimLeft(piece);
      if (piece.empty() || piece[0] == ';') continue;
      if (piece[0] == '[') return keys;
      size_t eq = piece.find('=');
      if (eq == std::string::npos) continue;
      keys.emplace(Lower(TrimRight(piece.substr(0, eq))), TrimLeft(piece.substr(eq + 1)));
    }
  }
  return keys;
}

// A number is optional blanks, an optional sign and decimal digits (anything else is 0); a
// check box is ticked by any number but 0, so the digits need not be converted.
bool ReadFlag(const std::string& value) {
  std::string s = TrimLeft(value);
  size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    if (s[i] != '0') return true;
  }
  return false;
}

void Line(std::string& out, const char* key, const std::string& value) {
  out += key;
  out += " = ";
  out += value;
  out += kLineEnd;
}

}  // namespace

std::string SettingsFolder() {
  const std::string config(EnvironmentValue("XDG_CONFIG_HOME"));
  std::string home(EnvironmentValue("HOME"));
  while (!home.empty() && home.back() == '/') home.pop_back();
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
  const std::string folder =
      WithTrailingSlash(config.starts_with('/') ? config : home + "/.config") + "Korvalang/";
  std::error_code ignored;  // a folder that cannot be made shows up when the file is written
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::string FormatSavedChoices(const SavedChoices& c) {
  std::string out = std::string(kBom) + kLineEnd;
  Line(out, "Compiler", c.Compiler);
  Line(out, "Sources", c.Sources);
  Line(out, "Pattern", c.Pattern);
  Line(out, "WholeDirectory", c.WholeDirectory ? "1" : "0");
  Line(out, "Recursive", c.Recursive ? "1" : "0");
  Line(out, "IgnoreErrors", c.IgnoreErrors ? "1" : "0");
  Line(out, "HideWarnings", c.HideWarnings ? "1" : "0");
  return out;
}

SavedChoices ParseSavedChoices(const std::string& bytes, const SavedChoices& defaults) {
  const std::map<std::string, std::string> keys = ReadKeys(DecodeText(bytes));
  SavedChoices c = defaults;
  auto text = [&](const char* key, std::string& field) {
    if (auto it = keys.find(key); it != keys.end()) field = TrimRight(it->second);
  };
  auto flag = [&](const char* key, bool& field) {
    if (auto it = keys.find(key); it != keys.end()) field = ReadFlag(it->second);
  };
  text("compiler", c.Compiler);
  text("sources", c.Sources);
  text("pattern", c.Pattern);
  flag("wholedirectory", c.WholeDirectory);
  flag("recursive", c.Recursive);
  flag("ignoreerrors", c.IgnoreErrors);
  flag("hidewarnings", c.HideWarnings);
  return c;
}

SavedChoices ReadSavedChoices(const std::string& path, const SavedChoices& defaults) {
  std::string bytes;
  if (!ReadToEnd(path, &bytes)) return defaults;
  return ParseSavedChoices(bytes, defaults);
}

bool WriteSavedChoices(const std::string& path, const SavedChoices& choices) {
  return WriteFileWhole(path, FormatSavedChoices(choices));
}

}  // namespace vorantis
