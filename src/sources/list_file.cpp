#include "sources/list_file.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

static bool ReadWholeFile(const std::string& path, std::string* text) {
  ReadOnlyFile file;
  if (!file.Open(path)) return false;
  text->resize(file.Size());
  return file.Read(text->data(), text->size());
}

bool ReadListFile(const std::string& path, std::vector<std::string>* entries) {
  std::string text;
  if (!ReadWholeFile(path, &text)) return false;
  std::string_view rest(text);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = TrimSpaces(rest.substr(0, end));
    if (!line.empty() && line[0] != ';') entries->emplace_back(line);
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
    rest.remove_prefix(next);
  }
  return true;
}
