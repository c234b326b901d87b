#pragma once

#include <string>
#include <string_view>

namespace vorantis {

/// `text` as the content of an XML 1.0 element, in UTF-8: "&", "<", ">", '"' and "'" and CR
/// written as character references; control characters that XML 1.0 forbids written visibly,
/// as the console shows them ("\x1B"); U+FFFE, U+FFFF and every byte that is not part of
/// well-formed UTF-8 replaced by U+FFFD. A parser reads back exactly the text given, apart
/// from those replacements.
std::string XmlText(std::string_view text);

/// The same as an attribute value between double quotes, with tab and LF written as character
/// references too, since a parser would otherwise read them as spaces.
std::string XmlAttribute(std::string_view text);

/// ` name="value"`, the value escaped as XmlAttribute does: one attribute of an element.
std::string Attribute(std::string_view name, std::string_view value);

}  // namespace vorantis
