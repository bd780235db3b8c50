/*
 * Keeps the customers' credit book. No balance is stored: it is summed from the ledger entries,
 * where DEBIT raises what the customer owes and CREDIT lowers it. Both recording functions check
 * the amount, open a transaction, check the customer, and then write the ledger row, the journal
 * posting and the outbox event before they commit, so the three stand or fall together. The pooled
 * functions at the end run the plain read functions on a read connection.
 */
#include "customers/ledger_service.hpp"

#include <fmt/format.h>

#include <limits>

#include "customers/ledger_ids.hpp"
#include "customers/manager_pin.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "json/json.hpp"
#include "ledger/customer_card.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/money_text.hpp"
#include "platform/random_id.hpp"
#include "queries/columns.hpp"
#include "queries/runner.hpp"
#include "sync/outbox_repository.hpp"

namespace pelvaro::customers {
namespace {

// The literal 1 makes a new customer active, matching the true in the record that insert_customer
// returns.
constexpr std::string_view kInsertCustomer =
    "INSERT INTO customers (id, name, phone, tax_number, credit_limit, is_active, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, 1, ?6)";
// The LEFT JOIN keeps customers without entries: their single joined row has a NULL entry_type,
// falls to ELSE 0 and gives balance 0. A DEBIT of 5000 and a CREDIT of 2000 give 3000. The sign
// rule must stay the same as in kBalance, or the list and the single balance would disagree.
constexpr std::string_view kListCustomers =
    "SELECT c.id, c.name, c.phone, c.tax_number, c.credit_limit, c.is_active, c.created_at, "
    "COALESCE(SUM(CASE WHEN e.entry_type = 'DEBIT' THEN e.amount WHEN e.entry_type = 'CREDIT' THEN -e.amount "
    "ELSE 0 END), 0) AS balance "
    "FROM customers c LEFT JOIN customer_ledger_entries e ON e.customer_id = c.id "
    "GROUP BY c.id ORDER BY c.name ASC, c.id ASC";
// With no matching entries SUM is NULL, and COALESCE turns it into 0. An unknown customer
// therefore also reads as 0, which is why the recording functions check that the customer exists.
constexpr std::string_view kBalance =
    "SELECT COALESCE(SUM(CASE WHEN entry_type = 'DEBIT' THEN amount WHEN entry_type = 'CREDIT' THEN -amount "
    "ELSE 0 END), 0) FROM customer_ledger_entries WHERE customer_id = ?1";
// The id settles ties between entries of the same second, so a limited statement cuts at a
// repeatable place. Within such a second the order follows the random part of the id, not the
// order of writing.
constexpr std::string_view kStatement =
    "SELECT id, customer_id, entry_type, amount, reference_id, description, created_at "
    "FROM customer_ledger_entries WHERE customer_id = ?1 ORDER BY created_at DESC, id DESC LIMIT ?2";
constexpr std::string_view kCustomerExists = "SELECT EXISTS(SELECT 1 FROM customers WHERE id = ?1)";
constexpr std::string_view kCustomerForSale = "SELECT credit_limit, is_active FROM customers WHERE id = ?1";
constexpr std::string_view kInsertEntry =
    "INSERT INTO customer_ledger_entries (id, customer_id, entry_type, amount, reference_id, description, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

// Starts the refusals for a missing PIN, a rejected PIN and a balance overflow, which all go
// through limit_refusal.
constexpr const char* kLimitMarker = "LIMIT_EXCEEDED: ";

std::shared_ptr<spdlog::logger> log() { return platform::logger("pelvaro_pos::customers::ledger_service"); }

// The column numbers follow the select list of kListCustomers, where created_at is 6 and the
// balance comes last as 7; change the two together.
[[nodiscard]] db::DbResult<CustomerRecord> map_customer(const queries::Row& r) {
  CustomerRecord c;
  c.id = TRY(r.text(0));
  c.name = TRY(r.text(1));
  c.phone = TRY(r.opt_text(2));
  c.tax_number = TRY(r.opt_text(3));
  c.credit_limit = TRY(r.integer(4));
  c.is_active = TRY(r.boolean(5));
  c.created_at = TRY(r.integer(6));
  c.current_balance = TRY(r.integer(7));
  return c;
}

// Members are matched to columns by position, so this list must keep the order of the select list
// in kStatement.
[[nodiscard]] db::DbResult<CustomerLedgerEntry> map_entry(const queries::Row& r) {
  using E = CustomerLedgerEntry;
  return queries::read_columns(r, &E::id, &E::customer_id, &E::entry_type, &E::amount, &E::reference_id,
                                  &E::description, &E::created_at);
}

db::DbError limit_refusal(std::string_view reason) { return db::DbError::validation(kLimitMarker + std::string(reason)); }

// The ledger row; the caller holds the transaction.
[[nodiscard]] db::DbResult<void> insert_entry(db::Connection& conn, const CustomerLedgerEntry& e) {
  auto insert = TRY(conn.prepare_cached(kInsertEntry));
  TRY_VOID(insert.bind_all(e.id, e.customer_id, e.entry_type, e.amount, e.reference_id, e.description, e.created_at));
  return insert.run();
}

// The entry's CUSTOMER_LEDGER event, in the entry's transaction.
[[nodiscard]] db::DbResult<void> insert_event(db::Connection& conn, const CustomerLedgerEntry& e) {
  // The event has its own fresh identifier, while the LEDGER: text is derived from the entry, e.g.
  // LEDGER:ledg_1718000000_9f1c2a7b, and so leads back to the ledger row.
  TRY(sync::enqueue_outbox_event(conn, {timed_id("evt", e.created_at), "LEDGER:" + e.id, "CUSTOMER_LEDGER",
                                       e.customer_id, ledger_event_payload(e), e.created_at}));
  return {};
}

// The same now goes into the identifier and into created_at, so the two agree to the second.
CustomerLedgerEntry new_entry(const std::string& customer_id, const char* type, std::int64_t amount,
                              const std::string& description, const std::optional<std::string>& reference_id,
                              std::int64_t now) {
  return CustomerLedgerEntry{timed_id("ledg", now), customer_id, type, amount, reference_id, description, now};
}

// Over the limit: the manager PIN decides. Returns the refusal, or nothing
// when the sale may go through.
std::optional<db::DbError> check_override(std::int64_t credit_limit, std::int64_t projected,
                                          std::optional<std::string_view> given) {
  const auto configured = configured_manager_pin();
  // A missing PIN is answered first, with the limit and the projected balance, so the user sees
  // what is to be approved.
  if (!given) {
    return limit_refusal(fmt::format(
        "Müşteri kredi limiti yetersiz! Limit: {} TL, Oluşacak Bakiye: {} TL. Devam etmek için yönetici PIN kodu gereklidir.",
        platform::whole_lira(credit_limit), platform::whole_lira(projected)));
  }
  // A PIN is refused when none is configured as well, so without a configured PIN no sale can pass
  // the limit.
  if (!configured || !manager_pin_matches(*given, configured->view())) {
    log()->warn("Kredi limiti aşımı için yönetici onayı reddedildi");
    return limit_refusal(kInvalidManagerPinText);
  }
  return std::nullopt;
}

}  // namespace

// The amount carries no sign; a reader of the payload needs entry_type to know its direction.
std::string ledger_event_payload(const CustomerLedgerEntry& e) {
  // The builder writes its keys in byte order.
  json::ObjectBuilder payload;
  payload.set("amount", e.amount)
      .set("created_at", e.created_at)
      .set("customer_id", e.customer_id)
      .set("description", e.description)
      .set("entry_id", e.id)
      .set("entry_type", e.entry_type)
      .set("reference_id", e.reference_id);
  return payload.to_json();
}

db::DbResult<CustomerRecord> insert_customer(db::Connection& conn, const NewCustomer& c) {
  const std::int64_t now = platform::unix_now();
  // The balance is 0 without a query because a fresh identifier has no entries yet. The record is
  // returned as built here and is not read back from the table.
  CustomerRecord record{timed_id("cust", now), c.name, c.phone, c.tax_number, c.credit_limit, true, 0, now};
  auto insert = TRY(conn.prepare_cached(kInsertCustomer));
  TRY_VOID(insert.bind_all(record.id, record.name, record.phone, record.tax_number, record.credit_limit, now));
  TRY_VOID(insert.run());
  return record;
}

db::DbResult<std::vector<CustomerRecord>> list_customers_with_balances(db::Connection& conn) {
  return queries::query_list(conn, kListCustomers, map_customer);
}

db::DbResult<std::int64_t> customer_balance(db::Connection& conn, std::string_view customer_id) {
  return queries::query_row(conn, kBalance, [](const queries::Row& r) { return r.integer(0); }, customer_id);
}

db::DbResult<std::vector<CustomerLedgerEntry>> customer_statement(db::Connection& conn, std::string_view customer_id,
                                                                  std::uint64_t limit) {
  // SQLite takes a signed limit; anything larger means "all" anyway.
  const auto bound = static_cast<std::int64_t>(std::min<std::uint64_t>(limit, std::numeric_limits<std::int64_t>::max()));
  return queries::query_list(conn, kStatement, map_entry, customer_id, bound);
}

db::DbResult<CustomerLedgerEntry> record_credit_sale(db::Connection& conn, const std::string& customer_id,
                                                     std::int64_t amount, const std::string& description,
                                                     const std::optional<std::string>& reference_id,
                                                     std::optional<std::string_view> manager_pin) {
  // The direction comes from the entry type alone, so a negative DEBIT would lower the debt; zero
  // and negative amounts stop here, before the write lock is taken.
  if (amount <= 0) return std::unexpected(db::DbError::validation("Veresiye tutarı 0'dan büyük olmalıdır"));
  // One time serves the entry, its identifier, the journal posting and the event. It is read
  // before the lock, so time spent waiting for the lock does not show in it.
  const std::int64_t now = platform::unix_now();

  struct Customer {
    std::int64_t credit_limit;
    bool active;
  };
  // The write lock is taken before the customer and the balance are read, so
  // a second process selling on the same file waits here and then decides on
  // the balance this sale leaves; a check before the lock would let both
  // through against the same old balance.
  auto tx = TRY(db::Transaction::begin(conn));
  auto customer = queries::query_row(
      conn, kCustomerForSale,
      [](const queries::Row& r) -> db::DbResult<Customer> { return Customer{TRY(r.integer(0)), TRY(r.boolean(1))}; },
      customer_id);
  if (!customer) {
    // Only a missing row means an unknown customer; any other database failure is passed on
    // unchanged.
    if (customer.error().is_no_rows()) return std::unexpected(db::DbError::not_found("Müşteri bulunamadı: " + customer_id));
    return std::unexpected(customer.error());
  }
  const std::int64_t balance = TRY(customer_balance(conn, customer_id));
  // Comes before the limit check, so a manager PIN cannot open a sale to an inactive customer.
  if (!customer->active) return std::unexpected(db::DbError::validation("Pasif müşteriye veresiye satışı yapılamaz"));

  std::int64_t projected = 0;
  // A signed overflow would be undefined and could yield a sum below the limit. It is refused
  // here, before the PIN is considered, so no PIN can override it.
  if (__builtin_add_overflow(balance, amount, &projected))
    return std::unexpected(limit_refusal("Bakiye hesaplama taşması (overflow) nedeniyle işlem reddedildi."));
  // Reaching the limit exactly is allowed: with a limit of 50000 and a balance of 45000, a sale of
  // 5000 passes and one of 5001 needs the PIN. Within the limit a given PIN is not looked at, even
  // a wrong one.
  if (projected > customer->credit_limit) {
    if (auto refusal = check_override(customer->credit_limit, projected, manager_pin)) return std::unexpected(*refusal);
  }

  // Without a reference the ledger row and the event keep it absent, while the journal posting
  // below uses the entry's own identifier in its place.
  const auto entry = new_entry(customer_id, "DEBIT", amount, description, reference_id, now);
  TRY_VOID(insert_entry(conn, entry));
  // The journal's side: 120 ← 600, as a till sale on credit posts.
  TRY_VOID(ledger::post_card_credit_sale(conn, {entry.id, reference_id.value_or(entry.id), description, amount, now}));
  TRY_VOID(insert_event(conn, entry));
  TRY_VOID(tx.commit());
  // Logged only after the commit, so the line never reports a sale that was not kept.
  log()->info("Veresiye kaydı yazıldı: {} ({} kr)", entry.id, amount);
  return entry;
}

// Neither the balance nor the active flag is checked: an inactive customer can still pay, and a
// payment above the debt is taken. With 3000 owed, a payment of 5000 leaves a balance of -2000.
db::DbResult<CustomerLedgerEntry> record_customer_collection(db::Connection& conn, const std::string& customer_id,
                                                             std::int64_t amount, const std::string& description,
                                                             const std::optional<std::string>& reference_id) {
  if (amount <= 0) return std::unexpected(db::DbError::validation("Tahsilat tutarı 0'dan büyük olmalıdır"));
  const std::int64_t now = platform::unix_now();
  const auto entry = new_entry(customer_id, "CREDIT", amount, description, reference_id, now);

  auto tx = TRY(db::Transaction::begin(conn));
  // An unknown customer is named, rather than left to the foreign key's text.
  if (!TRY(queries::query_row(conn, kCustomerExists, queries::boolean_column, customer_id)))
    return std::unexpected(db::DbError::not_found("Müşteri bulunamadı: " + customer_id));
  TRY_VOID(insert_entry(conn, entry));

  // The money and the journal move together: the till's cash ← 120. Without
  // a cash account the payment is refused and nothing is written.
  TRY_VOID(ledger::post_card_collection(conn, {entry.id, reference_id.value_or(entry.id), description, amount, now}));

  // Queued before the commit, so an event cannot exist without its payment, nor a payment without
  // its event.
  TRY_VOID(insert_event(conn, entry));
  TRY_VOID(tx.commit());
  log()->info("Tahsilat kaydı yazıldı: {} ({} kr)", entry.id, amount);
  return entry;
}

// The plain read functions take a connection so that they also work inside a transaction, as
// customer_balance does in record_credit_sale; these wrappers lend them one from the pool instead.
db::DbResult<std::vector<CustomerRecord>> pooled_customers(const db::DbState& db) {
  return queries::pooled(db, [](db::Connection& c) { return list_customers_with_balances(c); });
}

db::DbResult<std::int64_t> pooled_customer_balance(const db::DbState& db, const std::string& customer_id) {
  return queries::pooled(db, [&](db::Connection& c) { return customer_balance(c, customer_id); });
}

db::DbResult<std::vector<CustomerLedgerEntry>> pooled_customer_statement(const db::DbState& db,
                                                                         const std::string& customer_id,
                                                                         std::uint64_t limit) {
  return queries::pooled(db, [&](db::Connection& c) { return customer_statement(c, customer_id, limit); });
}

}  // namespace pelvaro::customers
