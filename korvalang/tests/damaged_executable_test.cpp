// Executables with one bit flipped in the program they carry (its sources, its checked
// program, its trailer) or in the mark that tells them from the compiler: each runs as
// itself or refuses to run, never as another program, never dying of a signal or hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDamagedExitCode = 4;
constexpr char kDamaged[] = "Runtime error: the program in this executable is damaged\n";
// Only a guard against a hang: a run here takes milliseconds.
constexpr unsigned kHangGuardSeconds = 120;
// One bit in every this many bytes of each program is flipped.
constexpr size_t kStride = 23;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Outcome {
  int status = 0;
  std::string out, err;
  bool operator==(const Outcome&) const = default;
};

// Small real programs: arrays, lists, maps, structures, procedures, prototypes, data, text.
const char* const kPrograms[] = {
    R"(Structure Point
  x.i
  y.d
  name$
EndStructure
Dim grid.i(4, 3)
For i = 0 To 4 : For j = 0 To 3 : grid(i, j) = i * j : Next : Next
ReDim grid(4, 5)
p.Point\x = grid(4, 3) : p\y = 2.5 : p\name$ = "pt"
PrintN(p\name$ + Str(p\x) + " " + StrD(p\y) + " " + Str(ArraySize(grid(), 2)))
)",
    R"(Prototype.i Op(a, b)
Procedure.i Add(a, b) : ProcedureReturn a + b : EndProcedure
Procedure.i Fact(n)
  If n <= 1 : ProcedureReturn 1 : EndIf
  ProcedureReturn n * Fact(n - 1)
EndProcedure
f.Op = @Add()
NewList items.s()
For k = 1 To 5 : AddElement(items()) : items() = LSet(Str(k), k, "*") : Next
ForEach items() : line$ = line$ + items() + "," : Next
NewMap ages.i()
ages("ann") = 31 : ages("bo") = f(20, 2)
PrintN(line$ + " " + Str(ages("bo")) + " " + Str(Fact(10)) + " " + Str(MapSize(ages())))
End 2
)",
    R"(Procedure.s Shout(text$, times = 2)
  Protected r$, i
  For i = 1 To times : r$ = r$ + UCase(text$) + "!" : Next
  ProcedureReturn r$
EndProcedure
Restore Values
Read.i count
total.d = 0
While count > 0
  Read.d v : total = total + v : count = count - 1
Wend
Select Int(total)
  Case 6 : PrintN(Shout("six") + " " + StrD(total, 2))
  Default : PrintN("other")
EndSelect
*m = AllocateMemory(16) : PokeL(*m + 4, 77) : PrintN(Str(PeekL(*m + 4)))
DataSection
  Values: : Data.i 3 : Data.d 1.5, 2.25, 2.25
EndDataSection
)",
};

class DamagedExecutable : public testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kl_damaged_" + std::to_string(getpid()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  Outcome Run(const fs::path& exe) {
    pid_t child = fork();
    if (child == 0) {
      int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int none = open("/dev/null", O_RDONLY);
      dup2(none, 0);
      dup2(out, 1);
      dup2(err, 2);
      alarm(kHangGuardSeconds);  // a pending alarm survives exec
      execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    Outcome o;
    waitpid(child, &o.status, 0);
    o.out = ReadFile(dir / "out");
    o.err = ReadFile(dir / "err");
    return o;
  }
};

// Where the embedded program lies: the payload and its 24-byte trailer at the end, and the
// mark that makes the binary an executable.
std::vector<size_t> FlipPlaces(const std::string& exe) {
  uint64_t length = 0;
  std::memcpy(&length, exe.data() + exe.size() - 24, 8);
  std::vector<size_t> places;
  size_t start = exe.size() - 24 - length;
  for (size_t at = start; at < exe.size() - 24; at += kStride) places.push_back(at);
  for (size_t at = exe.size() - 24; at < exe.size(); ++at) places.push_back(at);
  size_t mark = exe.rfind("klprogrm", start);
  EXPECT_NE(std::string::npos, mark);
  for (size_t at = mark; mark != std::string::npos && at < mark + 8; ++at) places.push_back(at);
  return places;
}

bool Patch(const fs::path& file, size_t at, char byte) {
  int fd = open(file.c_str(), O_WRONLY | O_CLOEXEC);
  bool ok = fd >= 0 && pwrite(fd, &byte, 1, static_cast<off_t>(at)) == 1;
  return close(fd) == 0 && ok;
}

TEST_F(DamagedExecutable, AFlippedBitGivesItsOwnOutputOrARefusal) {
  int executables = 0, refused = 0, asBefore = 0;
  for (const char* text : kPrograms) {
    std::ofstream(dir / "p.kl") << text;
    std::string compile = std::string("'") + KLCOMPILER + "' '" + (dir / "p.kl").string() +
                          "' -o '" + (dir / "p").string() + "'";
    ASSERT_EQ(0, std::system(compile.c_str()));
    Outcome before = Run(dir / "p");
    ASSERT_TRUE(WIFEXITED(before.status));
    ASSERT_NE(kDamagedExitCode, WEXITSTATUS(before.status));
    ASSERT_FALSE(before.out.empty());
    ASSERT_EQ("", before.err);
    std::string exe = ReadFile(dir / "p");
    for (size_t at : FlipPlaces(exe)) {
      // The same file each time, changed in one byte and put back after the run.
      char flipped = static_cast<char>(exe[at] ^ (1 << (at % 8)));
      ASSERT_TRUE(Patch(dir / "p", at, flipped));
      Outcome after = Run(dir / "p");
      ASSERT_TRUE(Patch(dir / "p", at, exe[at]));
      ++executables;
      bool refusal = WIFEXITED(after.status) && WEXITSTATUS(after.status) == kDamagedExitCode &&
                     after.out.empty() && after.err == kDamaged;
      refused += refusal;
      asBefore += after == before;
      EXPECT_TRUE(refusal || after == before)
          << "byte " << at << " of " << exe.size() << ": status " << after.status << "\n"
          << after.out << after.err;
    }
  }
  std::cout << executables << " executables: " << refused << " refused, " << asBefore
            << " ran as before\n";
  EXPECT_EQ(executables, refused + asBefore);
}

}  // namespace
