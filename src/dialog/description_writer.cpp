/*
 * Serialises a Description into the byte layout ReadDescription parses: little-endian 32-bit
 * integers, zero-terminated UTF-16LE strings, each element as header, strings, children and a -1
 * end marker, then the shortcut triples and a final -1.
 */
#include "description_writer.h"

#include <cstdint>

#include "utf16.h"

namespace vorantis {
namespace {

void WriteInt(int value, std::string* out) {
  // Goes through uint32_t so negative values keep their bit pattern; -1 becomes FF FF FF FF,
  // lowest byte first.
  auto v = static_cast<uint32_t>(value);
  for (int k = 0; k < 4; ++k) out->push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

void WriteString(const std::string& text, std::string* out) {
  AppendUtf16LE(text, out);
  // Two zero bytes make the zero UTF-16 unit that ends a string for the reader.
  out->append(2, '\0');
}

void WriteElement(const Element& e, std::string* out) {
  for (int v : {e.kind, e.number, e.flags, e.width, e.height, e.textFlag,
                static_cast<int>(e.pairs.size())}) {
    WriteInt(v, out);
  }
  for (const std::string* s : {&e.name, &e.text}) WriteString(*s, out);
  WriteString({}, out);
  WriteString({}, out);
  for (const auto& [key, value] : e.pairs) {
    WriteString(key, out);
    WriteString(value, out);
  }
  for (const Element& child : e.children) WriteElement(child, out);
  // Ends the child list; without it the reader would take the next bytes as another child.
  WriteInt(-1, out);
}

}  // namespace

std::string WriteDescription(const Description& description) {
  std::string out;
  WriteElement(description.root, &out);
  for (const Shortcut& s : description.shortcuts) {
    WriteInt(2, &out);
    WriteInt(s.keyCode, &out);
    WriteInt(s.eventNumber, &out);
  }
  WriteInt(-1, &out);
  return out;
}

}  // namespace vorantis
