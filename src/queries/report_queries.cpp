/*
 * Computes the period reports from single-row aggregate statements, nearly all of them run through
 * integer_row, which prepares, binds, steps and reads. Invoices are selected by issue date and
 * till sales by creation time, and one shared condition keeps a sale already turned into an
 * invoice out of the till figures, so it is not counted twice. The first statement that fails ends
 * the report through TRY. The position figures (stock, receivables, payables, cash) take no
 * period.
 */
#include "queries/report_queries.hpp"

#include <array>
#include <cmath>
#include <string>

#include "db/try.hpp"
#include "platform/value_rules.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

namespace {

// Goes straight after a finished WHERE condition, hence the leading space, and needs the sales
// table under the alias s. A sale with id 42 drops out when an invoice with id INV-42 exists.
constexpr std::string_view kNoInvoiceOfItsOwn =
    " AND NOT EXISTS ( SELECT 1 FROM invoices i WHERE i.id = 'INV-' || s.id )";

// One row of integer columns, bound to the period when `dated`.
template <std::size_t N>
[[nodiscard]] db::DbResult<std::array<std::int64_t, N>> integer_row(db::Connection& conn, std::string_view sql,
                                                      const std::array<std::int64_t, 2>* period) {
  auto stmt = TRY(prepare_one(conn, sql));
  if (period) {
    TRY_VOID(bind_values(stmt, (*period)[0], (*period)[1]));
  } else {
    TRY_VOID(bind_values(stmt));
  }
  // An aggregate without GROUP BY answers one row even when nothing matches, so no_rows means the
  // statement was of another kind.
  if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
  Row r(stmt);
  std::array<std::int64_t, N> out{};
  // Row::integer refuses NULL and REAL, which is why the statements wrap SUM in COALESCE with an
  // integer 0 and cast fractional products to INTEGER.
  for (std::size_t i = 0; i < N; ++i) out[i] = TRY(r.integer(static_cast<int>(i)));
  return out;
}

}  // namespace

// Halves round away from zero: 0.0625 becomes 62.5, then 63, and returns 0.063; -0.0625 returns
// -0.063.
double report_quantity(double sum) { return std::round(sum * 1000.0) / 1000.0; }

db::DbResult<VatPeriodSums> vat_period_sums(db::Connection& conn, std::int64_t start, std::int64_t end) {
  const std::array<std::int64_t, 2> period{start, end};
  const auto [sales_invoices] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(tax_total), 0) FROM invoices WHERE invoice_type = 'SALE' AND status = 'APPROVED' AND "
      "issue_date >= ?1 AND issue_date <= ?2",
      &period));
  // The shared condition is appended as text, so its alias s must match the one used in this
  // statement.
  const auto [pos] = TRY(integer_row<1>(conn,
                                        "SELECT COALESCE(SUM(s.total_vat), 0) FROM sales s WHERE s.status = "
                                        "'COMPLETED' AND s.created_at >= ?1 AND s.created_at <= ?2" +
                                            std::string(kNoInvoiceOfItsOwn),
                                        &period));
  const auto [purchases] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(tax_total), 0) FROM invoices WHERE invoice_type = 'PURCHASE' AND status = 'APPROVED' AND "
      "issue_date >= ?1 AND issue_date <= ?2",
      &period));
  // Filled by position in the order the struct declares its fields. All three are the same integer
  // type, so a swap would compile unnoticed.
  return VatPeriodSums{sales_invoices, pos, purchases};
}

