#pragma once
// The sale transaction: one finished sale from the till, recorded in one
// SQLite transaction with its lines, variant and warehouse stock, stock
// movements, money posting, SALE outbox event and automatic documents.
// The figures are stored as received: nothing is recomputed. A sale sent
// again (its answer lost after the commit, say) is recognised by its id: the
// same record answers its first event and writes nothing, another record
// under a stored id or receipt number is refused.
#include <optional>
#include <string>

#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"
#include "sales/retail_invoice.hpp"

namespace pelvaro::sales {

// The checks made before any database access; the first that fails is the
// Validation error.
[[nodiscard]] db::DbResult<void> validate_sale(const SaleRecord& sale);

// Runs on the writer's connection. Answers the SALE outbox event as stored;
// on any error nothing of the sale remains.
[[nodiscard]] db::DbResult<OutboxEvent> commit_sale(db::Connection& conn, const SaleRecord& sale,
                                      const VerificationSettings& verification = {});

// The record_sale command: one writer job running commit_sale, answering
// the event and, for a sale kept without its documents, the reason. A
// credit sale past its account's limit goes through with the manager's PIN
// (customers/manager_pin.hpp) when one is configured; the PIN is wiped from
// the argument at once and never written anywhere.
[[nodiscard]] db::DbResult<RecordedSale> record_sale(const db::DbState& db, const SaleRecord& sale,
                                                    std::optional<std::string> manager_pin = std::nullopt);

}  // namespace pelvaro::sales
