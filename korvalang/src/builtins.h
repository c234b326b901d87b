#pragma once
#include <string>
#include <vector>

#include "ast.h"
#include "values.h"

namespace kl {

class Interpreter;

/// A library function. `args` hold the converted arguments (count `n`); the
/// result goes to `ret`. `call` gives the argument types (bit k of call->ival is
/// set when numeric argument k is a float).
using BuiltinFn = void (*)(Interpreter& rt, Slot* args, int n, Slot& ret, const Expr* call);

/// Parameter codes: i integer, d float, s string, n any number, L list, A array,
/// M map; a '|' starts the optional ones. Result codes: i d s v (none), n (float
/// when any numeric argument is a float).
struct Builtin {
  const char* name;  // lower case
  char ret;
  const char* params;
  BuiltinFn fn;
};

using BuiltinTable = std::vector<Builtin>;

/// The list, array or map object passed for an L, A or M parameter (null when
/// the collection was never created). The argument holds the variable's slot.
inline Object* CollectionArg(const Slot& arg) { return reinterpret_cast<Slot*>(arg.i)->o.get(); }

void AddStringFunctions(BuiltinTable& t);
void AddMathFunctions(BuiltinTable& t);
void AddMemoryFunctions(BuiltinTable& t);
void AddFileFunctions(BuiltinTable& t);
void AddCollectionFunctions(BuiltinTable& t);
void AddSystemFunctions(BuiltinTable& t);

/// Every library function, built once.
const BuiltinTable& Builtins();

/// Index of the named function (lower-case key), -1 when none.
int FindBuiltin(const std::string& key);

}  // namespace kl
