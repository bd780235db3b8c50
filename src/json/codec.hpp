#pragma once
// Codec<T> says how one C++ type is read from a Value and written:
//   static Status read(const Value& v, T& out);
//   static void write(Writer& w, const T& x);
// This file has the plain kinds:
//   std::string         a JSON string only (std::string_view and string
//                       literals can be written too)
//   bool                true or false only
//   int64_t … uint8_t   a JSON integer within range; a floating point number is
//                       refused even when whole (5.0, 1e3)
//   double              any JSON number, integers converted; written null
//                       when not finite
//   std::optional<X>    X, or null (none); absent keys are the record's business
//   std::vector<X>      a JSON array, elements read as X one by one
//   RawJson             any JSON value, kept as compact text and written as-is
//   Value               any JSON value, kept as a tree
//   std::monostate      written as null (a command with no result value)
// Records and enums get their codecs from record.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "json/error.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace pelvaro::json {

template <>
struct Codec<std::string> {
  [[nodiscard]] static Status read(const Value& v, std::string& out) {
    if (!v.is_string()) return invalid_type(v, "a string");
    out = v.as_string();
    return {};
  }
  static void write(Writer& w, const std::string& s) { w.string(s); }
};

// Write-only conveniences for texts that are not std::string.
template <>
struct Codec<std::string_view> {
  static void write(Writer& w, std::string_view s) { w.string(s); }
};
template <>
struct Codec<const char*> {
  static void write(Writer& w, const char* s) { w.string(s); }
};
template <std::size_t N>
struct Codec<char[N]> {
  static void write(Writer& w, const char (&s)[N]) { w.string(std::string_view(s, N - 1)); }
};

template <>
struct Codec<bool> {
  [[nodiscard]] static Status read(const Value& v, bool& out) {
    if (!v.is_bool()) return invalid_type(v, "a boolean");
    out = v.as_bool();
    return {};
  }
  static void write(Writer& w, bool b) { w.boolean(b); }
};

template <class I>
concept JsonInteger = std::is_same_v<I, std::int64_t> || std::is_same_v<I, std::int32_t> ||
                      std::is_same_v<I, std::int16_t> || std::is_same_v<I, std::int8_t> ||
                      std::is_same_v<I, std::uint64_t> || std::is_same_v<I, std::uint32_t> ||
                      std::is_same_v<I, std::uint16_t> || std::is_same_v<I, std::uint8_t>;

template <JsonInteger I>
struct Codec<I> {
  [[nodiscard]] static Status read(const Value& v, I& out) {
    constexpr std::string_view name = number_kind_name<I>();
    if (v.kind() == Value::Kind::Int) {
      if (!std::in_range<I>(v.as_int())) return invalid_value(v, name);
      out = static_cast<I>(v.as_int());
      return {};
    }
    if (v.kind() == Value::Kind::UInt) {
      if (!std::in_range<I>(v.as_uint())) return invalid_value(v, name);
      out = static_cast<I>(v.as_uint());
      return {};
    }
    return invalid_type(v, name);
  }
  static void write(Writer& w, I x) {
    if constexpr (std::is_signed_v<I>) {
      w.integer(x);
    } else {
      w.unsigned_integer(x);
    }
  }
};

template <>
struct Codec<double> {
  [[nodiscard]] static Status read(const Value& v, double& out) {
    if (!v.is_number()) return invalid_type(v, "f64");
    out = v.number_as_double();
    return {};
  }
  static void write(Writer& w, double d) { w.number(d); }
};

template <class X>
struct Codec<std::optional<X>> {
  [[nodiscard]] static Status read(const Value& v, std::optional<X>& out) {
    if (v.is_null()) {
      out.reset();
      return {};
    }
    out.emplace();
    return Codec<X>::read(v, *out);
  }
  static void write(Writer& w, const std::optional<X>& x) {
    if (x) {
      Codec<X>::write(w, *x);
    } else {
      w.null();
    }
  }
};

template <class X>
struct Codec<std::vector<X>> {
  static_assert(!std::is_same_v<X, bool>, "use std::vector<char> or a record for flag lists");
  [[nodiscard]] static Status read(const Value& v, std::vector<X>& out) {
    if (!v.is_array()) return invalid_type(v, "a sequence");
    const auto& items = v.as_array();
    out.clear();
    out.reserve(items.size());
    for (const auto& item : items) {
      out.emplace_back();
      if (auto s = Codec<X>::read(item, out.back()); !s) return s;
    }
    return {};
  }
  static void write(Writer& w, const std::vector<X>& xs) {
    w.begin_array();
    for (const auto& x : xs) Codec<X>::write(w, x);
    w.end_array();
  }
};

// JSON text that is embedded as it stands when written (a stored payload).
// Reading keeps the value's compact text.
struct RawJson {
  std::string text = "null";
  friend bool operator==(const RawJson&, const RawJson&) = default;
};

// Compact text of a value tree; members in the tree's order.
void write_value(Writer& w, const Value& v);
std::string to_json_text(const Value& v);

template <>
struct Codec<Value> {
  [[nodiscard]] static Status read(const Value& v, Value& out) {
    out = v;
    return {};
  }
  static void write(Writer& w, const Value& v) { write_value(w, v); }
};

template <>
struct Codec<RawJson> {
  [[nodiscard]] static Status read(const Value& v, RawJson& out) {
    out.text = to_json_text(v);
    return {};
  }
  static void write(Writer& w, const RawJson& r) { w.raw(r.text); }
};

template <>
struct Codec<std::monostate> {
  [[nodiscard]] static Status read(const Value& v, std::monostate&) {
    if (!v.is_null()) return invalid_type(v, "unit");
    return {};
  }
  static void write(Writer& w, std::monostate) { w.null(); }
};

template <>
struct Codec<ObjectBuilder> {
  static void write(Writer& w, const ObjectBuilder& o) { o.write(w); }
};

}  // namespace pelvaro::json
