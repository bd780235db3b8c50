/*
 * Makes the C++ key folding callable from SQL on one connection: SQLite calls turkish_lower_sql
 * back with a value, and a failed registration returns as the connection's error.
 */
#include "db/search_functions.hpp"

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "platform/text.hpp"

namespace pelvaro::db {
namespace {

void turkish_lower_sql(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  // The text is fetched before its length because sqlite3_value_text may convert the value to
  // UTF-8, which sqlite3_value_bytes then measures.
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  // The search key: what queries::search_pattern makes of the term.
  const std::string lowered = platform::turkish_search_key(
      std::string_view(text ? text : "", static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
  // SQLITE_TRANSIENT makes SQLite copy the key before lowered is destroyed.
  sqlite3_result_text64(ctx, lowered.data(), lowered.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

}  // namespace

DbResult<void> register_search_functions(Connection& conn) {
  const int rc = sqlite3_create_function_v2(conn.raw(), "turkish_lower", 1,
                                            SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                            turkish_lower_sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return std::unexpected(conn.last_error(rc));
  return {};
}

}  // namespace pelvaro::db
