#pragma once

#include <string>
#include <string_view>

namespace vorantis {

/// `text` with "&", "<", ">", '"' and "'" written as character references, so that
/// text from sources and test programs shows as written and cannot change the page; control
/// characters but tab, LF and CR written visibly, as the console shows them ("\x1B"); U+FFFE,
/// U+FFFF and every byte that is not part of well-formed UTF-8 replaced by U+FFFD: the report
/// is UTF-8.
std::string HtmlEscape(std::string_view text);

/// The opening of a record table.
std::string TableStart();
/// One row: `label` (plain text) and `htmlValue` (already HTML) in a cell of `colour`.
std::string TableRow(std::string_view label, std::string_view htmlValue, std::string_view colour);
/// The closing of a record table.
std::string TableEnd();

inline constexpr std::string_view kErrorCell = "#FF8000";
inline constexpr std::string_view kWarningCell = "#F0D30F";
inline constexpr std::string_view kPlainCell = "#FFFFFF";

/// A row whose value is plain text, HTML-escaped.
std::string TextRow(std::string_view label, std::string_view text,
                    std::string_view colour = kPlainCell);

}  // namespace vorantis
