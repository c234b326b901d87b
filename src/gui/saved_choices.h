#pragma once
// The start window's choices as kept between sessions in "Vorantis.prefs": a key/value text
// file with a UTF-8 byte order mark and CR LF line ends.

#include <string>

namespace vorantis {

/// The seven saved choices, in the order they are written.
struct SavedChoices {
  std::string Compiler;
  std::string Sources;
  std::string Pattern = "*.kl";
  bool WholeDirectory = false;
  bool Recursive = false;
  bool IgnoreErrors = false;
  bool HideWarnings = false;
  bool operator==(const SavedChoices&) const = default;
};

/// The per-user folder of the saved choices: $XDG_CONFIG_HOME when it is an absolute path
/// (else $HOME/.config) +
/// "/Korvalang/", created with its missing levels when it does not exist. Ends with "/".
std::string SettingsFolder();

/// The file's bytes as written: BOM, CR LF, then "Key = value" CR LF per choice.
std::string FormatSavedChoices(const SavedChoices& choices);

/// Reads the choices from the file's bytes: keys in any case above the first "[group]"
/// line, ";" comments, blanks around "=" ignored; text without a byte order mark that is not
/// valid UTF-8 is taken as Latin-1. Absent keys keep the values `defaults` holds.
SavedChoices ParseSavedChoices(const std::string& bytes, const SavedChoices& defaults);

/// Reads the file at `path`; a missing or unreadable file gives `defaults`.
SavedChoices ReadSavedChoices(const std::string& path, const SavedChoices& defaults);

/// Creates or overwrites the file. Returns false when it cannot be created.
bool WriteSavedChoices(const std::string& path, const SavedChoices& choices);

}  // namespace vorantis
