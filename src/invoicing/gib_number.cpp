/*
 * Numbers an invoice within its year's series, settles its UUID, and posts and reads back its
 * journal entry. The number comes from two sources, a stored counter and the numbers invoices
 * already carry, and the higher one wins. Nothing here opens or commits a transaction: the
 * functions work on the caller's connection, so the caller decides whether a drawn number and the
 * entry posted under it are kept together. The caller asks for the series' last invoice before
 * drawing, and whether an entry exists before posting.
 */
#include "invoicing/gib_number.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "invoicing/invoice_postings.hpp"
#include "ledger/chart_of_accounts.hpp"
#include "ledger/invoice_journal.hpp"
#include "platform/clock.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/journal_queries.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kEntryExists = "SELECT EXISTS(SELECT 1 FROM journal_entries WHERE reference_id = ?1)";
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The digit count sets both the stored length the series queries look for and the largest
// sequence; it must agree with the {:09} that writes the number.
constexpr std::size_t kDigits = 9;
constexpr std::uint64_t kLargest = 999999999;
constexpr std::string_view kCounter = "SELECT value FROM _system_meta WHERE key = ?1";
constexpr std::string_view kAdvance =
    "INSERT INTO _system_meta (key, value, updated_at) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at";
// The fixed width makes the text order the numeric order.
#define PELVARO_SERIES_NUMBERS                                                                       \
  "FROM invoices WHERE invoice_no >= ?1 AND invoice_no < ?2 AND length(invoice_no) = ?3 "           \
  "AND substr(invoice_no, length(?1) + 1) NOT GLOB '*[^0-9]*' "
// The upper bound passed as ?2 is the prefix plus ':', the character right after '9' in ASCII, so
// the range holds each number whose next character is a digit. For 2026 that is from "PLV2026" up
// to "PLV2026:", with a length of 7 + 9 = 16.
constexpr std::string_view kHighestNumber = "SELECT MAX(invoice_no) " PELVARO_SERIES_NUMBERS;
constexpr std::string_view kLastOfSeries =
    "SELECT invoice_no, issue_date " PELVARO_SERIES_NUMBERS "ORDER BY invoice_no DESC LIMIT 1";
#undef PELVARO_SERIES_NUMBERS

// MAX over no rows still returns one row holding NULL, so an unused series arrives here as an
// empty optional, not as a missing row.
[[nodiscard]] db::DbResult<std::optional<std::string>> optional_text(const queries::Row& r) {
  return r.opt_text(0);
}

// Nine decimal digits, nothing else.
std::optional<std::uint64_t> parse_sequence(std::string_view digits) {
  // Shorter text is accepted too, because the counter is stored without leading zeros ("58"). Nine
  // digits at most also means the sum below cannot overflow.
  if (digits.empty() || digits.size() > kDigits) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

// Looser than the series queries: what follows the three letters is not checked.
bool has_earchive_number_form(std::string_view stored_no) {
  return stored_no.size() >= 16 && (starts_with(stored_no, "GIB") || starts_with(stored_no, "PLV"));
}

// With a stored counter of "41" and a highest invoice number of PLV2026000000057, last becomes 57,
// the counter is set to "58" and PLV2026000000058 is returned. A missing or unreadable counter
// counts as 0, and the invoices alone then decide.
[[nodiscard]] db::DbResult<std::string> draw_gib_number(db::Connection& conn, std::string_view year) {
  const std::string key = fmt::format("gib_invoice_seq_{}", year);
  const std::string prefix = fmt::format("PLV{}", year);
  std::uint64_t last = 0;
  if (const auto stored = TRY(queries::or_absent(queries::query_row(conn, kCounter, queries::text_column, key))))
    last = parse_sequence(*stored).value_or(0);
  // Numbers of the year given before the counter existed stay taken.
  if (const auto highest = TRY(queries::query_row(conn, kHighestNumber, optional_text, prefix, prefix + ":",
                                                  static_cast<std::int64_t>(prefix.size() + kDigits))))
    last = std::max(last, parse_sequence(std::string_view(*highest).substr(prefix.size())).value_or(0));
  // One more would need ten digits, which breaks the fixed width that the text ordering relies on.
  if (last >= kLargest)
    return std::unexpected(db::DbError::validation(fmt::format("{} yılının e-Arşiv numaraları tükendi", year)));
  const std::uint64_t next = last + 1;
  TRY_VOID(db::execute(conn, kAdvance, key, std::to_string(next), platform::unix_now()));
  return fmt::format("{}{:09}", prefix, next);
}

// Reads the invoices only, not the counter, so a series that no invoice carries yet gives none
// even if its counter has advanced.
[[nodiscard]] db::DbResult<std::optional<SeriesLast>> last_issued_of_series(db::Connection& conn,
                                                                             std::string_view year) {
  const std::string prefix = fmt::format("PLV{}", year);
  return queries::or_absent(queries::query_row(
      conn, kLastOfSeries,
      [](const queries::Row& r) -> db::DbResult<SeriesLast> { return SeriesLast{TRY(r.text(0)), TRY(r.integer(1))}; },
      prefix, prefix + ":", static_cast<std::int64_t>(prefix.size() + kDigits)));
}

// Keeping the stored value lets a repeated issue find the same e-Archive record again.
std::string choose_gib_uuid(const std::optional<std::string>& stored) {
  if (stored && !platform::is_blank(*stored)) return *stored;
  return platform::uuid_v4();
}

[[nodiscard]] db::DbResult<bool> journal_entry_exists_for_reference(db::Connection& conn, const std::string& reference_id) {
  return queries::query_row(conn, kEntryExists, queries::boolean_column, reference_id);
}

// Does not look for an earlier entry itself; the caller must have checked. A failed posting is
// returned as the error, while the value of a successful one is dropped.
[[nodiscard]] db::DbResult<void> post_gib_invoice_entry(db::Connection& conn, const GibPostingInput& in) {
  ledger::InvoiceJournal journal;
  journal.event = ledger::PostingEvent::GibIssue;
  journal.invoice_id = in.invoice_id;
  journal.party_account = std::string(ledger::kReceivablesAccount);
  journal.party_name = fmt::format("Alıcılar - {}", in.account_name);
  journal.net = in.net_total;
  journal.taxable = posting_base_amount(in.taxable_total, in.tax_total, in.net_total);
  // A zero or negative tax total is posted as no VAT.
  journal.vat = in.tax_total > 0 ? in.tax_total : 0;
  journal.invoice_no = in.earchive_no;
  journal.description = fmt::format("{} No'lu Satış Faturası (GİB e-Arşiv) - {}", in.earchive_no, in.account_name);
  journal.issue_date = in.issue_date;
  journal.now = platform::unix_now();
  (void)TRY(ledger::post_invoice_journal(conn, journal));
  return {};
}

[[nodiscard]] db::DbResult<std::optional<JournalEntryRow>> find_journal_entry_by_reference(db::Connection& conn,
                                                                            const std::string& reference_id) {
  return queries::journal_entry_by_reference(conn, reference_id);
}

}  // namespace pelvaro::invoicing
