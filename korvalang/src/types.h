#pragma once
#include <cmath>
#include <cstdint>
#include <string>

namespace kl {

enum class Base : uint8_t {
  Void,
  Byte,
  Ascii,
  Word,
  Unicode,
  Long,
  Int,
  Float,
  Double,
  String,
  Struct
};

/// A value type. `id` names the structure (Struct) or the prototype of an
/// integer that holds a procedure address (-1: none).
struct Type {
  Base base = Base::Int;
  int id = -1;

  bool IsInt() const { return base >= Base::Byte && base <= Base::Int; }
  bool IsFloat() const { return base == Base::Float || base == Base::Double; }
  bool IsNumeric() const { return IsInt() || IsFloat(); }
  bool IsString() const { return base == Base::String; }
  bool IsStruct() const { return base == Base::Struct; }
  bool operator==(const Type& o) const { return base == o.base && id == o.id; }
};

inline Type IntType() { return {Base::Int, -1}; }
inline Type DoubleType() { return {Base::Double, -1}; }
inline Type StringType() { return {Base::String, -1}; }
inline Type VoidType() { return {Base::Void, -1}; }

/// The type named by a one-letter suffix (b a w u c l i q f d s); false otherwise.
bool BasicTypeFromSuffix(const std::string& key, Type& out);

/// A float as an integer: nearest, halves away from zero; out of range saturates, NaN is 0.
inline int64_t RoundToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9.2233720368547758e18) return INT64_MAX;
  if (v <= -9.2233720368547758e18) return INT64_MIN;
  return std::llround(v);
}

/// Wraps an integer to the width of `base`.
inline int64_t WrapInt(Base base, int64_t v) {
  switch (base) {
    case Base::Byte: return static_cast<int8_t>(v);
    case Base::Ascii: return static_cast<uint8_t>(v);
    case Base::Word: return static_cast<int16_t>(v);
    case Base::Unicode: return static_cast<uint16_t>(v);
    case Base::Long: return static_cast<int32_t>(v);
    default: return v;
  }
}

}  // namespace kl
