// The checked memory model: a pointer is (block number << 32) + offset, and
// every access is checked against a live block.
#include <cstring>

#include "builtins.h"
#include "interpreter.h"
#include "utf8.h"

namespace kl {
namespace {

// The 2^31-byte cap keeps every offset inside a block within the low 32 bits of a pointer.
constexpr int64_t kMaxBlock = int64_t(1) << 31;

template <typename T>
void Poke(Interpreter& rt, int64_t ptr, T v) {
  // rt.Access maps the pointer to host bytes for sizeof(T) bytes. memcpy is used because an offset
  // may have any alignment.
  std::memcpy(rt.Access(ptr, sizeof(T)), &v, sizeof(T));
}

template <typename T>
T Peek(Interpreter& rt, int64_t ptr) {
  T v;
  std::memcpy(&v, rt.Access(ptr, sizeof(T)), sizeof(T));
  return v;
}

int64_t BlockSize(Interpreter& rt, int64_t ptr) {
  uint64_t block = static_cast<uint64_t>(ptr) >> 32;
  // Only a pointer to the start of a block passes: the offset must be 0, the block number must be
  // in range and live, and block 0 is refused so the 0 returned by a failed allocation is never
  // accepted. For example, 3 << 32 names block 3.
  if ((ptr & 0xFFFFFFFF) != 0 || block == 0 || block >= rt.memory.size() || !rt.memory[block].live)
    rt.Raise("Invalid memory access");
  return static_cast<int64_t>(rt.memory[block].bytes.size());
}

// Text as stored in memory: UTF-8 with #KL_UTF8, else UTF-16 code units.
std::string Encode(const std::string& s, bool utf8) {
  // UTF-8 text is stored unchanged; otherwise each code point becomes little-endian UTF-16 units,
  // low byte first.
  if (utf8) return s;
  std::string out;
  for (uint32_t cp : DecodeUtf8(s)) {
    auto unit = [&](uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>(u >> 8);
    };
    // Code points above the BMP become a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving
    // 0xD800|0x3D = 0xD83D and 0xDC00|0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      unit(0xD800 | (cp >> 10));
      unit(0xDC00 | (cp & 0x3FF));
    } else
      unit(cp);
  }
  return out;
}

}  // namespace

