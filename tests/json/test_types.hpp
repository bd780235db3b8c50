/*
 * Supplies small types for the reader tests, the tables that describe them to the JSON code, and
 * two helpers that turn a read into a plain string. Each type is declared first and then given a
 * specialisation that lists its keys, variants or tag, which the generic reader and writer look up
 * by type. The tables come before the helpers and have to be visible before a read of that type is
 * instantiated. Field and variant order in them is part of what the tests check, as it decides
 * array positions and the order of names in the reasons.
 */
#pragma once
// Small record and enum types that exercise the field-table machinery on
// its own, apart from the system's types.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/json.hpp"

namespace jt {

struct Line {
  std::string product_id;
  double quantity = 0;
  friend bool operator==(const Line&, const Line&) = default;
};

// Two required fields, an optional one, two defaulted ones at the end.
struct Sample {
  // The order of the fields matters to the array form, where ["a",1,null] fills name, amount and
  // note.
  std::string name;
  std::int64_t amount = 0;
  // Optional but not marked as defaulted in its table, so an object may leave it out while an
  // array must still carry a null.
  std::optional<std::string> note;
  // This initializer is the value a reader leaves in place when port is absent. A test compares
  // against 7.
  std::uint16_t port = 7;
  std::optional<bool> flag;
  friend bool operator==(const Sample&, const Sample&) = default;
};

// A defaulted field between two required ones.
struct Gap {
  std::string a;
  // Defaulted in its table, so a short array gets past it and fails at c instead.
  std::optional<std::string> b;
  std::int64_t c = 0;
  friend bool operator==(const Gap&, const Gap&) = default;
};

// The order in its table, not the spelling here, sets the order of names in an unknown variant
// reason.
enum class Colour { Red, Blue, Green };
enum class Single { Only };
// With no enumerators no input can be read into it, which brings out the wording for a type
// without variants.
enum class Empty {};

struct ShapeBox {
  std::string label;
  std::uint32_t width = 0;
  friend bool operator==(const ShapeBox&, const ShapeBox&) = default;
};
struct ShapeBall {
  // Being optional, it lets an empty map be read as a ball.
  std::optional<double> radius;
  friend bool operator==(const ShapeBall&, const ShapeBall&) = default;
};
struct Shape {
  using Box = ShapeBox;
  using Ball = ShapeBall;
  // Holds exactly one of the two alternatives. Their order has to match the variant list in the
  // tagged table, box first and ball second.
  std::variant<Box, Ball> value;
  friend bool operator==(const Shape&, const Shape&) = default;
};

}  // namespace jt

namespace pelvaro::json {

// Both keys fill the same member, and giving both in one object is refused as a duplicate. The
// first key is the one used in the reasons.
template <>
struct Record<jt::Line> {
  static constexpr std::string_view name = "Line";
  static constexpr auto fields = std::tuple{
      field("product_id", &jt::Line::product_id).also_key("productId"),
      field("quantity", &jt::Line::quantity),
  };
};

// Defaulted fields stand at the end, so an array may stop after note. Moving one of them would
// change the lengths that the tests expect.
template <>
struct Record<jt::Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{
      field("name", &jt::Sample::name),
      field("amount", &jt::Sample::amount),
      field("note", &jt::Sample::note),
      field("port", &jt::Sample::port).defaulted(),
      field("flag", &jt::Sample::flag).defaulted(),
  };
};

// The default in the middle is the point of this table: the length in the reason is the index of
// the next field without one, so ["x"] is reported as length 2.
template <>
struct Record<jt::Gap> {
  static constexpr std::string_view name = "Gap";
  static constexpr auto fields = std::tuple{
      field("a", &jt::Gap::a),
      field("b", &jt::Gap::b).defaulted(),
      field("c", &jt::Gap::c),
  };
};

template <>
struct UnitEnum<jt::Colour> {
  static constexpr std::string_view name = "Colour";
  static constexpr std::array variants{
      UnitVariant<jt::Colour>{"red", jt::Colour::Red},
      UnitVariant<jt::Colour>{"blue", jt::Colour::Blue},
      UnitVariant<jt::Colour>{"green", jt::Colour::Green},
  };
};

template <>
struct UnitEnum<jt::Single> {
  static constexpr std::string_view name = "Single";
  static constexpr std::array variants{UnitVariant<jt::Single>{"only", jt::Single::Only}};
};

template <>
struct UnitEnum<jt::Empty> {
  static constexpr std::string_view name = "Empty";
  // The element type and the size are spelled out because they cannot be deduced from an empty
  // initializer, as they are for the other enums.
  static constexpr std::array<UnitVariant<jt::Empty>, 0> variants{};
};

// The qualified name is what appears in a reason such as "expected struct variant Shape::Box".
template <>
struct Record<jt::Shape::Box> {
  static constexpr std::string_view name = "Shape::Box";
  static constexpr auto fields = std::tuple{
      field("label", &jt::Shape::Box::label),
      field("width", &jt::Shape::Box::width),
  };
};

template <>
struct Record<jt::Shape::Ball> {
  static constexpr std::string_view name = "Shape::Ball";
  static constexpr auto fields = std::tuple{field("radius", &jt::Shape::Ball::radius)};
};

// Maps the tag under kind to the type read from config. The entries carry only names and no type,
// so their order must stay in step with the alternatives of the variant member.
template <>
struct TaggedEnum<jt::Shape> {
  static constexpr std::string_view name = "Shape";
  static constexpr std::string_view tag_key = "kind";
  static constexpr std::string_view content_key = "config";
  static constexpr auto value = &jt::Shape::value;
  static constexpr std::array variants{
      TaggedVariant{"box", "Box"},
      TaggedVariant{"ball", "Ball"},
  };
};

}  // namespace pelvaro::json

namespace jt {

// Parses `args` as a call document and reads it as T; "" on success, else
// the reason text.
template <class T>
std::string call_reason(std::string_view args) {
  auto doc = pelvaro::json::parse_call_document(args);
  // The prefix keeps a parse failure apart from a read failure, so a malformed input in a table
  // cannot pass as one of the reader's reasons.
  if (!doc) return "parse: " + doc.error();
  auto r = pelvaro::json::read<T>(*doc);
  return r ? std::string() : r.error();
}

// Parses and reads in one call, so malformed text and reader faults come back through the same
// error, without the "parse: " prefix and with their position in the text.
template <class T>
std::string straight_reason(std::string_view text) {
  auto r = pelvaro::json::read_straight<T>(text);
  return r ? std::string() : r.error();
}

}  // namespace jt
