/*
 * Thin layer between the commands and the ledger service. Each write moves its arguments into a
 * job and hands it to db.write, where the service function gets the writer's connection; each read
 * goes straight to the service's pooled counterpart. The amount, customer and limit checks are
 * made in the service, inside the job, so their refusals come back through the result of db.write.
 */
#include "customers/customer_commands.hpp"

#include "customers/ledger_service.hpp"
#include "customers/manager_pin.hpp"

namespace pelvaro::customers {

db::DbResult<CustomerRecord> create_customer(const db::DbState& db, NewCustomer customer) {
  return db.write([customer = std::move(customer)](db::Connection& c) { return insert_customer(c, customer); });
}

db::DbResult<std::vector<CustomerRecord>> list_customers(const db::DbState& db) { return pooled_customers(db); }

// An unknown customer gives 0 and no error, because the balance is a sum over entries.
db::DbResult<std::int64_t> get_customer_balance(const db::DbState& db, const std::string& customer_id) {
  return pooled_customer_balance(db, customer_id);
}

db::DbResult<std::vector<CustomerLedgerEntry>> get_customer_statement(const db::DbState& db,
                                                                      const std::string& customer_id,
                                                                      std::optional<std::uint64_t> limit) {
  // Only an absent limit takes the default; an explicit 0 stays 0 and gives an empty statement.
  return pooled_customer_statement(db, customer_id, limit.value_or(kDefaultStatementLimit));
}

db::DbResult<CustomerLedgerEntry> record_veresiye_sale(const db::DbState& db, std::string customer_id,
                                                       std::int64_t amount, std::string description,
                                                       std::optional<std::string> reference_id,
                                                       std::optional<std::string> manager_pin) {
  // Done before the job is built, so the job carries the PIN only as SecretText and not as a plain
  // string.
  std::optional<SecretText> pin = take_manager_pin(manager_pin);
  return db.write([customer_id = std::move(customer_id), amount, description = std::move(description),
                   reference_id = std::move(reference_id), pin = std::move(pin)](db::Connection& c) {
    // The view points into the PIN that the job itself owns, so it stays valid for the whole call.
    // An absent PIN is passed on as absent, which the service answers differently from a wrong
    // one.
    return record_credit_sale(c, customer_id, amount, description, reference_id,
                              pin ? std::optional<std::string_view>(pin->view()) : std::nullopt);
  });
}

// Takes no PIN: a collection lowers the balance, so no credit limit is checked.
db::DbResult<CustomerLedgerEntry> record_customer_payment(const db::DbState& db, std::string customer_id,
                                                          std::int64_t amount, std::string description,
                                                          std::optional<std::string> reference_id) {
  return db.write([customer_id = std::move(customer_id), amount, description = std::move(description),
                   reference_id = std::move(reference_id)](db::Connection& c) {
    return record_customer_collection(c, customer_id, amount, description, reference_id);
  });
}

}  // namespace pelvaro::customers
