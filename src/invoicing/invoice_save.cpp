/*
 * Turns an invoice payload into stored rows, stock moves, an account movement and a journal entry.
 * save_erp_invoice first checks and computes each line, gathering the sums in one Totals, then
 * settles the VAT per rate, and only then writes; the invoice row, the item rows, the account and
 * the journal all take the settled amounts. Amounts are integers in kuruş and prices include VAT,
 * so the taxable part is derived from the net and not the other way round. An error at any step
 * returns before the commit.
 */
#include "invoicing/invoice_save.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "db/unique_refusal.hpp"
#include "fiscal/invoice_sequencer.hpp"
#include "inventory/finite_stock.hpp"
#include "ledger/invoice_on_account.hpp"
#include "inventory/stock_row_insert.hpp"
#include "inventory/variant_stock.hpp"
#include "invoicing/invoice_postings.hpp"
#include "invoicing/saturating.hpp"
#include "platform/money_text.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/columns.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/runner.hpp"
#include "sales/vat_calculator.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kProductNameCode = "SELECT name, code FROM products WHERE id = ?1";
constexpr std::string_view kAccountBalance =
    "SELECT current_balance, COALESCE(credit_limit, 0) FROM accounts WHERE id = ?1";
constexpr std::string_view kInsertInvoice =
    "INSERT INTO invoices (id, invoice_type, invoice_no, account_id, warehouse_id, issue_date, due_date, "
    "gross_total, discount_total, taxable_total, tax_total, net_total, status, gib_status, notes, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 'APPROVED', 'NOT_SENT', ?13, ?14)";
constexpr std::string_view kInsertItem =
    "INSERT INTO invoice_items (id, invoice_id, product_id, variant_id, quantity, unit_price, discount_rate, "
    "tax_rate, taxable_amount, tax_amount, total_amount, name_snapshot, code_snapshot, barcode_snapshot) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
// The inner SELECT picks a single row id, so one line moves at most one row. Only the row without
// a variant is touched; variant pieces go through inventory::write_stock_delta. No matching row
// means zero changes, which the save takes as the sign to insert one.
constexpr std::string_view kMoveStock =
    "UPDATE warehouse_stocks SET quantity = quantity + ?1, updated_at = ?2 WHERE id = "
    "(SELECT id FROM warehouse_stocks WHERE warehouse_id = ?3 AND product_id = ?4 AND variant_id IS NULL LIMIT 1)";

// Bound on one line's gross, far enough below the 64-bit limit for a line's own amounts. Sums need
// their own check: four lines at the bound already reach 2^63.
constexpr std::int64_t kMaxGross = std::int64_t{1} << 61;
// The smallest quantity of a line (a gram of a kilogram, a millimetre of a
// metre): below it every amount rounds to 0 while stock still moves.
constexpr double kMinQuantity = 0.001;
// Applies to the title sent with the item; a name taken from the product is not measured.
constexpr std::size_t kMaxItemNameChars = 200;
constexpr std::int64_t kI64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kI64Min = std::numeric_limits<std::int64_t>::min();

std::int64_t clamp128(__int128 v) {
  if (v > kI64Max) return kI64Max;
  if (v < kI64Min) return kI64Min;
  return static_cast<std::int64_t>(v);
}

struct ComputedInvoiceLine {
  std::string id;
  std::string product_id;
  std::optional<std::string> variant_id;
  // A model's line moves its variant's pieces, not a warehouse row.
  bool moves_variant = false;
  std::string name_snapshot;
  std::string code_snapshot;
  std::optional<std::string> barcode_snapshot;
  double quantity = 0;
  std::int64_t unit_price = 0;
  std::int64_t discount_rate = 0;
  std::int64_t tax_rate = 0;
  LineAmounts amounts;
};

struct Totals {
  std::int64_t gross = 0, discount = 0, taxable = 0, tax = 0, net = 0;
};

db::DbError invalid(std::string text) { return db::DbError::validation(std::move(text)); }

struct NameCode {
  std::string name;
  std::string code;
};

[[nodiscard]] db::DbResult<NameCode> map_name_code(const queries::Row& r) {
  using NC = NameCode;
  return queries::read_columns(r, &NC::name, &NC::code);
}

struct BalanceLimit {
  std::int64_t balance = 0;
  std::int64_t limit = 0;
};

[[nodiscard]] db::DbResult<BalanceLimit> map_balance(const queries::Row& r) {
  using B = BalanceLimit;
  return queries::read_columns(r, &B::balance, &B::limit);
}

