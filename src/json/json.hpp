#pragma once
// The JSON layer's public face.
//
//   auto doc = json::parse_call_document(text);          // a command call's arguments
//   auto sale = json::read_argument<SaleRecord>(*doc, "record_sale", "sale");
//   auto rec = json::read<SaleRecord>(value);             // reason text as error
//   auto reply = json::read_straight<AndroidSaleResponseDto>(body);
//                                                         // "… at line L column C"
//   std::string out = json::to_json(result);              // compact, declaration order
//
// Lists and documents put together in code: json::Writer (streaming) and
// json::ObjectBuilder (keys in ascending byte order). How to declare a type:
// json/record.hpp.
#include <expected>
#include <string>
#include <string_view>

#include "json/codec.hpp"
#include "json/error.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "json/writer.hpp"

namespace pelvaro::json {

// Reads a value of a call document (or any tree) as T; the error is the
// reason text, without a position.
template <class T>
[[nodiscard]] std::expected<T, std::string> read(const Value& v) {
  T out{};
  if (auto s = Codec<T>::read(v, out); !s) return std::unexpected(std::move(s.error().reason));
  return out;
}

// Reads JSON text straight as T: members in text order, a repeated field is
// refused, only white space may follow the value, and every reason ends with
// " at line {} column {}".
template <class T>
[[nodiscard]] std::expected<T, std::string> read_straight(std::string_view text) {
  auto doc = parse(text, MemberOrder::Text);
  if (!doc) return std::unexpected(doc.error().reason + position_suffix(text, doc.error().consumed));
  T out{};
  if (auto s = Codec<T>::read(*doc, out); !s) {
    return std::unexpected(s.error().reason + position_suffix(text, s.error().consumed));
  }
  return out;
}

template <class T>
[[nodiscard]] std::string to_json(const T& x) {
  Writer w;
  w.value(x);
  return std::move(w).take();
}

// The message of an argument that cannot be read, in Turkish:
// "Geçersiz argüman: `{key}` alanında {reason}", the reason being a
// ReadError's `turkish` ("sayı bekleniyordu, metin geldi").
std::string invalid_args_message(std::string_view key, std::string_view reason);
// A required argument whose key the call does not hold.
std::string missing_argument_message(std::string_view key, std::string_view command);
// The same for a call whose arguments came as raw bytes instead of JSON.
std::string bytes_payload_message(std::string_view key, std::string_view command);

// Reads one command argument by its key out of the call's argument object.
// An optional T (std::optional<X>) whose key is absent or null is none; a
// required one whose key is absent fails with missing_argument_message.
// Every other failure comes back as the whole invalid_args_message text.
template <class T>
[[nodiscard]] std::expected<T, std::string> read_argument(const Value& args, std::string_view command,
                                                          std::string_view key) {
  const Value* v = args.find(key);
  if (v == nullptr) {
    if constexpr (detail::is_optional_v<T>) {
      return T{};
    } else {
      return std::unexpected(missing_argument_message(key, command));
    }
  }
  T out{};
  if (auto s = Codec<T>::read(*v, out); !s) return std::unexpected(invalid_args_message(key, s.error().turkish));
  return out;
}

}  // namespace pelvaro::json
