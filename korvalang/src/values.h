#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

namespace kl {

enum class ObjectKind : uint8_t { kStruct, kArray, kList, kMap };

/// A structure, array, list or map. Each knows its kind: a slot holds whatever its program
/// put there, and a program read from an executable is not trusted to agree with itself.
struct Object {
  explicit Object(ObjectKind k) : kind(k) {}
  virtual ~Object() = default;
  const ObjectKind kind;
};

/// A number as a variable, field or element holds it, by its static type.
struct Number {
  union {
    int64_t i = 0;
    double d;
  };
};

/// Storage of one variable, field or element: a number, a string or an object
/// (structure, array, list or map), by its static type.
struct Slot : Number {
  std::string s;
  std::shared_ptr<Object> o;
};

struct StructValue : Object {
  static constexpr ObjectKind kKind = ObjectKind::kStruct;
  StructValue() : Object(kKind) {}
  std::vector<Slot> fields;
};

struct ArrayValue : Object {
  static constexpr ObjectKind kKind = ObjectKind::kArray;
  ArrayValue() : Object(kKind) {}
  Type elem;
  std::vector<int64_t> dims;  // sizes (upper index + 1)
  std::vector<Slot> items;
};

/// A list of numbers keeps them as numbers alone, in an eighth of the room of a Slot each
/// (a million-element list takes 8 MB instead of 56); other lists keep Slots. Both grow at
/// either end without moving their elements.
struct ListValue : Object {
  static constexpr ObjectKind kKind = ObjectKind::kList;
  explicit ListValue(Type t) : Object(kKind), elem(t) {}
  const Type elem;
  std::deque<Slot> items;      // strings and structures
  std::deque<Number> numbers;  // numbers
  int64_t cur = -1;

  int64_t Size() const {
    return static_cast<int64_t>(elem.IsNumeric() ? numbers.size() : items.size());
  }
  /// Calls `f` with the element container in use.
  template <typename F>
  decltype(auto) Elements(F f) {
    return elem.IsNumeric() ? f(numbers) : f(items);
  }
};

struct MapValue : Object {
  static constexpr ObjectKind kKind = ObjectKind::kMap;
  MapValue() : Object(kKind) {}
  Type elem;
  std::map<std::string, Slot> items;
  std::map<std::string, Slot>::iterator cur;
  bool hasCur = false;
};

/// `o` as a `T` (StructValue, ArrayValue, ListValue or MapValue); null when it is none or
/// another kind.
template <typename T>
T* ObjectAs(Object* o) {
  return o && o->kind == T::kKind ? static_cast<T*>(o) : nullptr;
}

}  // namespace kl
