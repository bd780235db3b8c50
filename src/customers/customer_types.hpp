/*
 * Plain value types of the customer book: the input for a new customer, the customer with an
 * identifier and balance, and one ledger entry.
 */
#pragma once
// Customer records (placeholder until the shared record types are in).
#include <cstdint>
#include <optional>
#include <string>

namespace pelvaro::customers {

struct NewCustomer {
  std::string name;
  // Absent is distinct from an empty text.
  std::optional<std::string> phone;
  std::optional<std::string> tax_number;
  std::int64_t credit_limit = 0;
};

struct CustomerRecord {
  std::string id;
  std::string name;
  std::optional<std::string> phone;
  std::optional<std::string> tax_number;
  std::int64_t credit_limit = 0;
  bool is_active = true;
  std::int64_t current_balance = 0;
  std::int64_t created_at = 0;
};

struct CustomerLedgerEntry {
  std::string id;
  std::string customer_id;
  std::string entry_type;
  // Positive for both directions; entry_type says whether it raises or lowers the balance.
  std::int64_t amount = 0;
  std::optional<std::string> reference_id;
  std::string description;
  std::int64_t created_at = 0;
};

}  // namespace pelvaro::customers
