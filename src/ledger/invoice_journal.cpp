/*
 * Maps an invoice's amounts and party onto a posting and its entry, then lets post_event plan and
 * write the lines.
 */
#include "ledger/invoice_journal.hpp"

#include "db/try.hpp"
#include "ledger/internal/event_entry.hpp"

namespace pelvaro::ledger {

db::DbResult<std::string> post_invoice_journal(db::Connection& conn, const InvoiceJournal& in) {
  PostingInput posting;
  posting.event = in.event;
  posting.counter_account = in.party_account;
  posting.counter_name = in.party_name;
  posting.net = in.net;
  posting.taxable = in.taxable;
  posting.vat = in.vat;
  posting.reference = in.invoice_no;
  JournalEntry entry;
  // Built from the invoice's id instead of left empty, so the id is known here and can be returned
  // in place of the entry's number.
  entry.id = journal_entry_id(in.invoice_id);
  entry.date = in.issue_date;
  entry.reference_id = in.invoice_id;
  entry.description = in.description;
  (void)TRY(post_event(conn, posting, entry, in.now));
  return entry.id;
}

}  // namespace pelvaro::ledger
