/*
 * Maps the first character of a non-empty text to what XML or HTML markup may carry, along with
 * how many bytes it used, so a caller can walk a text one piece at a time. Controls that the
 * chosen markup rejects come out in the console's visible form. The two sequences IsNonCharacter
 * matches become the replacement character.
 */
#include "report/markup_text.h"

#include "platform/console.h"
#include "platform/text.h"

namespace vorantis {

namespace {

bool IsC0Control(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// U+0080 to U+009F, written C2 80 to C2 9F.
bool IsC1Control(std::string_view sequence) {
  return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
         static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

bool IsNonCharacter(std::string_view sequence) {
  return sequence == "\xEF\xBF\xBE" || sequence == "\xEF\xBF\xBF";
}

}  // namespace

MarkupCharacter FirstMarkupCharacter(std::string_view text, MarkupControls controls) {
  const unsigned char c = static_cast<unsigned char>(text.front());
  const bool html = controls == MarkupControls::Html;
  // C0 controls are single bytes, so they are checked before any UTF-8 decoding. DEL counts only
  // for HTML.
  if (IsC0Control(c) || (html && c == 0x7F)) return {ConsoleText(text.substr(0, 1)), 1};
  const Utf8Character character = FirstUtf8Character(text);
  if (html && IsC1Control(character.shown)) return {ConsoleText(character.shown), character.length};
  if (IsNonCharacter(character.shown))
    return {std::string(kReplacementCharacter), character.length};
  return {std::string(character.shown), character.length};
}

}  // namespace vorantis
