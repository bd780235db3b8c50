/*
 * Swaps a document's old number for its new one in two ways: statement lines are updated in place
 * by SQL, while journal entries go through repost_journal_entries with the same replacements done
 * by a callback.
 */
#include "ledger/document_number.hpp"

#include <string>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "ledger/internal/reversal.hpp"
#include "platform/clock.hpp"
#include "platform/text.hpp"

namespace pelvaro::ledger {
namespace {

constexpr std::string_view kRenumberMovements =
    "UPDATE account_transactions SET description = REPLACE(REPLACE(description, ?1, ?2), ?3, ?4) "
    "WHERE reference_id = ?5";

}  // namespace

db::DbResult<void> carry_document_number(db::Connection& conn, std::string_view reference_id, std::string_view old_no,
                                         std::string_view new_no) {
  // Without this exit an unchanged number would still reverse and repost the journal entries.
  if (old_no == new_no) return {};
  // The number is matched together with its surrounding text, so changing A-1 to B-7 turns "A-1
  // No'lu" into "B-7 No'lu" but leaves a bare A-1 alone.
  const std::string old_title = std::string(old_no) + " No'lu", new_title = std::string(new_no) + " No'lu";
  const std::string old_tail = ": " + std::string(old_no), new_tail = ": " + std::string(new_no);
  const std::string reference(reference_id);
  TRY_VOID(db::execute(conn, kRenumberMovements, old_title, new_title, old_tail, new_tail, reference));
  return repost_journal_entries(
      conn, reference,
      [&](std::string_view text) {
        std::string renumbered(text);
        platform::replace_all(renumbered, old_title, new_title);
        platform::replace_all(renumbered, old_tail, new_tail);
        return renumbered;
      },
      platform::unix_now());
}

}  // namespace pelvaro::ledger
