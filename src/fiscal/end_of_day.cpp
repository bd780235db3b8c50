/*
 * Turns a register's open sales into a report record, either as a numbered closing that is stored
 * or as a preview that is only returned. Both paths normalise the register code, read the sales
 * and the VAT breakdown inside one transaction, and let summarize do the checked arithmetic.
 * close_day then takes the Z number, renders the text, inserts the report and stamps each sale
 * before it commits. open_day_summary ends its read transaction first and fills in placeholder
 * identity fields. The two functions taking a DbState supply the default register code and pick
 * the writer or a pooled read connection.
 */
#include "fiscal/end_of_day.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "fiscal/fiscal_queries.hpp"
#include "fiscal/fiscal_reads.hpp"
#include "fiscal/invoice_sequencer.hpp"
#include "fiscal/local_calendar.hpp"
#include "fiscal/z_report_store.hpp"
#include "fiscal/z_report_text.hpp"
#include "ledger/payment_methods.hpp"
#include "platform/civil_time.hpp"
#include "platform/log.hpp"
#include "platform/number_text.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"

namespace pelvaro::fiscal {
namespace {

// Stands in for the first and last receipt numbers when the day has no sales.
constexpr std::string_view kNoReceipt = "-";

db::DbError overflow() {
  return db::DbError::validation("Gün sonu toplamları sayı sınırını aşıyor; satış tutarlarını kontrol edin.");
}

// False on overflow, when sum already holds the wrapped value; the caller must then abandon the
// whole record, as summarize does.
bool add_to(std::int64_t& sum, std::int64_t value) { return !__builtin_add_overflow(sum, value, &sum); }

// Totals, payment classes, receipts and times of the open sales.
[[nodiscard]] db::DbResult<ZReportRecord> summarize(const std::vector<SaleRecord>& sales, std::vector<VatRateBreakdown> breakdown,
                                      std::string register_code, std::string fiscal_date, std::int64_t now) {
  ZReportRecord z;
  z.register_code = std::move(register_code);
  z.fiscal_date = std::move(fiscal_date);
  // The first and last elements are taken as the day's bounds, so sales must arrive in the
  // created_at order that open_sales gives. An empty day starts and ends at now.
  z.start_time = sales.empty() ? now : sales.front().created_at;
  z.end_time = now;
  z.first_receipt_no = sales.empty() ? std::string(kNoReceipt) : sales.front().receipt_no;
  z.last_receipt_no = sales.empty() ? std::string(kNoReceipt) : sales.back().receipt_no;
  z.receipt_count = static_cast<std::int64_t>(sales.size());
  for (const auto& s : sales) {
    std::int64_t net = 0;
    if (__builtin_sub_overflow(s.total_gross, s.total_discount, &net)) return std::unexpected(overflow());
    // Points at the class total this sale belongs to, cash unless the switch changes it. A card
    // sale of 1000 gross with 100 discount adds 900 to total_card, 1000 to total_gross and 100 to
    // total_discount, so the four class totals add up to total_net.
    std::int64_t* bucket = &z.total_cash;
    switch (classify_payment(s.payment_method)) {
      case PaymentClass::Card: bucket = &z.total_card; break;
      case PaymentClass::Bank: bucket = &z.total_bank; break;
      case PaymentClass::Veresiye: bucket = &z.total_veresiye; break;
      case PaymentClass::Cash: break;
    }
    if (!add_to(*bucket, net) || !add_to(z.total_gross, s.total_gross) ||
        !add_to(z.total_discount, s.total_discount) || !add_to(z.total_vat, s.total_vat)) {
      return std::unexpected(overflow());
    }
  }
  if (__builtin_sub_overflow(z.total_gross, z.total_discount, &z.total_net)) return std::unexpected(overflow());
  z.vat_breakdown = std::move(breakdown);
  z.created_at = now;
  return z;
}

// The year of the fiscal date: its text before the first "-".
std::int32_t fiscal_year_of(std::string_view fiscal_date) {
  // "2026-03-05" gives "2026". Without a dash, find returns npos and the whole text is tried; text
  // that does not read as a 32-bit number falls back to the clock's year.
  std::string_view head = fiscal_date.substr(0, fiscal_date.find('-'));
  const auto year = platform::read_decimal(head, std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max());
  return year ? static_cast<std::int32_t>(*year) : local_year_from_clock();
}

std::string compact_date(std::string_view fiscal_date) {
  std::string out(fiscal_date);
  std::erase(out, '-');
  return out;
}

}  // namespace

PaymentClass classify_payment(std::string_view payment_method) { return ledger::takings_class_of(payment_method); }

std::string fiscal_date_at(std::int64_t unix_seconds) { return platform::local_date_text(unix_seconds); }

db::DbResult<ZReportRecord> close_day(db::Connection& conn, std::string_view register_code) {
  const std::string code = normalize_register_code(register_code);
  // One instant serves the fiscal date, the report times and the counter row, so a closing that
  // runs across midnight cannot mix two dates.
  const std::int64_t now = platform::unix_now();
  std::string fiscal_date = fiscal_date_at(now);

  // Opened before the sales are read, so the sales summed, the number taken and the stamps belong
  // to one unit. An early return from any TRY below drops tx without a commit.
  auto tx = TRY(db::Transaction::begin(conn));
  auto sales = TRY(open_sales(conn, code));
  auto breakdown = TRY(open_day_vat_breakdown(conn, code));
  // Must be built before summarize, which moves the breakdown away.
  const std::string breakdown_json = vat_breakdown_to_json(breakdown);

  auto z = TRY(summarize(sales, std::move(breakdown), code, fiscal_date, now));

  auto z_no = TRY(next_z_number(conn, z_counter_key(code), code, fiscal_year_of(fiscal_date), now));
  z.z_no = z_no;
  // Register K01 on 2026-03-05 with number 7 gives "Z-K01-20260305-0007". Four digits is a minimum
  // width, so number 10000 is written in full.
  z.id = fmt::format("Z-{}-{}-{:04}", code, compact_date(fiscal_date), z_no);
  z.status = "CLOSED";
  // Rendered last because the text is made from the record, whose number, id and status must be
  // set by then.
  z.escpos_receipt = z_report_text(z);

  TRY_VOID(insert_z_report(conn, z, breakdown_json));

  auto stamp = TRY(conn.prepare("UPDATE sales SET z_report_id = ?1 WHERE id = ?2"));
  // Stamps exactly the rows that were summed, by id, instead of repeating the open-day condition.
  // The one statement is reset before each new pair of values is bound.
  for (const auto& s : sales) {
    stamp.reset();
    TRY_VOID(stamp.bind_all(z.id, s.id));
    TRY_VOID(stamp.run());
  }
  stamp = db::Statement{};  // finished before the commit

  TRY_VOID(tx.commit());
  platform::logger("pelvaro_pos::fiscal")->info("Gün sonu kapatıldı: {} ({} fiş)", z.id, z.receipt_count);
  return z;
}

db::DbResult<ZReportRecord> open_day_summary(db::Connection& conn, std::string_view register_code) {
  const std::string code = normalize_register_code(register_code);
  const std::int64_t now = platform::unix_now();
  std::string fiscal_date = fiscal_date_at(now);

  // One read snapshot for both statements.
  auto tx = TRY(db::Transaction::begin_read(conn));
  auto sales = TRY(open_sales(conn, code));
  auto breakdown = TRY(open_day_vat_breakdown(conn, code));
  // Commits nothing of substance: it only ends the snapshot, and the totals are then computed from
  // the rows in memory.
  TRY_VOID(tx.commit());

  auto z = TRY(summarize(sales, std::move(breakdown), code, std::move(fiscal_date), now));
  z.id = fmt::format("X-{}-PREVIEW", code);
  // No counter is raised for a preview, so repeated previews leave no gap in the Z numbers.
  z.z_no = 0;
  // Replaces the now set by summarize with the time of the last sale, so the period shown covers
  // the sales themselves.
  z.end_time = sales.empty() ? now : sales.back().created_at;
  z.status = "OPEN";
  return z;
}

db::DbResult<ZReportRecord> close_fiscal_day(const db::DbState& db, const std::optional<std::string>& register_code) {
  // The lambda owns its copy of the register code, so the job does not depend on the caller's
  // optional.
  return db.write([code = register_code.value_or(std::string(kDefaultRegisterCode))](db::Connection& c) {
    return close_day(c, code);
  });
}

db::DbResult<ZReportRecord> get_open_day_summary(const db::DbState& db,
                                                 const std::optional<std::string>& register_code) {
  return pooled_open_day_summary(db, register_code.value_or(std::string(kDefaultRegisterCode)));
}

}  // namespace pelvaro::fiscal
