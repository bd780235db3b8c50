/*
 * Fills a SaleRecord by pairing columns with the listed members, so the list must keep the
 * select's column order.
 */
#include "queries/sale_rows.hpp"

#include "queries/columns.hpp"

namespace pelvaro::queries {

db::DbResult<SaleRecord> read_sale_totals(const Row& r) {
  using S = SaleRecord;
  return read_columns(r, &S::id, &S::receipt_no, &S::total_gross, &S::total_vat, &S::total_discount,
                      &S::payment_method, &S::created_at);
}

}  // namespace pelvaro::queries
