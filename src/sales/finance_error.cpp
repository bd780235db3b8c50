/*
 * Turns a FinanceError into its Turkish message, using just the fields its kind fills.
 */
#include "sales/finance_error.hpp"

#include <fmt/format.h>

namespace pelvaro::sales {

std::string FinanceError::display() const {
  switch (kind) {
    case FinanceErrorKind::EmptyCart:
      return "Sepet boş olamaz";
    case FinanceErrorKind::InvalidQuantity:
      return fmt::format("Geçersiz miktar: Satır #{} miktarı pozitif olmalıdır", line);
    case FinanceErrorKind::NegativeUnitPrice:
      return fmt::format("Geçersiz birim fiyat: Satır #{} negatif olamaz", line);
    case FinanceErrorKind::InvalidTaxRate:
      return fmt::format("Geçersiz vergi oranı: {} bps tanınmıyor", value);
    // Both amounts are printed as raw integers: discount_exceeds(1500, 1200) shows 1500 kr and
    // 1200 kr.
    case FinanceErrorKind::DiscountExceedsAmount:
      return fmt::format("İskonto tutarı ({} kr) sepet tutarını ({} kr) aşamaz", value, amount);
    // Leaves the switch for the closing text, which a value outside the enum would also get.
    case FinanceErrorKind::Overflow:
      break;
  }
  return "Finansal hesaplama taşma hatası";
}

}  // namespace pelvaro::sales
