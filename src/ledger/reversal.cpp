/*
 * Takes back what was booked under a reference id: journal entries by posting mirror entries, cash
 * and bank money by posting the opposite of what each account has moved. Entries already posted
 * are not edited or deleted; a reversal is known by its id, built from the id of the entry it
 * takes back. Both journal functions start from the same list of standing entries and differ in
 * whether a reworded copy follows the reversal. No transaction is opened here, so after a failure
 * midway the earlier writes are the caller's to roll back.
 */
#include "ledger/internal/reversal.hpp"

#include <fmt/format.h>

#include <functional>

#include "db/try.hpp"
#include "ledger/internal/journal_writer.hpp"
#include "ledger/internal/money_movement.hpp"
#include "queries/runner.hpp"

namespace pelvaro::ledger {
namespace {

// The prefix joined here must stay the one reversing_entry_id writes: entry "a1" stops standing
// once "jrn-rev-a1" exists. Change one without the other and reversed entries would be picked up
// again.
constexpr std::string_view kStanding =
    "SELECT e.id, e.entry_no, e.doc_type, e.description, e.date FROM journal_entries e "
    "WHERE e.reference_id = ?1 AND e.id NOT LIKE 'jrn-rev-%' "
    "AND NOT EXISTS (SELECT 1 FROM journal_entries r WHERE r.id = 'jrn-rev-' || e.id) "
    "ORDER BY e.entry_no";
constexpr std::string_view kLines =
    "SELECT account_code, account_name, debit, credit, COALESCE(description, '') FROM journal_entry_lines "
    "WHERE entry_id = ?1 ORDER BY rowid";
// One signed sum for each account: INCOME 500 and EXPENSE 200 under the reference give 300.
constexpr std::string_view kNetMoved =
    "SELECT account_id, SUM(CASE WHEN trans_type IN ('INCOME', 'TRANSFER_IN') THEN amount ELSE -amount END) "
    "FROM cash_bank_transactions WHERE reference_id = ?1 GROUP BY account_id ORDER BY MIN(rowid)";

// A posted entry that stands (neither a reversal nor reversed), as posted.
struct Standing {
  std::string entry_no;
  JournalEntry entry;
};

// Reads the whole list before returning, so callers can post new entries under the same reference
// while looping without meeting them.
[[nodiscard]] db::DbResult<std::vector<Standing>> standing_entries(db::Connection& conn,
                                                                   std::string_view reference_id) {
  auto standing = TRY(queries::query_list(
      conn, kStanding,
      [&](const queries::Row& r) -> db::DbResult<Standing> {
        Standing s;
        s.entry.id = TRY(r.text(0));
        s.entry_no = TRY(r.text(1));
        s.entry.doc_type = TRY(r.text(2));
        s.entry.description = TRY(r.text(3));
        s.entry.date = TRY(r.integer(4));
        s.entry.reference_id = std::string(reference_id);
        return s;
      },
      reference_id));
  for (Standing& s : standing) {
    s.entry.lines = TRY(queries::query_list(
        conn, kLines,
        [](const queries::Row& r) -> db::DbResult<JournalLine> {
          JournalLine l;
          l.account_code = TRY(r.text(0));
          l.account_name = TRY(r.text(1));
          l.debit = TRY(r.integer(2));
          l.credit = TRY(r.integer(3));
          l.description = TRY(r.text(4));
          return l;
        },
        s.entry.id));
  }
  return standing;
}

// The entry that takes `s` back on `now`: each line's sides swapped.
JournalEntry reversal_of(const Standing& s, std::int64_t now) {
  // The date is that of the reversal, while type and reference are the original's. Swapping the
  // sides keeps the totals equal: a 100 debit comes back as a 100 credit.
  JournalEntry entry;
  entry.id = reversing_entry_id(s.entry.id);
  entry.date = now;
  entry.doc_type = s.entry.doc_type;
  entry.reference_id = s.entry.reference_id;
  entry.description = fmt::format("İptal: {} - {}", s.entry_no, s.entry.description);
  for (const JournalLine& l : s.entry.lines) {
    entry.lines.push_back({l.account_code, l.account_name, l.credit, l.debit, fmt::format("İptal: {}", l.description)});
  }
  return entry;
}

}  // namespace

std::string reversing_entry_id(std::string_view entry_id) { return fmt::format("jrn-rev-{}", entry_id); }

// Returns what the writer gives for each reversal, in the order of the original entry numbers.
// With nothing standing, as after an earlier reversal, the list is empty and the call still
// succeeds.
db::DbResult<std::vector<std::string>> reverse_journal_entries(db::Connection& conn, std::string_view reference_id,
                                                               std::int64_t now) {
  std::vector<std::string> numbers;
  for (const Standing& s : TRY(standing_entries(conn, reference_id))) {
    numbers.push_back(TRY(write_journal_entry(conn, reversal_of(s, now), now)));
  }
  return numbers;
}

// Corrects texts only: each standing entry is reversed and posted again with the same accounts and
// amounts, its descriptions passed through `retext`.
db::DbResult<void> repost_journal_entries(db::Connection& conn, std::string_view reference_id,
                                          const std::function<std::string(std::string_view)>& retext,
                                          std::int64_t now) {
  for (const Standing& s : TRY(standing_entries(conn, reference_id))) {
    (void)TRY(write_journal_entry(conn, reversal_of(s, now), now));
    // On the day of the correction too: the entry's own period keeps it
    // once, and the correction's nets to nothing.
    JournalEntry again = s.entry;
    // The original row still holds this id, so the copy cannot carry it.
    again.id.clear();
    again.date = now;
    again.description = retext(s.entry.description);
    for (JournalLine& l : again.lines) l.description = retext(l.description);
    (void)TRY(write_journal_entry(conn, again, now));
  }
  return {};
}

db::DbResult<void> reverse_money_movements(db::Connection& conn, std::string_view reference_id,
                                           std::string_view description, std::int64_t now) {
  struct Moved {
    std::string account_id;
    std::int64_t net;
  };
  const auto moved = TRY(queries::query_list(
      conn, kNetMoved,
      [](const queries::Row& r) -> db::DbResult<Moved> { return Moved{TRY(r.text(0)), TRY(r.integer(1))}; },
      reference_id));
  for (const Moved& m : moved) {
    // An account whose movements already cancel out needs no posting.
    if (m.net == 0) continue;
    std::int64_t back = 0;
    // The lowest 64-bit value has no positive counterpart, so negating it is checked. A net of 300
    // gives -300, posted as EXPENSE; a net of -300 gives 300, posted as INCOME.
    if (__builtin_sub_overflow(std::int64_t{0}, m.net, &back))
      return std::unexpected(db::DbError::validation("Kasa/banka bakiye taşması"));
    (void)TRY(post_money_movement(conn, {m.account_id, back > 0 ? "INCOME" : "EXPENSE", back,
                                         std::string(reference_id), std::string(description), now}));
  }
  return {};
}

}  // namespace pelvaro::ledger
