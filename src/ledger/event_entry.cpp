/*
 * Builds journal entries from events: the one-amount form is widened into a PostingInput and
 * passed on to post_event, which fills in the rule's document type and planned lines before the
 * writer numbers and stores the entry.
 */
#include "ledger/internal/event_entry.hpp"

#include "ledger/internal/journal_writer.hpp"

namespace pelvaro::ledger {

db::DbResult<std::string> post_money_event(db::Connection& conn, const MoneyEvent& e) {
  PostingInput in;
  in.event = e.event;
  in.money_account = e.money_account;
  in.counter_account = e.counter_account;
  in.counter_name = e.counter_name;
  in.net = e.amount;
  in.taxable = e.amount;
  in.reference = e.reference_text;
  // The id stays empty so that the writer makes a random one; an id built from the reference would
  // repeat on a document's second entry.
  JournalEntry entry;
  entry.date = e.date;
  entry.reference_id = e.reference_id;
  entry.description = e.description;
  return post_event(conn, in, std::move(entry), e.date);
}

db::DbResult<std::string> post_event(db::Connection& conn, const PostingInput& in, JournalEntry entry,
                                     std::int64_t now) {
  entry.doc_type = std::string(posting_rule(in.event).doc_type);
  entry.lines = planned_lines(in);
  return write_journal_entry(conn, entry, now);
}

}  // namespace pelvaro::ledger