void AddMemoryFunctions(BuiltinTable& t) {
  t.push_back({"allocatememory", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = 0;
                 // A size of 0 or less, a size above kMaxBlock, or a failed allocation all return
                 // the null pointer 0 instead of raising an error.
                 if (a[0].i <= 0 || a[0].i > kMaxBlock) return;
                 Interpreter::MemoryBlock b;
                 try {
                   b.bytes.assign(static_cast<size_t>(a[0].i), 0);
                 } catch (...) {
                   return;
                 }
                 b.live = true;
                 rt.memory.push_back(std::move(b));
                 // The new block's index goes into the high 32 bits with offset 0; the bytes start
                 // zero-filled.
                 r.i = static_cast<int64_t>(rt.memory.size() - 1) << 32;
               }});
  t.push_back({"freememory", 'v', "i", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // BlockSize raises an error for any pointer that is not a live block start, so
                 // freeing twice or freeing a pointer into the middle of a block is rejected
                 // before anything changes.
                 BlockSize(rt, a[0].i);
                 auto& b = rt.memory[static_cast<uint64_t>(a[0].i) >> 32];
                 b.live = false;
                 // Swapping with an empty vector releases the storage, which clear would keep. The
                 // slot itself stays, marked dead, and allocatememory here only appends, so the
                 // number is not given out again.
                 std::vector<uint8_t>().swap(b.bytes);
               }});
  t.push_back({"memorysize", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = BlockSize(rt, a[0].i);
               }});
  t.push_back({"pokeb", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // Each poke stores the low bytes of the value after a cast, so pokeb of 300
                 // stores 44.
                 Poke<int8_t>(rt, a[0].i, static_cast<int8_t>(a[1].i));
               }});
  t.push_back({"pokea", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 Poke<uint8_t>(rt, a[0].i, static_cast<uint8_t>(a[1].i));
               }});
  t.push_back({"pokew", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 Poke<int16_t>(rt, a[0].i, static_cast<int16_t>(a[1].i));
               }});
  t.push_back({"pokeu", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 Poke<uint16_t>(rt, a[0].i, static_cast<uint16_t>(a[1].i));
               }});
  t.push_back({"pokel", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 Poke<int32_t>(rt, a[0].i, static_cast<int32_t>(a[1].i));
               }});
  t.push_back({"pokeq", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 Poke<int64_t>(rt, a[0].i, a[1].i);
               }});
  t.push_back({"pokei", 'v', "ii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // pokei stores the same 8 bytes as pokeq.
                 Poke<int64_t>(rt, a[0].i, a[1].i);
               }});
  t.push_back({"poked", 'v', "id", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 Poke<double>(rt, a[0].i, a[1].d);
               }});
  t.push_back({"pokef", 'v', "id", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // The double is narrowed to float, so 4 bytes are written and precision beyond
                 // single is lost.
                 Poke<float>(rt, a[0].i, static_cast<float>(a[1].d));
               }});
  t.push_back({"peekb", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 // The signed and unsigned peeks differ only in extension: a byte stored as 200
                 // reads back as -56 through peekb and as 200 through peeka.
                 r.i = Peek<int8_t>(rt, a[0].i);
               }});
  t.push_back({"peeka", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Peek<uint8_t>(rt, a[0].i);
               }});
  t.push_back({"peekw", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Peek<int16_t>(rt, a[0].i);
               }});
  t.push_back({"peeku", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Peek<uint16_t>(rt, a[0].i);
               }});
  t.push_back({"peekl", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Peek<int32_t>(rt, a[0].i);
               }});
  t.push_back({"peekq", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Peek<int64_t>(rt, a[0].i);
               }});
  t.push_back({"peeki", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Peek<int64_t>(rt, a[0].i);
               }});
  t.push_back({"peekd", 'd', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.d = Peek<double>(rt, a[0].i);
               }});
  t.push_back({"peekf", 'd', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.d = Peek<float>(rt, a[0].i);
               }});
  // PokeS(ptr, s [, length, format]): writes the text and a terminating zero; returns the text's
  // bytes.
  t.push_back({"pokes", 'i', "is|ii", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
                 // A format argument of 2 selects UTF-8; any other value, or none, selects UTF-16.
                 bool utf8 = n > 3 && a[3].i == 2;
                 std::string bytes = Encode(a[1].s, utf8);
                 // A non-negative length counts code points; the text is cut at the byte offset of
                 // that code point and then encoded.
                 if (n > 2 && a[2].i >= 0)
                   bytes = Encode(std::string(a[1].s.substr(0, ByteOffset(a[1].s, a[2].i))), utf8);
                 // The terminator is one zero byte for UTF-8 and two for UTF-16.
                 size_t zero = utf8 ? 1 : 2;
                 // This Access covers the text and terminator together, so a span that runs past
                 // the block is checked before any byte is copied.
                 std::memcpy(rt.Access(a[0].i, static_cast<int64_t>(bytes.size() + zero)),
                             bytes.data(), bytes.size());
                 std::memset(rt.Access(a[0].i + static_cast<int64_t>(bytes.size()),
                                       static_cast<int64_t>(zero)),
                             0, zero);
                 // The result counts text bytes without the terminator: "hé" in UTF-16 returns 4
                 // while 6 bytes are written.
                 r.i = static_cast<int64_t>(bytes.size());
               }});
  t.push_back({"peeks", 's', "i|ii", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
                 bool utf8 = n > 2 && a[2].i == 2;
                 // A negative or absent limit means no limit; the limit counts bytes in UTF-8 mode
                 // and code units in UTF-16 mode, and a limit of 0 reads nothing.
                 int64_t limit = n > 1 && a[1].i >= 0 ? a[1].i : INT64_MAX;
                 std::vector<uint32_t> cps;
                 for (int64_t off = 0; static_cast<int64_t>(cps.size()) < limit;) {
                   if (utf8) {
                     // Each byte is checked on its own, so a text with no zero before the end of
                     // its block reaches an access check that fails.
                     uint8_t b = *rt.Access(a[0].i + off, 1);
                     if (b == 0) break;
                     r.s += static_cast<char>(b);
                     ++off;
                     if (static_cast<int64_t>(r.s.size()) >= limit) break;
                   } else {
                     uint16_t u;
                     std::memcpy(&u, rt.Access(a[0].i + off, 2), 2);
                     if (u == 0) break;
                     cps.push_back(u);
                     off += 2;
                   }
                 }
                 // The collected UTF-16 units are converted to a UTF-8 result only after the loop
                 // ends.
                 if (!utf8) r.s = EncodeUtf8(cps);
               }});
  t.push_back({"copymemory", 'v', "iii", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // Both ranges are checked before copying. memmove keeps overlapping ranges inside
                 // one block correct.
                 uint8_t* src = rt.Access(a[0].i, a[2].i);
                 uint8_t* dst = rt.Access(a[1].i, a[2].i);
                 std::memmove(dst, src, static_cast<size_t>(a[2].i));
               }});
  t.push_back({"fillmemory", 'v', "ii|i", [](Interpreter& rt, Slot* a, int n, Slot&, const Expr*) {
                 // Only the low byte of the fill value is used, and an absent third argument fills
                 // with zeros.
                 std::memset(rt.Access(a[0].i, a[1].i), n > 2 ? static_cast<int>(a[2].i & 0xFF) : 0,
                             static_cast<size_t>(a[1].i));
               }});
}

}  // namespace kl
