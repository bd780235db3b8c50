#pragma once
// The till's book of customers who buy on credit (veresiye): the customers,
// their append-only ledger of DEBIT (a credit sale) and CREDIT (a payment)
// entries, and the balance summed from it. No balance is stored anywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/types/sale_types.hpp"
#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "db/error.hpp"

namespace pelvaro::customers {

inline constexpr std::uint64_t kDefaultStatementLimit = 50;

// Writer connection: one row, stored as given; the record is built from the
// values written (balance 0, active).
[[nodiscard]] db::DbResult<CustomerRecord> insert_customer(db::Connection& conn, const NewCustomer& customer);
// Every customer, active or not, with its balance, ordered by name (byte order).
[[nodiscard]] db::DbResult<std::vector<CustomerRecord>> list_customers_with_balances(db::Connection& conn);
// DEBIT minus CREDIT over the customer's entries; 0 without entries or customer.
[[nodiscard]] db::DbResult<std::int64_t> customer_balance(db::Connection& conn, std::string_view customer_id);
// The newest entries first (time, then id, descending), at most limit.
[[nodiscard]] db::DbResult<std::vector<CustomerLedgerEntry>> customer_statement(db::Connection& conn, std::string_view customer_id,
                                                                  std::uint64_t limit);

// A credit sale: a DEBIT entry and its CUSTOMER_LEDGER event in one
// transaction, within the customer's credit limit or with the manager PIN.
[[nodiscard]] db::DbResult<CustomerLedgerEntry> record_credit_sale(db::Connection& conn, const std::string& customer_id,
                                                     std::int64_t amount, const std::string& description,
                                                     const std::optional<std::string>& reference_id,
                                                     std::optional<std::string_view> manager_pin);
// A payment at the till: a CREDIT entry, the money booked into the default
// cash account (when there is one), and the event, in one transaction.
[[nodiscard]] db::DbResult<CustomerLedgerEntry> record_customer_collection(db::Connection& conn, const std::string& customer_id,
                                                             std::int64_t amount, const std::string& description,
                                                             const std::optional<std::string>& reference_id);

// The CUSTOMER_LEDGER event payload: compact JSON, keys in byte order.
std::string ledger_event_payload(const CustomerLedgerEntry& entry);

// The reads on a connection leased from the read pool.
[[nodiscard]] db::DbResult<std::vector<CustomerRecord>> pooled_customers(const db::DbState& db);
[[nodiscard]] db::DbResult<std::int64_t> pooled_customer_balance(const db::DbState& db, const std::string& customer_id);
[[nodiscard]] db::DbResult<std::vector<CustomerLedgerEntry>> pooled_customer_statement(const db::DbState& db,
                                                                         const std::string& customer_id,
                                                                         std::uint64_t limit);

}  // namespace pelvaro::customers
