#include "catalog/product_fields.hpp"

#include <cmath>

#include "platform/text.hpp"

namespace pelvaro::catalog {

std::optional<std::string> check_product_fields(const ProductFields& f) {
  if (platform::is_blank(f.name)) return "Ürün adı boş olamaz";
  if (f.purchase_price < 0 || f.sale_price < 0) return "Alış ve satış fiyatı negatif olamaz";
  if (f.vat_rate < 0 || f.vat_rate > 100000) return "KDV oranı geçersiz";
  if (!std::isfinite(f.min_stock_level) || f.min_stock_level < 0) return "Kritik stok seviyesi negatif olamaz";
  if (f.stock && !std::isfinite(*f.stock)) return "Stok miktarı geçerli bir sayı olmalıdır";
  return std::nullopt;
}

}  // namespace pelvaro::catalog
