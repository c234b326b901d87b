// Console, program parameters, environment, time and runtime-error handling.
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "builtins.h"
#include "interpreter.h"

namespace kl {

void AddSystemFunctions(BuiltinTable& t) {
  t.push_back(
      {"openconsole", 'i', "|s", [](Interpreter&, Slot*, int, Slot& r, const Expr*) { r.i = 1; }});
  t.push_back({"closeconsole", 'v', "",
               [](Interpreter& rt, Slot*, int, Slot&, const Expr*) { rt.FlushOutput(); }});
  t.push_back({"print", 'v', "s",
               [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) { rt.Write(a[0].s); }});
  t.push_back({"printn", 'v', "s",
               [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) { rt.Write(a[0].s + "\n"); }});
  t.push_back(
      {"countprogramparameters", 'i', "", [](Interpreter& rt, Slot*, int, Slot& r, const Expr*) {
         r.i = static_cast<int64_t>(rt.params.size());
       }});
  t.push_back(
      {"programparameter", 's', "|i", [](Interpreter& rt, Slot* a, int n, Slot& r, const Expr*) {
         // Without an argument the next parameter in sequence is read and nextParam advances even
         // past the end; an explicit index leaves the counter alone. An index out of range gives
         // an empty string.
         int64_t k = n > 0 ? a[0].i : static_cast<int64_t>(rt.nextParam++);
         if (k >= 0 && k < static_cast<int64_t>(rt.params.size()))
           r.s = rt.params[static_cast<size_t>(k)];
       }});
  t.push_back(
      {"getenvironmentvariable", 's', "s", [](Interpreter&, Slot* a, int, Slot& r, const Expr*) {
         const char* v = std::getenv(a[0].s.c_str());
         // A variable that is not set gives an empty string.
         if (v) r.s = v;
       }});
  t.push_back(
      {"setenvironmentvariable", 'v', "ss", [](Interpreter&, Slot* a, int, Slot&, const Expr*) {
         // Names that are empty or contain '=' are skipped, since POSIX setenv rejects them; an
         // existing value is overwritten.
         if (!a[0].s.empty() && a[0].s.find('=') == std::string::npos)
           setenv(a[0].s.c_str(), a[1].s.c_str(), 1);
       }});
  t.push_back(
      {"removeenvironmentvariable", 'v', "s", [](Interpreter&, Slot* a, int, Slot&, const Expr*) {
         if (!a[0].s.empty() && a[0].s.find('=') == std::string::npos) unsetenv(a[0].s.c_str());
       }});
  t.push_back({"elapsedmilliseconds", 'i', "", [](Interpreter&, Slot*, int, Slot& r, const Expr*) {
                 // The steady clock's epoch is unspecified, so only differences between two
                 // readings mean anything.
                 r.i = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
               }});
  t.push_back({"date", 'i', "", [](Interpreter&, Slot*, int, Slot& r, const Expr*) {
                 // The result is the current time in seconds since the epoch.
                 r.i = static_cast<int64_t>(std::time(nullptr));
               }});
  t.push_back({"delay", 'v', "i", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // The flush comes before the pause, so earlier output is visible while waiting;
                 // zero or negative delays do not sleep.
                 rt.FlushOutput();
                 if (a[0].i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a[0].i));
               }});
  t.push_back({"onerrorcall", 'v', "i", [](Interpreter& rt, Slot* a, int, Slot&, const Expr*) {
                 // Only the value is stored in rt.errorHandler; errormessage, errorfile and
                 // errorline read back the rt fields as they stand.
                 rt.errorHandler = a[0].i;
               }});
  t.push_back({"errormessage", 's', "",
               [](Interpreter& rt, Slot*, int, Slot& r, const Expr*) { r.s = rt.errorMessage; }});
  t.push_back({"errorfile", 's', "",
               [](Interpreter& rt, Slot*, int, Slot& r, const Expr*) { r.s = rt.errorFile; }});
  t.push_back({"errorline", 'i', "",
               [](Interpreter& rt, Slot*, int, Slot& r, const Expr*) { r.i = rt.errorLine; }});
}

}  // namespace kl