// Checks one item, adds its amounts to totals and returns the row to be written; it writes nothing
// itself. On an error totals may already hold part of the line, so the caller has to drop them, as
// the save does by returning. Cheap checks on the numbers come before the database reads.
[[nodiscard]] db::DbResult<ComputedInvoiceLine> compute_line(db::Connection& conn, const InvoiceItemLine& item, std::size_t i,
                                               std::int64_t now, Totals& totals) {
  const std::size_t n = i + 1;
  // The negated comparison also turns away NaN, for which every ordering test is false.
  if (!std::isfinite(item.quantity) || !(item.quantity > 0))
    return std::unexpected(invalid(fmt::format("{}. satır: Miktar pozitif olmalıdır.", n)));
  if (item.quantity < kMinQuantity)
    return std::unexpected(invalid(fmt::format("{}. satır: Miktar en az 0,001 olmalıdır.", n)));
  if (item.title_snapshot && platform::char_count(*item.title_snapshot) > kMaxItemNameChars)
    return std::unexpected(
        invalid(fmt::format("{}. satır: Ürün adı en fazla {} karakter olabilir.", n, kMaxItemNameChars)));
  if (item.unit_price < 0) return std::unexpected(invalid(fmt::format("{}. satır: Birim fiyat negatif olamaz.", n)));
  if (item.discount_rate < 0 || item.discount_rate > 10000)
    return std::unexpected(invalid(fmt::format("{}. satır: İskonto oranı %0 ile %100 arasında olmalıdır.", n)));
  if (item.tax_rate < 0 || item.tax_rate > 100000)
    return std::unexpected(invalid(fmt::format("{}. satır: KDV oranı geçersiz.", n)));
  if (!TRY(queries::product_exists(conn, item.product_id)))
    return std::unexpected(
        invalid(fmt::format("Fatura kalemindeki ürün veritabanında bulunamadı (ID: {}).", item.product_id)));
  const bool model = TRY(queries::product_is_model(conn, item.product_id));
  if (model) {
    const bool named = item.variant_id && TRY(queries::variant_of_model(conn, *item.variant_id, item.product_id));
    if (!named)
      return std::unexpected(invalid(fmt::format(
          "{}. satır: bu ürün bir model; stoğu varyantlarında tutulur. Satırda modelin varyantını (beden/renk) seçin.",
          n)));
    // Variant stock is counted in whole pieces. The cap keeps the later cast to a 64-bit integer
    // exact, since a double holds whole numbers without gaps up to 2^53, about 9e15.
    if (item.quantity != std::floor(item.quantity) || item.quantity > 1e15)
      return std::unexpected(invalid(fmt::format("{}. satır: varyant miktarı tam sayı olmalıdır.", n)));
  }
  auto amounts = compute_line_amounts(item.unit_price, item.quantity, item.discount_rate, item.tax_rate);
  if (!amounts) return std::unexpected(invalid(fmt::format("{}. satır: Tutar hesaplama sınırını aştı.", n)));

  struct Step {
    std::int64_t* total;
    std::int64_t value;
    const char* message;
  };
  const Step steps[] = {{&totals.gross, amounts->gross, "Brüt toplam taşması"},
                        {&totals.discount, amounts->discount, "İskonto toplamı taşması"},
                        {&totals.taxable, amounts->taxable, "Matrah toplamı taşması"},
                        {&totals.tax, amounts->tax, "KDV toplamı taşması"},
                        {&totals.net, amounts->net, "Net toplam taşması"}};
  // Each sum is checked as it grows. The taxable and tax sums are replaced later by
  // settle_vat_by_rate, but the net sum checked here stays and bounds them.
  for (const auto& s : steps)
    if (__builtin_add_overflow(*s.total, s.value, s.total)) return std::unexpected(invalid(s.message));

  ComputedInvoiceLine line;
  // The index keeps the ids of one invoice apart, the random part those of two saves with the same
  // now.
  line.id = fmt::format("INVL-{}-{}-{}", now, i, platform::uuid_prefix(6));
  line.product_id = item.product_id;
  line.variant_id = item.variant_id;
  line.moves_variant = model;
  line.quantity = item.quantity;
  line.unit_price = item.unit_price;
  line.discount_rate = item.discount_rate;
  line.tax_rate = item.tax_rate;
  line.amounts = *amounts;

  // A product row that cannot be found keeps the generic texts; a real read
  // error ends the save.
  const NameCode product = TRY(queries::or_default(queries::query_row(conn, kProductNameCode, map_name_code,
                                                                      item.product_id),
                                                   NameCode{"Muhtelif Ürün", "URN-GEN"}));
  // A text sent with the item wins over the product's own. It is copied onto the line, so renaming
  // the product later leaves this invoice as it was.
  line.name_snapshot = item.title_snapshot.value_or(product.name);
  line.code_snapshot = item.code_snapshot.value_or(product.code);
  const auto barcode = TRY(queries::barcode_of_variant(conn, item.product_id));
  // The other way round from name and code: a barcode found in the database wins, and the item's
  // is the fallback.
  line.barcode_snapshot = barcode ? barcode : item.barcode_snapshot;
  return line;
}

