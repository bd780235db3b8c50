#pragma once
// The totals of one completed sale as the day's close, the late invoicing
// and the e-Archive issue read them: seven columns of sales in this order
// (id, receipt_no, total_gross, total_vat, total_discount, payment_method,
// created_at). The record's account and items are left as they are.
#include "db/error.hpp"
#include "json/types/sale_types.hpp"
#include "queries/row.hpp"

namespace pelvaro::queries {

[[nodiscard]] db::DbResult<SaleRecord> read_sale_totals(const Row& r);

}  // namespace pelvaro::queries