db::DbResult<FinancialPeriodSums> financial_period_sums(db::Connection& conn, std::int64_t start, std::int64_t end) {
  const std::array<std::int64_t, 2> period{start, end};
  const auto invoiced = TRY(integer_row<2>(
      conn,
      "SELECT COALESCE(SUM(taxable_total), 0), COALESCE(SUM(net_total), 0) FROM invoices WHERE invoice_type = 'SALE' "
      "AND status = 'APPROVED' AND issue_date >= ?1 AND issue_date <= ?2",
      &period));
  // Discount comes off both figures, VAT only off the first: gross 12000, discount 1000 and VAT
  // 1000 give 10000 taxable and 11000 gross. A sale with NULL in a term is skipped by SUM.
  const auto pos = TRY(integer_row<2>(
      conn,
      "SELECT COALESCE(SUM(s.total_gross - s.total_discount - s.total_vat), 0), "
      "COALESCE(SUM(s.total_gross - s.total_discount), 0) FROM sales s WHERE s.status = 'COMPLETED' AND "
      "s.created_at >= ?1 AND s.created_at <= ?2" +
          std::string(kNoInvoiceOfItsOwn),
      &period));
  // Each line is cut to whole kuruş before summing: 1.5 pieces at 333 make 499.5, counted as 499,
  // so two such lines give 998 and not 999. The price is the one products holds when the report
  // runs, and the inner joins leave out lines without a product.
  const auto [invoiced_cost] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(CAST(ii.quantity * p.purchase_price AS INTEGER)), 0) FROM invoice_items ii JOIN invoices i "
      "ON ii.invoice_id = i.id JOIN products p ON ii.product_id = p.id WHERE i.invoice_type = 'SALE' AND i.status = "
      "'APPROVED' AND i.issue_date >= ?1 AND i.issue_date <= ?2",
      &period));
  // variant_id may name a variant or a product itself, so products is joined through either.
  // NULLIF turns a variant cost of 0 into NULL, which falls back to the product's purchase price,
  // then to 0: 2 pieces with variant cost 0 and purchase price 750 cost 1500. The left joins keep
  // a line that matches neither, at cost 0.
  const auto [pos_cost] = TRY(integer_row<1>(
      conn,
      "SELECT COALESCE(SUM(CAST(si.quantity * COALESCE(NULLIF(pv.cost_price, 0), p.purchase_price, 0) AS INTEGER)), "
      "0) FROM sale_items si JOIN sales s ON si.sale_id = s.id LEFT JOIN product_variants pv ON si.variant_id = pv.id "
      "LEFT JOIN products p ON (pv.template_id = p.id OR si.variant_id = p.id) WHERE s.status = 'COMPLETED' AND "
      "s.created_at >= ?1 AND s.created_at <= ?2" +
          std::string(kNoInvoiceOfItsOwn),
      &period));
  const auto [expenses] = TRY(integer_row<1>(
      conn, "SELECT COALESCE(SUM(amount), 0) FROM expenses WHERE expense_date >= ?1 AND expense_date <= ?2", &period));

  FinancialPeriodSums f;
  {
    // Summed as a double (TOTAL) and held within the money bound (?1): a
    // stock valued past it answers the bound instead of failing the report
    // with SUM's integer overflow.
    auto stmt = TRY(prepare_one(conn,
                                "SELECT CAST(MAX(MIN(TOTAL(CAST(ws.quantity * p.purchase_price AS INTEGER)), ?1), -?1) "
                                "AS INTEGER), "
                                "COALESCE(SUM(ws.quantity), 0.0) FROM warehouse_stocks ws JOIN products p ON "
                                "ws.product_id = p.id "
                                // A model's own row is no stock of it: its pieces are its variants'.
                                "WHERE ws.variant_id IS NOT NULL OR p.product_type <> 'VARIANT'"));
    // One value serves both limits, as ?1 and -?1. With a bound of 100, a total of -250 passes MIN
    // unchanged and MAX raises it to -100. The outer CAST is needed because TOTAL is always REAL,
    // which the integer read below would refuse.
    TRY_VOID(stmt.bind_all(platform::kMaxMoney));
    if (!TRY(stmt.step())) return std::unexpected(db::DbError::no_rows());
    Row r(stmt);
    f.inventory_value = TRY(r.integer(0));
    // Handed on as summed; the rounding of report_quantity is not applied here.
    f.inventory_quantity = TRY(r.real(1));
  }
  const std::int64_t receivables = TRY(customer_receivables(conn));
  // Only negative supplier balances count as owed, and positive ones do not offset them: -500 and
  // 200 give 500, not 300.
  const auto [payables] = TRY(integer_row<1>(conn,
                                             "SELECT COALESCE(SUM(CASE WHEN current_balance < 0 THEN "
                                             "ABS(current_balance) ELSE 0 END), 0) FROM accounts WHERE account_type = "
                                             "'SUPPLIER'",
                                             nullptr));
  const auto [cash] = TRY(integer_row<1>(conn, "SELECT COALESCE(SUM(balance), 0) FROM cash_bank_accounts", nullptr));

  // Reached only once every statement has succeeded, so a caller gets all the figures or an error.
  f.invoiced_taxable = invoiced[0];
  f.invoiced_gross = invoiced[1];
  f.pos_taxable = pos[0];
  f.pos_gross = pos[1];
  f.invoiced_cost = invoiced_cost;
  f.pos_cost = pos_cost;
  f.expenses = expenses;
  f.receivables = receivables;
  f.payables = payables;
  f.cash_and_banks = cash;
  return f;
}

}  // namespace pelvaro::queries