// Per rate the VAT of the rate's total, as the till's documents have it: the
// lines' VAT moved onto it a kuruş at a time, and the invoice's taxable and
// VAT totals the rates' sums (the nets, already summed without overflow,
// bound them).
void settle_vat_by_rate(std::vector<ComputedInvoiceLine>& lines, Totals& totals) {
  std::vector<sales::LineVat> split;
  split.reserve(lines.size());
  // Lines rounded alone can drift from the rate's total. Two lines of net 603 at 20% each give
  // taxable 503 and tax 100, together 1006 and 200, while 1206 as a whole gives 1005 and 201. The
  // nets stay as they are. The split is built in line order because the results are copied back by
  // index.
  for (const auto& l : lines) split.push_back({l.tax_rate, l.amounts.net, l.amounts.taxable, l.amounts.tax});
  const std::vector<sales::RateVat> rates = sales::reconcile_vat_by_rate(split);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    lines[i].amounts.taxable = split[i].taxable;
    lines[i].amounts.tax = split[i].tax;
  }
  totals.taxable = 0;
  totals.tax = 0;
  for (const auto& r : rates) {
    totals.taxable += r.taxable;
    totals.tax += r.tax;
  }
}

// The invoice's warehouse: the one it names, which must exist and be active,
// or the default one when it names none.
[[nodiscard]] db::DbResult<std::string> resolve_warehouse(db::Connection& conn, const std::string& requested) {
  return queries::given_or_default_warehouse(conn, requested, /*active_only=*/true);
}

}  // namespace

// Works in the order gross, discount, net, taxable, tax; both rates are in hundredths of a
// percent. For price 1999, quantity 0.355, discount 1500 and tax 2000: the gross is 709.645, so
// 710; the discount 106.5, so 107; the net 603; the taxable 603 / 1.2 = 502.5, so 503; the tax is
// the remaining 100.
std::optional<LineAmounts> compute_line_amounts(std::int64_t unit_price, double quantity, std::int64_t discount_rate,
                                                std::int64_t tax_rate) {
  // The gross in integers when the quantity is a whole number of thousandths
  // (every quantity a form takes): a double holds a price past 2^53 kuruş
  // only approximately. Other quantities are multiplied as doubles.
  std::optional<__int128> gross;
  const double milli = quantity * 1000.0;
  const double whole_milli = std::round(milli);
  // The tolerance accepts a product such as 0.355 * 1000 that lands a hair beside 355. The 1e15
  // bound keeps the rounded value exact as a double and within range of the 64-bit cast below.
  if (std::isfinite(milli) && std::fabs(whole_milli) <= 1e15 &&
      std::fabs(milli - whole_milli) <= 1e-9 * std::max(1.0, std::fabs(whole_milli))) {
    const __int128 scaled = static_cast<__int128>(unit_price) * static_cast<std::int64_t>(whole_milli);
    __int128 q = scaled / 1000;
    const __int128 r = scaled % 1000;
    if (r >= 500) ++q;
    if (r <= -500) --q;  // half away from zero, as std::round
    gross = q;
  } else {
    const double gross_f = std::round(static_cast<double>(unit_price) * quantity);
    // Tested while still a double, because converting an infinite or out-of-range value to an
    // integer is undefined.
    if (std::isfinite(gross_f) && std::fabs(gross_f) <= static_cast<double>(kMaxGross)) {
      gross = static_cast<__int128>(gross_f);
    }
  }
  if (!gross || *gross > kMaxGross || *gross < -kMaxGross) return std::nullopt;
  LineAmounts a;
  a.gross = static_cast<std::int64_t>(*gross);

  const __int128 product = static_cast<__int128>(a.gross) * discount_rate;
  // Adding or subtracting half the divisor before the truncating division rounds half away from
  // zero on both sides. The 128-bit product leaves room for a gross near 2^61 times the rate.
  a.discount = clamp128((product < 0 ? product - 5000 : product + 5000) / 10000);
  a.net = saturating_sub(a.gross, a.discount);

  const __int128 divisor = static_cast<__int128>(10000) + tax_rate;
  const __int128 half = divisor / 2;
  const __int128 scaled = static_cast<__int128>(a.net) * 10000;
  // The comparison of gross and discount gives the sign of the net, and so the direction of the
  // rounding. The zero divisor needs a tax rate of -10000, which compute_line refuses but a direct
  // caller could pass.
  a.taxable = divisor == 0 ? 0 : clamp128((a.gross < a.discount ? scaled - half : scaled + half) / divisor);
  // Taken as the remainder and not rounded by itself, so taxable and tax add up to the net
  // exactly.
  a.tax = saturating_sub(a.net, a.taxable);
  return a;
}

