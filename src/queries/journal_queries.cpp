/*
 * Reads journal entries together with their lines, either the newest ones or the one that belongs
 * to a document. An entry row is read first, and journal_entry_lines then fills its lines by the
 * entry's id, so a list costs one further statement for each entry. The pooled functions settle
 * the limit or pass on the id and run the same reads on a pooled connection.
 */
#include "queries/journal_queries.hpp"

#include <algorithm>
#include <limits>

#include "db/try.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"

namespace pelvaro::queries {

namespace {

constexpr std::int64_t kDefaultEntryLimit = 100;

constexpr std::string_view kEntryColumns =
    "SELECT id, entry_no, date, doc_type, reference_id, description, total_debit, total_credit, is_balanced, "
    "created_at FROM journal_entries ";
// created_at decides between entries of the same date, so the newer one comes first and is the one
// kept when the limit cuts between them.
const std::string kEntriesSql = std::string(kEntryColumns) + "ORDER BY date DESC, created_at DESC LIMIT ?1";
// A document's entry that stands comes first: one reposted under a new
// number stands beside the reversed entry of its old one.
const std::string kEntryByReferenceSql =
    std::string(kEntryColumns) +
    "WHERE reference_id = ?1 ORDER BY (id LIKE 'jrn-rev-%' OR EXISTS (SELECT 1 FROM journal_entries r "
    "WHERE r.id = 'jrn-rev-' || journal_entries.id)), rowid LIMIT 1";

// Larger debits come first, so lines with a debit of 0 follow the debit lines; equal debits are
// ordered by account code.
constexpr std::string_view kLinesSql =
    "SELECT id, entry_id, account_code, account_name, debit, credit, description FROM journal_entry_lines "
    "WHERE entry_id = ?1 ORDER BY debit DESC, account_code ASC";

[[nodiscard]] db::DbResult<JournalEntryRow> journal_entry_row(const Row& r) {
  using E = JournalEntryRow;
  // Columns are matched to members by position, so this list has to keep the order of
  // kEntryColumns. lines is not a column and stays empty until the caller fills it.
  return read_columns(r, &E::id, &E::entry_no, &E::date, &E::doc_type, &E::reference_id, &E::description,
                         &E::total_debit, &E::total_credit, &E::is_balanced, &E::created_at);
}

[[nodiscard]] db::DbResult<JournalLineRow> journal_line_row(const Row& r) {
  using L = JournalLineRow;
  return read_columns(r, &L::id, &L::entry_id, &L::account_code, &L::account_name, &L::debit, &L::credit,
                         &L::description);
}

}  // namespace

db::DbResult<std::vector<JournalLineRow>> journal_entry_lines(db::Connection& conn, const std::string& entry_id) {
  return query_collect(conn, kLinesSql, journal_line_row, entry_id);
}

// The sort key is 0 for an entry that stands and 1 for a reversal or a reversed entry. With e1,
// jrn-rev-e1 and e2 under one reference, e2 is chosen although e1 has the lower rowid. If all of
// them have key 1, the lowest rowid wins.
db::DbResult<std::optional<JournalEntryRow>> journal_entry_by_reference(db::Connection& conn,
                                                                        const std::string& reference_id) {
  auto entry = TRY(or_absent(query_row(conn, kEntryByReferenceSql, journal_entry_row, reference_id)));
  if (!entry) return std::optional<JournalEntryRow>{};
  // Lines are read only once an entry is found. A failure here fails the call, so an entry is not
  // returned with its lines missing.
  entry->lines = TRY(journal_entry_lines(conn, entry->id));
  return entry;
}

db::DbResult<std::vector<JournalEntryRow>> list_journal_entries(db::Connection& conn, std::int64_t limit) {
  auto stmt = TRY(prepare_one(conn, kEntriesSql));
  // The limit reaches SQLite unchanged: 0 lists nothing, and a negative value means no limit.
  TRY_VOID(bind_values(stmt, limit));
  std::vector<JournalEntryRow> out;
  // The lines are read while the entries statement is still stepping, so
  // both see the same snapshot of the file.
  while (TRY(stmt.step())) {
    JournalEntryRow entry = TRY(journal_entry_row(Row(stmt)));
    entry.lines = TRY(journal_entry_lines(conn, entry.id));
    out.push_back(std::move(entry));
  }
  return out;
}

// No limit means kDefaultEntryLimit, while a given 0 is kept and lists nothing. Capping at the
// largest signed value matters because a wrapped request would turn negative.
db::DbResult<std::vector<JournalEntryRow>> pooled_journal_entries(const db::DbState& db,
                                                                  std::optional<std::uint64_t> limit) {
  // A request beyond the signed range lists everything rather than wrap.
  const auto n = limit ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                             *limit, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
                       : kDefaultEntryLimit;
  return pooled(db, [&](db::Connection& c) { return list_journal_entries(c, n); });
}

db::DbResult<std::optional<JournalEntryRow>> pooled_invoice_journal_entry(const db::DbState& db,
                                                                          std::string invoice_id) {
  return pooled(db, [&](db::Connection& c) { return journal_entry_by_reference(c, invoice_id); });
}

}  // namespace pelvaro::queries
