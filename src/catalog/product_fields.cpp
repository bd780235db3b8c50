/*
 * Checks a product card's fields in a fixed order and stops at the first refusal, so a card with
 * several bad fields reports just one. refuse_product_fields names the field along with the
 * sentence, and check_product_fields keeps only the sentence. Blank ids, codes and barcodes are
 * skipped, while a blank name is refused.
 */
#include "catalog/product_fields.hpp"

#include <cmath>
#include <utility>

#include "platform/text.hpp"
#include "platform/value_rules.hpp"

namespace pelvaro::catalog {

std::optional<FieldRefusal> refuse_product_fields(const ProductFields& f) {
  using platform::TextKind;
  // Ties a rule's sentence to its payload key, and passes "no refusal" through. FieldRefusal keeps
  // field as a view, so the key has to be a string literal or something that lives as long.
  auto refusal = [](std::string_view field, std::optional<std::string> text) -> std::optional<FieldRefusal> {
    if (!text) return std::nullopt;
    return FieldRefusal{field, std::move(*text)};
  };
  if (f.id && !platform::is_blank(*f.id)) {
    if (auto r = refusal("id", platform::text_refusal(platform::trim(*f.id), TextKind::Id, "Ürün kimliği"))) return r;
  }
  if (platform::is_blank(f.name)) return FieldRefusal{"name", "Ürün adı boş olamaz"};
  if (auto r = refusal("name", platform::text_refusal(platform::trim(f.name), TextKind::Name, "Ürün adı"))) return r;
  if (!platform::is_blank(f.code)) {
    if (auto r = refusal("code", platform::text_refusal(platform::trim(f.code), TextKind::Code, "Ürün kodu"))) return r;
  }
  for (const auto& barcode : f.barcodes) {
    if (platform::is_blank(barcode)) continue;
    if (auto r = refusal("barcodes", platform::text_refusal(platform::trim(barcode), TextKind::Code, "Barkod"))) return r;
  }
  constexpr std::string_view kPrices = "Alış ve satış fiyatı negatif olamaz";
  // Negative prices are caught before money_refusal so that both share one sentence: a sale price
  // of -1 gives kPrices under the key "sale_price".
  if (f.purchase_price < 0) return FieldRefusal{"purchase_price", std::string(kPrices)};
  if (f.sale_price < 0) return FieldRefusal{"sale_price", std::string(kPrices)};
  if (auto r = refusal("purchase_price", platform::money_refusal(f.purchase_price, "Alış fiyatı"))) return r;
  if (auto r = refusal("sale_price", platform::money_refusal(f.sale_price, "Satış fiyatı"))) return r;
  // In basis points, 2000 is 20% and the upper bound of 100000, itself accepted, is 1000%.
  if (f.vat_rate < 0 || f.vat_rate > 100000) return FieldRefusal{"vat_rate", "KDV oranı geçersiz"};
  // The isfinite test is needed because NaN < 0 is false, so NaN would pass the comparison alone.
  if (!std::isfinite(f.min_stock_level) || f.min_stock_level < 0) {
    return FieldRefusal{"min_stock_level", "Kritik stok seviyesi negatif olamaz"};
  }
  if (auto r = refusal("min_stock_level", platform::stock_level_refusal(f.min_stock_level, "Kritik stok seviyesi"))) {
    return r;
  }
  if (f.stock && !std::isfinite(*f.stock)) return FieldRefusal{"initial_stock", "Stok miktarı geçerli bir sayı olmalıdır"};
  if (f.stock) {
    if (auto r = refusal("initial_stock", platform::stock_level_refusal(*f.stock, "Stok miktarı"))) return r;
  }
  return std::nullopt;
}

std::optional<std::string> check_product_fields(const ProductFields& f) {
  auto refused = refuse_product_fields(f);
  if (!refused) return std::nullopt;
  return std::move(refused->text);
}

}  // namespace pelvaro::catalog
