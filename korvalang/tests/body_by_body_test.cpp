// A program compiled only for its image is checked while it is parsed, and each procedure body
// is written as soon as it is checked (CompileRequest::onlyImage). Whatever the program, that
// compile must come out as a compile of the whole program: the same image bytes, or the same
// messages in the same order.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "front_end.h"
#include "program_image.h"

namespace {

struct Outcome {
  std::string image;
  std::string messages;
  size_t written = 0;  // procedure bodies written as soon as they were checked
};

Outcome Compile(const std::map<std::string, std::string>& sources, bool onlyImage,
                kl::PrefixCache* cache = nullptr) {
  kl::MemorySources files(sources);
  kl::Diagnostics diags;
  kl::CompileRequest request{"/t/main.kl", "/t/", {}, {}, onlyImage};
  auto program = kl::CompileSource(request, files, diags, cache);
  Outcome out;
  for (const kl::Diagnostic& d : diags.List())
    out.messages += d.file + ":" + std::to_string(d.line) + ": " + d.message + "\n";
  if (!program) return out;
  out.image = kl::SaveProgramImage(*program);
  for (size_t k = 0; k < program->procs.size(); ++k)
    out.written += !program->written.Section(k).empty();
  return out;
}

// A start that calls procedures in any order and reads a data section at the end, as a test
// program's framework does, then the test file.
std::string Start(const std::string& more = "") {
  return "Global counter\n"
         "Procedure Report(Name$)\n  Restore Names\n  Read.s n$\n  Note(n$ + Name$)\n"
         "EndProcedure\n"
         "Procedure Note(Text$)\n  PrintN(Text$)\nEndProcedure\n" +
         more + "XIncludeFile \"tests.kli\"\n";
}

std::string End() {
  return "Report(\"x\")\nDataSection\n  Names:\n  Data.s \"n\"\n  Data.i @One()\n"
         "EndDataSection\n";
}

struct Case {
  const char* what;
  std::string main, tests;
  bool written;  // some bodies are written as soon as checked
};

TEST(BodyByBody, ComesOutAsTheWholeProgram) {
  const Case cases[] = {
      {"plain tests after the start", Start() + End(),
       "Procedure One()\n  counter = counter + 1\n  If counter > 1 : Note(\"big\") : EndIf\n"
       "EndProcedure\nProcedure Two()\n  Protected x.d = counter / 2\n  Debug x\nEndProcedure\n",
       true},
      {"a procedure called before its definition", Start() + End(),
       "Procedure One()\n  Later(2)\nEndProcedure\nProcedure Later(n)\n  Debug n\nEndProcedure\n",
       false},
      {"a Declare, then a call that takes its default value", Start() + End(),
       "Declare Later(n = 5)\nProcedure One()\n  Later()\nEndProcedure\n"
       "Procedure Later(n = 7)\n  Debug n\nEndProcedure\n",
       false},
      {"a Declare that disagrees with its procedure", Start() + End(),
       "Declare Later(n)\nProcedure One()\n  Later(1)\nEndProcedure\n"
       "Procedure Later(n.s)\n  Debug n\nEndProcedure\n",
       false},
      {"errors in several bodies and in the main code", Start() + "y = 1 +\n" + End(),
       "Procedure One()\n  x = \"a\" + 1\nEndProcedure\nProcedure Two()\n  Nowhere()\n"
       "EndProcedure\nProcedure Three()\n  Restore Missing\nEndProcedure\n",
       false},
      {"a Restore of a label never defined, the only error", Start() + End(),
       "Restore Nowhere\nProcedure One()\n  Debug 1\nEndProcedure\n", false},
      {"a later procedure by the name of a library function", Start() + End(),
       "Procedure One()\n  PrintN(Str(1))\nEndProcedure\nProcedure.s Str(n)\n"
       "  ProcedureReturn \"s\"\nEndProcedure\n",
       false},
      {"Static values, default values and a Restore further on", Start() + End(),
       "Procedure One()\n  Static s = 4\n  s = s + 1\nEndProcedure\n"
       "Procedure Two(a = 2)\n  Debug a\nEndProcedure\n"
       "Procedure Three()\n  Restore Names\n  Two()\nEndProcedure\n"
       "Procedure Four()\n  Global g.d = 1.5\n  Dim a(3)\n  a(1) = g\nEndProcedure\n",
       true},
      {"default values computed, taken by calls in later bodies", Start() + End(),
       "Procedure F(a = 7 % 3, b.d = 2)\n  Debug a + b\nEndProcedure\n"
       "Procedure One()\n  F()\nEndProcedure\nProcedure Two()\n  F(1)\nEndProcedure\n",
       true},
      {"structures, prototypes and collections of the test file", Start() + End(),
       "Structure P\n  x.i\nEndStructure\nPrototype.i Fn(n)\n"
       "Procedure Two(n)\n  ProcedureReturn n * 2\nEndProcedure\n"
       "Procedure One()\n  Define p.P\n  p\\x = 3\n  NewList l()\n  AddElement(l())\n"
       "  f.Fn = @Two()\n  Debug f(p\\x)\nEndProcedure\n",
       true},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> sources = {{"/t/main.kl", c.main},
                                                  {"/t/tests.kli", c.tests}};
    Outcome whole = Compile(sources, false);
    Outcome byBody = Compile(sources, true);
    EXPECT_EQ(whole.messages, byBody.messages) << c.what;
    EXPECT_EQ(whole.image, byBody.image) << c.what;
    EXPECT_EQ(c.written, byBody.written > 0) << c.what;
    kl::PrefixCache cache;
    for (int round = 0; round < 2; ++round) {
      Outcome kept = Compile(sources, true, &cache);
      EXPECT_EQ(whole.messages, kept.messages) << c.what << ", round " << round;
      EXPECT_EQ(whole.image, kept.image) << c.what << ", round " << round;
    }
  }
}

}  // namespace
