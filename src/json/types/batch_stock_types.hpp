#pragma once
// The body of a batch stock lookup of the local API: barcodes and product
// codes to look up in one warehouse. Every field may be null or left out.
#include <optional>
#include <string>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

struct BatchRequestPayload {
  std::optional<std::vector<std::string>> barcodes;
  std::optional<std::vector<std::string>> product_codes;
  std::optional<std::vector<std::string>> codes;  // merged into product_codes
  std::optional<bool> only_qty;
  std::optional<std::string> fields;  // comma-separated product keys to keep
  friend bool operator==(const BatchRequestPayload&, const BatchRequestPayload&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<BatchRequestPayload> {
  using T = BatchRequestPayload;
  static constexpr std::string_view name = "BatchRequestPayload";
  static constexpr auto fields = std::tuple{
      field("barcodes", &T::barcodes),   field("product_codes", &T::product_codes), field("codes", &T::codes),
      field("only_qty", &T::only_qty),   field("fields", &T::fields),
  };
};

}  // namespace pelvaro::json
