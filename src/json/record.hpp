#pragma once
// Records and enums are defined by a plain struct plus a declarative table;
// the same table drives reading and writing. No type has hand-written JSON
// code.
//
// ---------------------------------------------------------------------------
// How to declare a type (copy this pattern; see json/types/*.hpp)
// ---------------------------------------------------------------------------
//
//   #include "json/record.hpp"
//
//   namespace pelvaro {
//
//   struct Thing {
//     std::string id;                         // required text
//     std::optional<std::string> note;        // optional: absent or null = none
//     std::int64_t amount = 0;                // required signed 64-bit
//     std::vector<ThingLine> lines;           // required list of a record
//     bool active = true;                     // defaulted: absent = true
//   };
//
//   enum class Colour : std::uint8_t { Red, Blue };   // enum without data
//
//   // Adjacently tagged enum: {"kind":"box","config":{...}} or ["box",{...}].
//   // Declare the alternatives at namespace scope (nested structs with
//   // member initializers are not default-constructible until the enclosing
//   // struct is complete, which breaks std::variant) and alias them inside.
//   struct ShapeBox { std::uint32_t width = 0; };
//   struct ShapeBall { std::optional<double> radius; };
//   struct Shape {
//     using Box = ShapeBox;
//     using Ball = ShapeBall;
//     std::variant<Box, Ball> value;          // alternatives in tag order
//   };
//
//   }  // namespace pelvaro
//
//   namespace pelvaro::json {
//
//   template <>
//   struct Record<Thing> {
//     static constexpr std::string_view name = "Thing";   // "struct Thing"
//     static constexpr auto fields = std::tuple{           // declaration order
//         field("id", &Thing::id),
//         field("note", &Thing::note),
//         field("amount", &Thing::amount),
//         field("lines", &Thing::lines),
//         field("active", &Thing::active).defaulted(),   // keeps `= true`
//     };
//   };
//   // A second accepted key: field("product_id", &X::product_id).also_key("productId")
//   // An optional field that may also be left off the array form's end:
//   //   field("note", &Thing::note).defaulted()
//
//   template <>
//   struct UnitEnum<Colour> {
//     static constexpr std::string_view name = "Colour";
//     static constexpr std::array variants{
//         UnitVariant<Colour>{"red", Colour::Red},
//         UnitVariant<Colour>{"blue", Colour::Blue},
//     };
//   };
//
//   // Each alternative is a record of its own; its `name` serves only the
//   // table (the variant's naming text comes from the enum).
//   template <>
//   struct Record<ShapeBox> {
//     static constexpr std::string_view name = "Shape::Box";
//     static constexpr auto fields = std::tuple{field("width", &ShapeBox::width)};
//   };
//   template <> struct Record<ShapeBall> { ... };
//
//   template <>
//   struct TaggedEnum<Shape> {
//     static constexpr std::string_view name = "Shape";  // "adjacently tagged enum Shape"
//     static constexpr std::string_view tag_key = "kind";
//     static constexpr std::string_view content_key = "config";
//     static constexpr auto value = &Shape::value;
//     static constexpr std::array variants{               // same order as the std::variant
//         TaggedVariant{"box", "Box"},                      // "struct variant Shape::Box"
//         TaggedVariant{"ball", "Ball"},
//     };
//   };
//
//   }  // namespace pelvaro::json
//
// Then: json::read<Thing>(value), json::read_straight<Thing>(text),
// json::to_json(thing), writer.value(thing) (see json/json.hpp).
//
// ---------------------------------------------------------------------------
// Rules the tables give
// ---------------------------------------------------------------------------
// Field presence: a std::optional member is optional (absent or null = none;
// in the array form its element must still be there, null or not); a field
// marked .defaulted() may be absent and may be left off the end of the array
// form, keeping the value the struct's initializer gives; every other field
// is required.
//
// Record, object form: members are visited in the tree's order (sorted for a
// call document, text order for straight text); unknown keys are skipped; the
// first value that cannot be read ends reading with its reason; a field given
// twice (repeated key, or both of its keys) is "duplicate field `key`"; then
// the first required field not given, in declaration order, is
// "missing field `key`".
// Record, array form: elements are the fields in declaration order. When the
// array ends before a field without default: "invalid length {i}, expected
// struct X with N elements", i being that field's 0-based position; defaulted
// fields after the end keep their defaults; more than N elements: "invalid
// length {len}, expected fewer elements in array" after all N fields read.
// Anything else: "invalid type: {found}, expected struct X".
//
// Unit enum: a string naming the variant (whole, case-sensitive), or an
// object with exactly one key naming it whose value is null.
//
// Tagged enum, object form: the tag is judged before the content whatever
// their order (content met first is held back unread); other keys skipped;
// missing tag, then missing content, are "missing field `…`"; a repeated tag
// or content key is "duplicate field `…`". Array form: exactly [tag string,
// content object]. The content must be an object ("struct variant E::V").
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "json/codec.hpp"

