#pragma once
// The journal entries of events posted by their rule (ledger/posting_rules.hpp),
// private to the ledger: every entry outside it is posted by its event's own
// function.
#include <cstdint>
#include <string>

#include "db/connection.hpp"
#include "ledger/journal.hpp"
#include "ledger/posting_rules.hpp"

namespace pelvaro::ledger {

// A money event of one amount, without VAT: a new entry "jrn-{uuid}" that
// refers to reference_id (a document may have several: a cheque's receipt,
// collection, bounce), dated at `date`, the lines' descriptions ending in
// reference_text. Answers the entry's number.
struct MoneyEvent {
  PostingEvent event = PostingEvent::Collection;
  std::string money_account;    // a chart code
  std::string counter_account;  // a chart code
  std::string counter_name;     // empty: the chart's name
  std::int64_t amount = 0;
  std::string reference_id;
  std::string reference_text;
  std::string description;
  std::int64_t date = 0;
};
[[nodiscard]] db::DbResult<std::string> post_money_event(db::Connection& conn, const MoneyEvent& e);

// The entry of the event (id, date, reference, description as given), its
// document type from the rule, its lines planned; written by
// write_journal_entry. Answers the entry's number.
[[nodiscard]] db::DbResult<std::string> post_event(db::Connection& conn, const PostingInput& in, JournalEntry entry,
                                                   std::int64_t now);

}  // namespace pelvaro::ledger
