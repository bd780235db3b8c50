#pragma once
// The SQL function text searches compare with: turkish_lower(x) gives the
// search key of x (platform::turkish_search_key: lowered with Turkish rules,
// i, ı, İ and I one letter), NULL for NULL. Registered on every pooled read
// connection, so any listing can fold a column the way its term is folded.
#include "db/connection.hpp"

namespace pelvaro::db {

[[nodiscard]] DbResult<void> register_search_functions(Connection& conn);

}  // namespace pelvaro::db
