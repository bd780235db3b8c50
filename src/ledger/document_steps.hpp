#pragma once
// The steps of a cheque or a note (received, given, returned, endorsed,
// settled): each posts its journal entry together with what it moves, a
// line on the statement of the document's current account or a money
// account's movement. Runs inside the caller's transaction.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "ledger/posting_rules.hpp"

namespace pelvaro::ledger {

struct DocumentStep {
  PostingEvent event = PostingEvent::ChequeReceived;
  std::string document_id;   // every row's reference
  std::string portfolio_no;  // ends each line's description
  std::int64_t amount = 0;
  std::string party_account;  // the entry's counter account: the current account's, or the clearing account
  std::optional<std::string> account_id;  // the current account whose statement gets the line; none: no line
  std::string line_type;                  // the line's kind
  bool credit = false;                    // the line's side
  std::string_view text;                  // "{text}: {portfolio no}" on the line and the entry
  std::int64_t now = 0;
};

[[nodiscard]] db::DbResult<void> post_document_step(db::Connection& conn, const DocumentStep& step);

struct DocumentSettlement {
  PostingEvent event = PostingEvent::ChequeCollected;
  std::string document_id;
  std::string portfolio_no;
  std::int64_t amount = 0;
  std::string money_account_id;
  std::string_view trans_type;  // INCOME or EXPENSE
  std::int64_t delta = 0;       // what the money account's balance moves by
  std::string_view text;        // the movement's description; "{text}: {portfolio no}" on the entry
  std::int64_t now = 0;
};

// The money account's movement and the entry; an account no row holds
// moves nothing and posts the entry alone, as the movement's writer keeps it.
[[nodiscard]] db::DbResult<void> post_document_settlement(db::Connection& conn, const DocumentSettlement& s);

}  // namespace pelvaro::ledger
