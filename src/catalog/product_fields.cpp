#include "catalog/product_fields.hpp"

#include <cmath>
#include <utility>

#include "platform/text.hpp"

namespace pelvaro::catalog {

std::optional<FieldRefusal> refuse_product_fields(const ProductFields& f) {
  if (platform::is_blank(f.name)) return FieldRefusal{"name", "Ürün adı boş olamaz"};
  constexpr std::string_view kPrices = "Alış ve satış fiyatı negatif olamaz";
  if (f.purchase_price < 0) return FieldRefusal{"purchase_price", std::string(kPrices)};
  if (f.sale_price < 0) return FieldRefusal{"sale_price", std::string(kPrices)};
  if (f.vat_rate < 0 || f.vat_rate > 100000) return FieldRefusal{"vat_rate", "KDV oranı geçersiz"};
  if (!std::isfinite(f.min_stock_level) || f.min_stock_level < 0) {
    return FieldRefusal{"min_stock_level", "Kritik stok seviyesi negatif olamaz"};
  }
  if (f.stock && !std::isfinite(*f.stock)) return FieldRefusal{"initial_stock", "Stok miktarı geçerli bir sayı olmalıdır"};
  return std::nullopt;
}

std::optional<std::string> check_product_fields(const ProductFields& f) {
  auto refused = refuse_product_fields(f);
  if (!refused) return std::nullopt;
  return std::move(refused->text);
}

}  // namespace pelvaro::catalog
