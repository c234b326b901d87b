// Numbered files. Descriptors opened with OpenDescriptor are written with one
// write() per call, unbuffered, so a reader sees each message whole.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "builtins.h"
#include "interpreter.h"

namespace kl {
namespace {

using OpenFile = Interpreter::OpenFile;

OpenFile* Find(Interpreter& rt, int64_t n) {
  auto it = rt.files.find(n);
  return it == rt.files.end() ? nullptr : &it->second;
}

void Close(Interpreter& rt, int64_t n) {
  auto it = rt.files.find(n);
  if (it == rt.files.end()) return;
  // Entries opened by opendescriptor carry no FILE, so closing them only forgets the number and
  // leaves the descriptor itself open.
  if (it->second.fp) std::fclose(it->second.fp);
  rt.files.erase(it);
}

// Registers an opened file under the asked number (or a new one for #KL_Any).
int64_t Register(Interpreter& rt, int64_t n, OpenFile f) {
  if (n == -1) n = rt.nextFileNumber++;
  // Closing first means reopening a number replaces its earlier file instead of leaving it open
  // and unreachable.
  Close(rt, n);
  rt.files[n] = f;
  // Callers read 0 as failure, so a file registered under number 0 reports 1.
  return n == 0 ? 1 : n;
}

int64_t Open(Interpreter& rt, Slot* a, const char* mode) {
  FILE* fp = std::fopen(a[1].s.c_str(), mode);
  // On fopen failure 0 is returned before Register, so a file already under that number stays
  // open.
  if (!fp) return 0;
  return Register(rt, a[0].i, {fp, -1, false});
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // A write may take only part of the data; the loop resends the rest and retries calls cut
    // short by a signal (EINTR).
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int64_t Write(Interpreter& rt, int64_t n, const char* data, size_t size) {
  OpenFile* f = Find(rt, n);
  if (!f) return 0;
  // Before a descriptor write rt.FlushOutput runs, so what it flushes lands ahead of these bytes.
  if (f->descriptor) rt.FlushOutput();
  // A descriptor write returns the full size or 0; a FILE write returns what fwrite took.
  if (f->descriptor) return WriteAll(f->fd, data, size) ? static_cast<int64_t>(size) : 0;
  return static_cast<int64_t>(std::fwrite(data, 1, size, f->fp));
}

}  // namespace

void AddFileFunctions(BuiltinTable& t) {
  t.push_back({"createfile", 'i', "is", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Open(rt, a, "w+b");
               }});
  t.push_back({"openfile", 'i', "is", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 // "r+b" fails on a missing file and "w+b" would truncate an existing one, so the
                 // file is created here first and then opened for reading and writing.
                 int fd = ::open(a[1].s.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
                 if (fd >= 0) ::close(fd);
                 r.i = Open(rt, a, "r+b");
               }});
  t.push_back({"readfile", 'i', "is", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Open(rt, a, "rb");
               }});
  t.push_back({"closefile", 'v', "i",
               [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) { Close(rt, a[0].i); }});
  t.push_back({"writestring", 'i', "is|i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 r.i = Write(rt, a[0].i, a[1].s.data(), a[1].s.size());
               }});
  t.push_back(
      {"writestringn", 'i', "is|i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
         // Text and newline go out in one Write, so a descriptor reader gets the line from a
         // single write().
         std::string line = a[1].s + "\n";
         r.i = Write(rt, a[0].i, line.data(), line.size());
       }});
  t.push_back({"readstring", 's', "i|i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 OpenFile* f = Find(rt, a[0].i);
                 if (!f || !f->fp) return;
                 // Reads up to a line end, which is not kept: "ab\r\ncd" gives "ab" and then "cd";
                 // a lone \r also ends a line, and the character after it is pushed back.
                 for (int c; (c = std::fgetc(f->fp)) != EOF;) {
                   if (c == '\n') break;
                   if (c == '\r') {
                     int d = std::fgetc(f->fp);
                     if (d != '\n' && d != EOF) std::ungetc(d, f->fp);
                     break;
                   }
                   r.s += static_cast<char>(c);
                 }
               }});
  t.push_back({"writedata", 'i', "iii", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 const uint8_t* p = rt.Access(a[1].i, a[2].i);
                 r.i = Write(rt, a[0].i, reinterpret_cast<const char*>(p),
                             static_cast<size_t>(a[2].i));
               }});
  t.push_back({"readdata", 'i', "iii", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 uint8_t* p = rt.Access(a[1].i, a[2].i);
                 OpenFile* f = Find(rt, a[0].i);
                 r.i = f && f->fp ? static_cast<int64_t>(
                                        std::fread(p, 1, static_cast<size_t>(a[2].i), f->fp))
                                  : 0;
               }});
  t.push_back({"eof", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 OpenFile* f = Find(rt, a[0].i);
                 if (!f || !f->fp) {
                   r.i = 1;
                   return;
                 }
                 // Peeks one character and pushes it back, so end of file is seen before a read
                 // fails; an unknown number counts as at end.
                 int c = std::fgetc(f->fp);
                 r.i = c == EOF;
                 if (c != EOF) std::ungetc(c, f->fp);
               }});
  t.push_back({"lof", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
                 OpenFile* f = Find(rt, a[0].i);
                 struct stat st {};
                 // fflush first so bytes still in the FILE buffer count in st_size; failure or no
                 // FILE gives 0.
                 r.i = f && f->fp && (std::fflush(f->fp), fstat(fileno(f->fp), &st) == 0)
                           ? st.st_size
                           : 0;
               }});
  t.push_back(
      {"flushfilebuffers", 'i', "i", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
         OpenFile* f = Find(rt, a[0].i);
         // Returns 1 for any open number, descriptor entries included, though only a FILE has a
         // buffer to flush.
         r.i = f != nullptr;
         if (f && f->fp) std::fflush(f->fp);
       }});
  t.push_back({"filesize", 'i', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 struct stat st {};
                 // -1 when stat fails (for example no such file), -2 for a directory, otherwise
                 // the size in bytes.
                 r.i = stat(a[0].s.c_str(), &st) != 0 ? -1 : S_ISDIR(st.st_mode) ? -2 : st.st_size;
               }});
  t.push_back({"deletefile", 'i', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
                 r.i = ::unlink(a[0].s.c_str()) == 0;
               }});
  t.push_back(
      {"opendescriptor", 'i', "ii", [](Interpreter& rt, Slot* a, int, Slot& r, const Expr*) {
         // Numbers outside 0..INT32_MAX become -1 before the cast, so none wraps into another
         // descriptor.
         int fd = a[1].i < 0 || a[1].i > INT32_MAX ? -1 : static_cast<int>(a[1].i);
         int flags = fd < 0 ? -1 : fcntl(fd, F_GETFL);
         // F_GETFL fails on a descriptor that is not open; one opened read-only is refused too,
         // since these entries are only written to.
         if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) {
           r.i = 0;
           return;
         }
         r.i = Register(rt, a[0].i, {nullptr, fd, true});
       }});
}

}  // namespace kl