namespace {

// Two separate refusals: the first for a number a sale already carries, the second for one that
// belongs to a register's receipt series even if no sale has used it yet.
[[nodiscard]] db::DbResult<void> refuse_till_number(db::Connection& conn, const std::string& number) {
  if (TRY(queries::query_row(conn, "SELECT EXISTS(SELECT 1 FROM sales WHERE receipt_no = ?1)", queries::boolean_column,
                             number)))
    return std::unexpected(invalid(fmt::format("Bu fatura numarası kasada bir satış fişinde kayıtlı: {}", number)));
  if (const auto code = TRY(fiscal::receipt_series_register(conn, number)))
    return std::unexpected(invalid(fmt::format(
        "Bu numara {} kasasının fiş serisinden: arka ofis faturasına verilemez: {}", *code, number)));
  return {};
}

}  // namespace

[[nodiscard]] db::DbResult<std::string> save_erp_invoice(db::Connection& conn, const CreateInvoicePayload& payload) {
  if (platform::is_blank(payload.invoice_no)) return std::unexpected(invalid("Fatura numarası boş olamaz."));
  if (payload.items.empty()) return std::unexpected(invalid("Fatura kalemleri boş olamaz"));
  const std::string type = platform::to_upper(platform::trim(payload.invoice_type));
  if (type != "SALE" && type != "PURCHASE") return std::unexpected(invalid(fmt::format("Geçersiz fatura tipi: {}", type)));
  const bool is_sale = type == "SALE";

  // One reading of the clock serves the ids, the rows, the stock moves and the journal, so all
  // parts of the invoice carry the same time.
  const std::int64_t now = platform::unix_now();
  const std::string invoice_id = fmt::format("INV-{}-{}", now, platform::uuid_prefix(8));

  // Begun before the first read, so the checks on account, warehouse and products belong to the
  // same transaction as the writes that rely on them.
  auto tx = TRY(db::Transaction::begin(conn));

  if (!TRY(queries::account_exists(conn, payload.account_id)))
    return std::unexpected(invalid(fmt::format(
        "Seçilen cari hesap sistemde bulunamadı (ID: {}). Lütfen geçerli bir cari seçiniz.", payload.account_id)));
  const std::string warehouse = TRY(resolve_warehouse(conn, payload.warehouse_id));

  Totals totals;
  std::vector<ComputedInvoiceLine> lines;
  lines.reserve(payload.items.size());
  for (std::size_t i = 0; i < payload.items.size(); ++i)
    lines.push_back(TRY(compute_line(conn, payload.items[i], i, now, totals)));
  settle_vat_by_rate(lines, totals);

  const BalanceLimit account = TRY(
      queries::or_default(queries::query_row(conn, kAccountBalance, map_balance, payload.account_id), BalanceLimit{}));
  std::int64_t new_balance = 0;
  // A sale raises the account's balance and a purchase lowers it. The result is used just for the
  // checks here; the ledger call further down is given the net and not this balance.
  const bool overflow = is_sale ? __builtin_add_overflow(account.balance, totals.net, &new_balance)
                                : __builtin_sub_overflow(account.balance, totals.net, &new_balance);
  if (overflow) return std::unexpected(invalid("Cari bakiye taşması"));

  // A limit of 0 means none, and the generic retail account is exempt. Reaching the limit is
  // allowed: with limit 50000 and balance 40000 a sale of 10000 passes and one of 10001 is
  // refused. Purchases are not checked.
  if (is_sale && payload.account_id != "acc-retail-generic" && account.limit > 0 && new_balance > account.limit)
    return std::unexpected(invalid(fmt::format("Cari kredi/risk limiti aşıldı (Limit: {}, Oluşacak Bakiye: {}).",
                                               platform::lira_turkish_text(account.limit),
                                               platform::lira_turkish_text(new_balance))));

  // The till's receipt numbers are the sales' own invoice numbers: a sales
  // invoice of the back office never takes one a sale holds or one of a
  // register's receipt series, or a sale would lose its documents to it.
  if (is_sale) TRY_VOID(refuse_till_number(conn, platform::trim(payload.invoice_no)));

  // A supplier's number is its own: only that supplier's other purchase
  // invoices can hold it; the shop's own numbers are unique among its own.
  TRY_VOID(db::tell_unique(
      db::execute(conn, kInsertInvoice, invoice_id, type, payload.invoice_no, payload.account_id, warehouse,
                  payload.issue_date, payload.due_date, totals.gross, totals.discount, totals.taxable, totals.tax,
                  totals.net, payload.notes, now),
      is_sale ? "invoices.invoice_no" : "invoices.account_id, invoices.invoice_no",
      is_sale ? "Bu fatura numarası başka bir satış faturasında kayıtlı"
              : "Bu fatura numarası bu tedarikçinin başka bir alış faturasında kayıtlı",
      payload.invoice_no));

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    TRY_VOID(db::execute(conn, kInsertItem, l.id, invoice_id, l.product_id, l.variant_id, l.quantity, l.unit_price,
                         l.discount_rate, l.tax_rate, l.amounts.taxable, l.amounts.tax, l.amounts.net, l.name_snapshot,
                         l.code_snapshot, l.barcode_snapshot));
    if (l.moves_variant) {
      // Variant stock is kept for the default warehouse alone, so an invoice naming another one is
      // refused here. The item row written just before goes with the uncommitted transaction.
      if (warehouse != TRY(queries::given_or_default_warehouse(conn, std::nullopt)))
        return std::unexpected(invalid(fmt::format(
            "{}. satır: modelin varyant stoğu varsayılan depoda tutulur; faturayı varsayılan depoya kesin.", i + 1)));
      // Exact, as compute_line let through only whole quantities up to 1e15 for such a line; it
      // also made sure that variant_id holds a value.
      const auto pieces = static_cast<std::int64_t>(l.quantity);
      TRY(inventory::write_stock_delta(conn, *l.variant_id, is_sale ? -pieces : pieces,
                                       is_sale ? StockMovementReason::Sale : StockMovementReason::Inbound, invoice_id,
                                       now));
      continue;
    }
    const double delta = is_sale ? -l.quantity : l.quantity;
    const auto moved = TRY(db::execute_changes(conn, kMoveStock, delta, now, warehouse, l.product_id));
    // The product has no row in this warehouse yet. The new one is given the delta itself, which
    // is negative for a sale.
    if (moved == 0) {
      TRY(inventory::insert_stock_row(conn, {warehouse, l.product_id, delta, now},
                                      [now, i] { return fmt::format("ws-{}-{}-{}", now, i, platform::uuid_prefix(6)); }));
    }
    // Has to follow the move, since it looks at the product's stock with this line counted in.
    TRY_VOID(inventory::check_product_stock_total(conn, l.product_id));
  }

  TRY_VOID(ledger::post_invoice_on_account(
      conn, {invoice_id, payload.invoice_no, payload.account_id, is_sale, totals.net, payload.issue_date, now}));

  // Takes the settled totals, so the journal's base and VAT match those stored on the invoice row.
  InvoicePostingInput posting;
  posting.invoice_id = invoice_id;
  posting.invoice_no = payload.invoice_no;
  posting.is_sale = is_sale;
  posting.account_id = payload.account_id;
  posting.issue_date = payload.issue_date;
  posting.taxable_total = totals.taxable;
  posting.tax_total = totals.tax;
  posting.net_total = totals.net;
  TRY(post_invoice_entry(conn, posting, now));

  // Comes after the account movement and the journal entry: an invoice must not become visible
  // without them.
  TRY_VOID(db::commit_transaction(tx));
  return invoice_id;
}

[[nodiscard]] db::DbResult<std::string> erp_save_invoice(const db::DbState& db, CreateInvoicePayload payload) {
  // The closure owns the payload, so the job does not depend on this function's parameter staying
  // alive.
  return db.write([payload = std::move(payload)](db::Connection& c) -> db::DbResult<std::string> {
    return save_erp_invoice(c, payload);
  });
}

}  // namespace pelvaro::invoicing
