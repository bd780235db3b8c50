#pragma once
// The one check of a simple product card's own fields, shared by its
// creation, its update and the import, so that a card one of them accepts
// is never refused by another.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace pelvaro::catalog {

struct ProductFields {
  std::string_view name;
  std::int64_t purchase_price = 0;  // kuruş
  std::int64_t sale_price = 0;      // kuruş
  std::int64_t vat_rate = 0;        // basis points
  double min_stock_level = 0;
  std::optional<double> stock;      // the stock the card sets, if it sets one
  std::optional<std::string_view> id;  // none or blank: drawn
  std::string_view code;               // blank: drawn
  std::span<const std::string> barcodes;
};

// A refusal of the fields: the payload key of the field it is about
// ("name", "sale_price", "vat_rate", ...) and the sentence that says it.
struct FieldRefusal {
  std::string_view field;
  std::string text;
};

// The first field the card is refused for, or none.
std::optional<FieldRefusal> refuse_product_fields(const ProductFields& f);

// The sentence that refuses the fields, or none.
std::optional<std::string> check_product_fields(const ProductFields& f);

}  // namespace pelvaro::catalog