namespace pelvaro::json {

template <class T>
struct Record;  // specialize: name, fields
template <class E>
struct UnitEnum;  // specialize: name, variants
template <class T>
struct TaggedEnum;  // specialize: name, tag_key, content_key, value, variants

template <class Owner, class M>
struct Field {
  using owner_type = Owner;
  using member_type = M;

  std::string_view key;
  M Owner::*member;
  bool has_default = false;
  std::string_view second_key{};

  // An absent key, or an element left off the end of the array form, keeps
  // the member's initial value.
  constexpr Field defaulted() const {
    Field f = *this;
    f.has_default = true;
    return f;
  }
  // Also read the field from this key (both keys in one object: duplicate).
  constexpr Field also_key(std::string_view k) const {
    Field f = *this;
    f.second_key = k;
    return f;
  }
};

template <class Owner, class M>
constexpr Field<Owner, M> field(std::string_view key, M Owner::*member) {
  return Field<Owner, M>{key, member};
}

template <class E>
struct UnitVariant {
  std::string_view name;
  E value;
};

struct TaggedVariant {
  std::string_view tag;   // the tag text in JSON ("usb")
  std::string_view name;  // the variant's name in naming texts ("Usb")
};

template <class T>
concept IsRecord = requires {
  Record<T>::name;
  Record<T>::fields;
};
template <class E>
concept IsUnitEnum = requires {
  UnitEnum<E>::name;
  UnitEnum<E>::variants;
};
template <class T>
concept IsTaggedEnum = requires {
  TaggedEnum<T>::name;
  TaggedEnum<T>::tag_key;
  TaggedEnum<T>::content_key;
  TaggedEnum<T>::value;
  TaggedEnum<T>::variants;
};

// ---------------------------------------------------------------------------
// The type-independent readers (record.cpp); the templates below only build
// the tables they walk.
namespace detail {

struct FieldSlot {
  std::string_view key;
  std::string_view second_key;
  bool optional;
  bool defaulted;
  Status (*read)(const Value&, void* record);
  void (*clear)(void* record);  // sets an optional member to none
};

inline constexpr std::size_t kNoField = static_cast<std::size_t>(-1);
// The field that a key names (its key or its second key), or kNoField.
std::size_t find_field(std::span<const FieldSlot> fields, std::string_view key);
// After the members of an object were read (`seen` has a bit for each field
// given): optional fields not given become none, defaulted ones keep their
// value; gives the first required field not given, or kNoField.
std::size_t finish_fields(void* out, std::span<const FieldSlot> fields, std::uint64_t seen);

[[nodiscard]] Status read_fields_from_object(const Value& obj, void* out, std::span<const FieldSlot> fields);
[[nodiscard]] Status read_fields_from_array(const Value& arr, void* out, std::span<const FieldSlot> fields,
                              std::string_view name);
[[nodiscard]] Status read_record(const Value& v, void* out, std::span<const FieldSlot> fields, std::string_view name);

// A variant name: a string, or an object whose single key names it (value null).
[[nodiscard]] std::expected<std::size_t, ReadError> read_variant_name(const Value& v, std::span<const std::string_view> names);

struct VariantSlot {
  std::string_view tag;
  std::string_view name;
  Status (*read_content)(const Value& obj, void* out);  // obj is an object
};

struct TaggedView {
  std::string_view name;
  std::string_view tag_key;
  std::string_view content_key;
  std::span<const VariantSlot> variants;
  std::span<const std::string_view> tags;
};

[[nodiscard]] Status read_tagged(const Value& v, void* out, const TaggedView& view);

template <class M>
inline constexpr bool is_optional_v = false;
template <class X>
inline constexpr bool is_optional_v<std::optional<X>> = true;

template <class T, std::size_t I>
using member_type_t = typename std::remove_cvref_t<decltype(std::get<I>(Record<T>::fields))>::member_type;

template <class T, std::size_t I>
[[nodiscard]] Status read_slot(const Value& v, void* out) {
  constexpr auto& f = std::get<I>(Record<T>::fields);
  return Codec<member_type_t<T, I>>::read(v, static_cast<T*>(out)->*(f.member));
}

template <class T, std::size_t I>
constexpr void (*clear_slot())(void*) {
  if constexpr (is_optional_v<member_type_t<T, I>>) {
    return [](void* out) { (static_cast<T*>(out)->*(std::get<I>(Record<T>::fields).member)).reset(); };
  } else {
    return nullptr;
  }
}

template <class T, std::size_t... I>
constexpr auto make_slots(std::index_sequence<I...>) {
  return std::array<FieldSlot, sizeof...(I)>{FieldSlot{
      std::get<I>(Record<T>::fields).key,
      std::get<I>(Record<T>::fields).second_key,
      is_optional_v<member_type_t<T, I>>,
      std::get<I>(Record<T>::fields).has_default,
      &read_slot<T, I>,
      clear_slot<T, I>(),
  }...};
}

template <class T>
inline constexpr std::size_t field_count = std::tuple_size_v<std::remove_cvref_t<decltype(Record<T>::fields)>>;

template <class T>
inline constexpr auto slots = make_slots<T>(std::make_index_sequence<field_count<T>>{});

template <class T>
void write_fields(Writer& w, const T& x) {
  std::apply([&](const auto&... f) { (w.member(f.key, x.*(f.member)), ...); }, Record<T>::fields);
}

}  // namespace detail

// ---------------------------------------------------------------------------
template <IsRecord T>
struct Codec<T> {
  static_assert(detail::field_count<T> <= 64, "a record has at most 64 fields");
  static Status read(const Value& v, T& out) { return detail::read_record(v, &out, detail::slots<T>, Record<T>::name); }
  static void write(Writer& w, const T& x) {
    w.begin_object();
    detail::write_fields(w, x);
    w.end_object();
  }
};

template <IsUnitEnum E>
struct Codec<E> {
  static constexpr auto& variants = UnitEnum<E>::variants;
  static constexpr auto names = [] {
    std::array<std::string_view, std::size(UnitEnum<E>::variants)> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = UnitEnum<E>::variants[i].name;
    return a;
  }();

