/*
 * Builds register codes, counter keys and invoice numbers, and issues numbers by raising rows in
 * fiscal_counters. Callers' register text goes through normalize_register_code first, so different
 * spellings of one code reach the same counter. next_invoice_number raises, checks and commits in
 * its own transaction, whereas next_z_number relies on the one its caller holds. Peeking computes
 * the following number without reserving it, so two peeks can give the same answer.
 */
#include "fiscal/invoice_sequencer.hpp"

#include <fmt/format.h>

#include <limits>

#include "db/transaction.hpp"
#include "db/try.hpp"
#include "fiscal/fiscal_queries.hpp"
#include "fiscal/fiscal_reads.hpp"
#include "fiscal/local_calendar.hpp"
#include "queries/runner.hpp"
#include "platform/number_text.hpp"
#include "platform/random_id.hpp"

namespace pelvaro::fiscal {
namespace {

// Three characters of register code, four of year and nine of sequence.
constexpr std::size_t kInvoiceNumberLength = 16;
constexpr std::int64_t kMaxSequence = 999'999'999;

// Explicit ranges keep the result independent of the locale and are well defined for negative char
// values, unlike std::isalnum.
bool ascii_alnum(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

// "k-1" keeps "K1" and is padded to "0K1"; "kasa 2" stops at "KAS"; "--" keeps nothing and gives
// the default. Distinct long names with the same first three kept characters therefore share one
// code and its counters.
std::string normalize_register_code(std::string_view raw) {
  std::string kept;
  for (char c : raw) {
    if (!ascii_alnum(c)) continue;  // bytes of non-ASCII letters are never alnum
    kept.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
    if (kept.size() == 3) break;
  }
  if (kept.empty()) return std::string(kDefaultRegisterCode);
  if (kept.size() < 3) kept.insert(0, 3 - kept.size(), '0');
  return kept;
}

std::int32_t current_fiscal_year() { return local_year_from_clock(); }

// The year is part of the key, so a new year finds no row and its sequence begins at 1.
std::string invoice_counter_key(std::string_view register_code, std::int32_t year) {
  return fmt::format("{}-{}", register_code, year);
}

// Has no year, which is why the Z sequence runs on across years.
std::string z_counter_key(std::string_view register_code) { return fmt::format("{}-Z", register_code); }

std::string format_invoice_number(std::string_view register_code, std::int32_t year, std::int64_t sequence) {
  // Nine digits is a minimum width: sequence 1000000000 prints ten and makes a 17-character
  // number, which next_invoice_number refuses.
  return fmt::format("{}{}{:09}", register_code, year, sequence);
}

db::DbResult<std::string> next_invoice_number(db::Connection& conn, std::string_view register_code,
                                              std::optional<std::int32_t> year) {
  const std::int64_t now = platform::unix_now();
  const std::string code = normalize_register_code(register_code);
  const std::int32_t fiscal_year = year ? *year : current_fiscal_year();
  const std::string key = invoice_counter_key(code, fiscal_year);

  // The counter is raised before the number can be checked, so both steps need a transaction that
  // can still be abandoned.
  auto tx = TRY(db::Transaction::begin(conn));
  auto sequence = TRY(counter_upsert(conn, key, code, fiscal_year, now));

  std::string number = format_invoice_number(code, fiscal_year, sequence);
  // Only years 1000–9999 and sequences 1–999,999,999 give the 16-character
  // form; anything else is refused here, and dropping tx rolls the counter back.
  const bool well_formed = fiscal_year >= 1000 && fiscal_year <= 9999 && sequence >= 1 && sequence <= kMaxSequence &&
                           number.size() == kInvoiceNumberLength;
  if (!well_formed) {
    return std::unexpected(db::DbError::validation(
        fmt::format("Üretilen fatura numarası 16 hane olmalıdır: {} ({} hane)", number, number.size())));
  }
  TRY_VOID(tx.commit());
  return number;
}

std::string peek_invoice_sequence(db::Connection& conn, std::string_view register_code,
                                  std::optional<std::int32_t> year) {
  const std::string code = normalize_register_code(register_code);
  const std::int32_t fiscal_year = year ? *year : current_fiscal_year();
  auto last = invoice_counter_peek(conn, invoice_counter_key(code, fiscal_year));
  // A missing row, a failed read and a counter at INT64_MAX all give 1; the last test also keeps
  // the addition from overflowing. A stored 41 gives 42.
  const std::int64_t next = (last && *last < INT64_MAX) ? *last + 1 : 1;
  return format_invoice_number(code, fiscal_year, next);
}

db::DbResult<std::optional<std::string>> receipt_series_register(db::Connection& conn, std::string_view number) {
  if (number.size() != kInvoiceNumberLength) return std::optional<std::string>{};
  // The first three characters are left to the register lookup; the year and sequence must be
  // digits throughout.
  for (std::size_t i = 3; i < number.size(); ++i)
    if (number[i] < '0' || number[i] > '9') return std::optional<std::string>{};
  const std::string code(number.substr(0, 3));
  // The default register is accepted without a query, even before its first receipt has created a
  // counter row.
  if (code == kDefaultRegisterCode) return std::optional<std::string>(code);
  // The Z key is excluded because a register that has only closed days has a counter row but no
  // receipt series.
  const bool used = TRY(queries::query_row(
      conn, "SELECT EXISTS(SELECT 1 FROM fiscal_counters WHERE register_code = ?1 AND counter_key != ?2)",
      queries::boolean_column, code, z_counter_key(code)));
  return used ? std::optional<std::string>(code) : std::optional<std::string>{};
}

// The year is stored only when the key is first inserted; later calls raise the same row and leave
// its year unchanged.
db::DbResult<std::int64_t> next_z_number(db::Connection& conn, std::string_view counter_key,
                                         std::string_view register_code, std::int32_t fiscal_year, std::int64_t now) {
  return counter_upsert(conn, counter_key, register_code, fiscal_year, now);
}

db::DbResult<std::string> get_next_invoice_number(const db::DbState& db, const std::optional<std::string>& register_code,
                                                  std::optional<std::int32_t> year) {
  // Code and year are captured by value, so the job carries its own inputs to wherever the writer
  // runs it.
  return db.write([code = register_code.value_or(std::string(kDefaultRegisterCode)), year](db::Connection& c) {
    return next_invoice_number(c, code, year);
  });
}

db::DbResult<std::string> peek_next_invoice_number(const db::DbState& db,
                                                   const std::optional<std::string>& register_code,
                                                   std::optional<std::int32_t> year) {
  return pooled_invoice_sequence_peek(db, register_code.value_or(std::string(kDefaultRegisterCode)), year);
}

}  // namespace pelvaro::fiscal
