#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "types.h"

namespace kl {

struct Object {
  virtual ~Object() = default;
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
  std::vector<Slot> fields;
};

struct ArrayValue : Object {
  Type elem;
  std::vector<int64_t> dims;  // sizes (upper index + 1)
  std::vector<Slot> items;
};

struct ListValue : Object {
  Type elem;
  std::deque<Slot> items;  // grows without moving its elements
  int64_t cur = -1;
};

struct MapValue : Object {
  Type elem;
  std::map<std::string, Slot> items;
  std::map<std::string, Slot>::iterator cur;
  bool hasCur = false;
};

}  // namespace kl
