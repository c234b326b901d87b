/*
 * Reads the whole text at once, then cuts it into lines with string views, keeping each trimmed
 * line that is neither empty nor a ";" comment.
 */
#include "sources/list_file.h"

#include <string_view>

#include "platform/files.h"
#include "platform/text.h"

namespace vorantis {

bool ReadListFile(const std::string& path, std::vector<std::string>* entries) {
  std::string text;
  // A pipe or a terminal will do too: `find ... | vorantis /FILES /dev/stdin`.
  if (!ReadToEnd(path, &text)) return false;
  std::string_view rest(text);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  while (!rest.empty()) {
    std::size_t end = rest.find_first_of("\r\n");
    std::string_view line = TrimSpaces(rest.substr(0, end));
    if (!line.empty() && line[0] != ';') entries->emplace_back(line);
    // A last line with no line break is still added above, before the loop stops here.
    if (end == std::string_view::npos) break;
    std::size_t next = end + 1;
    // CR LF counts as one break: for "a\r\nb" the LF is consumed with the CR, so the next line is
    // "b".
    if (rest[end] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
    rest.remove_prefix(next);
  }
  return true;
}

}  // namespace vorantis
