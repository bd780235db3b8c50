#pragma once
// Command bodies of the customer book: writes as writer jobs, reads on the
// read pool.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db_state.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::customers {

[[nodiscard]] db::DbResult<CustomerRecord> create_customer(const db::DbState& db, NewCustomer customer);
[[nodiscard]] db::DbResult<std::vector<CustomerRecord>> list_customers(const db::DbState& db);
[[nodiscard]] db::DbResult<std::int64_t> get_customer_balance(const db::DbState& db, const std::string& customer_id);
// No limit: the newest 50 entries.
[[nodiscard]] db::DbResult<std::vector<CustomerLedgerEntry>> get_customer_statement(const db::DbState& db,
                                                                      const std::string& customer_id,
                                                                      std::optional<std::uint64_t> limit);
// The manager PIN is wiped from the argument once it is handed to the job.
[[nodiscard]] db::DbResult<CustomerLedgerEntry> record_veresiye_sale(const db::DbState& db, std::string customer_id,
                                                       std::int64_t amount, std::string description,
                                                       std::optional<std::string> reference_id,
                                                       std::optional<std::string> manager_pin);
[[nodiscard]] db::DbResult<CustomerLedgerEntry> record_customer_payment(const db::DbState& db, std::string customer_id,
                                                          std::int64_t amount, std::string description,
                                                          std::optional<std::string> reference_id);

}  // namespace pelvaro::customers
