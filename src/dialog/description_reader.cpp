/*
 * Decodes the compiled description format by recursive descent: a Cursor walks the byte view with
 * a single read offset, and the reader functions follow the grammar comments above them, first the
 * element tree and then the shortcut list. Every failure goes through Cursor::Fail, which writes
 * the message and current offset into the caller's error string and returns false, so each reader
 * only has to pass false upward. ReadDescription fills a local Description and moves it into *out
 * only after everything has parsed, so *out is left unchanged on failure.
 */
#include "description_reader.h"

#include <cstdint>

#include "utf16.h"

namespace vorantis {
namespace {

class Cursor {
 public:
  Cursor(std::string_view bytes, std::string* error) : bytes_(bytes), error_(error) {}

  // Assembles four bytes little-endian: the loop starts at the highest byte and shifts it up, so
  // bytes 02 00 00 00 give 2 and FF FF FF FF give -1. pos_ never passes size(), so the subtraction
  // cannot wrap.
  bool ReadInt(int* value) {
    if (bytes_.size() - pos_ < 4) return Fail("the description ends inside a number");
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(bytes_[pos_ + k]);
    *value = static_cast<int32_t>(v);
    pos_ += 4;
    return true;
  }

  // Restores the offset after a successful read, so a caller can see whether a child record or the
  // -1 terminator comes next without consuming it.
  bool PeekInt(int* value) {
    size_t keep = pos_;
    bool ok = ReadInt(value);
    pos_ = keep;
    return ok;
  }

  bool ReadString(std::string* text) {
    std::u16string units;
    for (;;) {
      // A string ends at a zero UTF-16 unit, so bytes 41 00 00 00 read as "A". A single odd byte
      // left at the end counts as running out of data.
      if (bytes_.size() - pos_ < 2) return Fail("the description ends inside a string");
      auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes_[pos_]) |
                                        static_cast<unsigned char>(bytes_[pos_ + 1]) << 8);
      pos_ += 2;
      if (unit == 0) break;
      units.push_back(unit);
    }
    *text = Utf16ToUtf8(units);
    return true;
  }

  // Returns false so that callers can write return in.Fail(...); each call replaces whatever
  // *error held before.
  bool Fail(const std::string& why) {
    *error_ = why + " at byte " + std::to_string(pos_);
    return false;
  }

 private:
  std::string_view bytes_;
  std::string* error_;
  size_t pos_ = 0;
};

bool ReadElement(Cursor& in, int depth, Element* e);

// header -> kind number flags width height textflag paircount
bool ReadHeader(Cursor& in, Element* e, int* pairCount) {
  // The && chain reads the fields in their byte order and stops at the first short read.
  return in.ReadInt(&e->kind) && in.ReadInt(&e->number) && in.ReadInt(&e->flags) &&
         in.ReadInt(&e->width) && in.ReadInt(&e->height) && in.ReadInt(&e->textFlag) &&
         in.ReadInt(pairCount);
}

// strings -> name text reserved reserved (key value)*
bool ReadStrings(Cursor& in, int pairCount, Element* e) {
  std::string reserved;
  // The two reserved strings are read only to move past them; their contents are discarded.
  if (!in.ReadString(&e->name) || !in.ReadString(&e->text) || !in.ReadString(&reserved) ||
      !in.ReadString(&reserved)) {
    return false;
  }
  for (int i = 0; i < pairCount; ++i) {
    std::string key, value;
    if (!in.ReadString(&key) || !in.ReadString(&value)) return false;
    e->pairs.emplace_back(std::move(key), std::move(value));
  }
  return true;
}

// children -> element* -1
bool ReadChildren(Cursor& in, int depth, Element* e) {
  for (;;) {
    int next = 0;
    // A child record starts with its kind, so any kind other than -1 is taken as the start of
    // another child.
    if (!in.PeekInt(&next)) return false;
    // The -1 is consumed here, so that the next sibling, the parent's terminator or the shortcut
    // list follows.
    if (next == -1) return in.ReadInt(&next);
    Element child;
    if (!ReadElement(in, depth + 1, &child)) return false;
    e->children.push_back(std::move(child));
  }
}

// element -> header strings children
bool ReadElement(Cursor& in, int depth, Element* e) {
  // The root is read at depth 0, so up to kMaxDescriptionDepth + 1 levels of elements are accepted
  // before this check fails.
  if (depth > kMaxDescriptionDepth) return in.Fail("elements are nested too deeply");
  int pairCount = 0;
  if (!ReadHeader(in, e, &pairCount)) return false;
  // A negative count is rejected here; ReadStrings itself would simply read no pairs for one.
  if (pairCount < 0) return in.Fail("negative pair count");
  return ReadStrings(in, pairCount, e) && ReadChildren(in, depth, e);
}

// shortcuts -> (2 key event)* -1
bool ReadShortcuts(Cursor& in, std::vector<Shortcut>* shortcuts) {
  for (;;) {
    int marker = 0;
    if (!in.ReadInt(&marker)) return false;
    if (marker == -1) return true;
    // Each shortcut entry must begin with the marker 2; any value other than 2 or -1 fails.
    if (marker != 2) return in.Fail("unexpected value in the shortcut list");
    Shortcut s;
    if (!in.ReadInt(&s.keyCode) || !in.ReadInt(&s.eventNumber)) return false;
    shortcuts->push_back(s);
  }
}

}  // namespace

bool ReadDescription(std::string_view bytes, Description* out, std::string* error) {
  Cursor in(bytes, error);
  Description d;
  if (!ReadElement(in, 0, &d.root) || !ReadShortcuts(in, &d.shortcuts)) return false;
  *out = std::move(d);
  return true;
}

}  // namespace vorantis