  [[nodiscard]] static Status read(const Value& v, E& out) {
    auto i = detail::read_variant_name(v, names);
    if (!i) return std::unexpected(std::move(i.error()));
    out = variants[*i].value;
    return {};
  }
  static void write(Writer& w, E e) {
    for (const auto& var : variants) {
      if (var.value == e) {
        w.string(var.name);
        return;
      }
    }
    w.null();  // not a declared variant (a cast gone wrong)
  }
};

template <IsTaggedEnum T>
struct Codec<T> {
  using TE = TaggedEnum<T>;
  using Var = std::remove_cvref_t<decltype(std::declval<T&>().*(TE::value))>;
  static constexpr std::size_t N = std::variant_size_v<Var>;
  static_assert(std::size(TE::variants) == N, "one TaggedVariant per alternative, in order");

  template <std::size_t I>
  [[nodiscard]] static Status read_content(const Value& obj, void* out) {
    auto& alt = (static_cast<T*>(out)->*(TE::value)).template emplace<I>();
    using A = std::variant_alternative_t<I, Var>;
    return detail::read_fields_from_object(obj, &alt, detail::slots<A>);
  }

  template <std::size_t... I>
  static constexpr auto make_variant_slots(std::index_sequence<I...>) {
    return std::array<detail::VariantSlot, N>{
        detail::VariantSlot{TE::variants[I].tag, TE::variants[I].name, &read_content<I>}...};
  }
  static constexpr auto variant_slots = make_variant_slots(std::make_index_sequence<N>{});
  static constexpr auto tags = [] {
    std::array<std::string_view, N> a{};
    for (std::size_t i = 0; i < N; ++i) a[i] = TE::variants[i].tag;
    return a;
  }();

  [[nodiscard]] static Status read(const Value& v, T& out) {
    return detail::read_tagged(v, &out, detail::TaggedView{TE::name, TE::tag_key, TE::content_key, variant_slots, tags});
  }
  static void write(Writer& w, const T& x) {
    const auto& var = x.*(TE::value);
    w.begin_object();
    w.key(TE::tag_key);
    w.string(TE::variants[var.index()].tag);
    w.key(TE::content_key);
    std::visit([&](const auto& alt) { w.value(alt); }, var);
    w.end_object();
  }
};

}  // namespace pelvaro::json
