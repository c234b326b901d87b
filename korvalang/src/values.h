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

/// Storage of one variable, field or element: a number, a string or an object
/// (structure, array, list or map), by its static type.
struct Slot {
  union {
    int64_t i;
    double d;
  };
  std::string s;
  std::shared_ptr<Object> o;
  Slot() : i(0) {}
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

struct ListValue : Object {
  static constexpr ObjectKind kKind = ObjectKind::kList;
  ListValue() : Object(kKind) {}
  Type elem;
  std::deque<Slot> items;  // grows without moving its elements
  int64_t cur = -1;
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
