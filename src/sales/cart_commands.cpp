/*
 * Routes the draft cart's save and clear through the database's write call and its load through
 * the pooled read, returning their results unchanged.
 */
#include "sales/cart_commands.hpp"

#include "sales/draft_cart.hpp"

namespace pelvaro::sales {

db::DbResult<void> save_draft_cart(const db::DbState& db, std::vector<CartLineInput> items, std::int64_t global_discount,
                                   std::optional<std::string> sale_id) {
  // The lines and sale id are moved into the job, so it holds no reference to this call's
  // parameters.
  return db.write([items = std::move(items), global_discount, sale_id = std::move(sale_id)](db::Connection& c) {
    return write_draft_cart(c, items, global_discount, sale_id);
  });
}

db::DbResult<std::optional<DraftCart>> load_draft_cart(const db::DbState& db) { return pooled_draft_cart(db); }

db::DbResult<void> clear_draft_cart(const db::DbState& db) {
  return db.write([](db::Connection& c) { return wipe_draft_cart(c); });
}

}  // namespace pelvaro::sales
