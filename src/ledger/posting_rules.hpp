#pragma once
// The one table of postings: for every money event, the journal lines it
// posts (which account, which side, which part of its amounts). Every
// writer of an event plans its entry here, and the pages are shown the same
// lines.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/journal.hpp"

namespace pelvaro::ledger {

enum class PostingEvent {
  Sale,               // a till sale: its method's account ← 600 / 391
  InvoiceSale,        // a saved sales invoice: 120 ← 600 / 391
  InvoicePurchase,    // a saved purchase invoice: 153 / 191 ← 320
  GibIssue,           // a sales invoice issued to GİB without an entry yet: 120 ← 600 / 391
  Collection,         // money from a current account: 100/102 ← 120 (or 320)
  Payment,            // money to a current account: 320 (or 120) ← 100/102
  Expense,            // 770 (+ 191) ← 100/102
  Transfer,           // the receiving money account ← the giving one
  ChequeReceived,     // 101 ← 120
  ChequeReturned,     // bounced or cancelled: 120 ← 101
  ChequeCollected,    // 102 ← 101
  ChequeUncollected,  // a collection taken back: 101 ← 102
  NoteGiven,          // 320 ← 103
  NoteReturned,       // cancelled: 103 ← 320
  NotePaid,           // 103 ← 102
  NoteUnpaid,         // a payment taken back: 102 ← 103
  OpeningDebit,       // an opening balance held or owed to the shop: the opened account ← 500
  OpeningCredit,      // an opening balance the shop owes (or overdrawn): 500 ← the opened account
  DebitNote,          // a current account charged without money moving: 120 (or 320) ← 649
  CreditNote,         // a current account let off without money moving: 659 ← 120 (or 320)
  ChequeEndorsed,     // a cheque passed on: 320 (or 399) ← 101
  EndorsementReturned,  // an endorsement taken back: 101 ← 320 (or 399)
  PartyMoved,         // a current account's balance moving with its kind: the new party account ← the old one
};

// Where a line's account comes from.
enum class Slot {
  Fixed,    // the rule's own code
  Money,    // the event's money account (a sale's: its method's account)
  Counter,  // the event's other account: the current account's, or a transfer's giving money account
};

// Which of the event's amounts a line carries.
enum class Part { Net, Taxable, Vat };

struct RuleLine {
  Slot slot;
  std::string_view code;  // for Slot::Fixed
  bool debit;
  Part part;
  std::string_view text;  // the line's description: "{text}: {reference}"
};

struct PostingRule {
  PostingEvent event;
  std::string_view doc_type;
  std::vector<RuleLine> lines;
};

// Every rule, one per event, in the order of PostingEvent.
[[nodiscard]] const std::vector<PostingRule>& posting_rules();
[[nodiscard]] const PostingRule& posting_rule(PostingEvent event);

struct PostingInput {
  PostingEvent event = PostingEvent::Sale;
  std::string money_account;    // a chart code
  std::string counter_account;  // a chart code
  std::string money_name;       // empty: the chart's name
  std::string counter_name;     // empty: the chart's name
  std::int64_t net = 0;
  std::int64_t taxable = 0;  // for an event without VAT, the net
  std::int64_t vat = 0;
  std::string reference;  // ends each line's description
};

// The lines of the event's entry by its rule; a VAT line of 0 is left out.
[[nodiscard]] std::vector<JournalLine> planned_lines(const PostingInput& in);

}  // namespace pelvaro::ledger
