#pragma once
// For reading a database file that came from outside (ATTACHed to one of our
// connections): while the scope lives the connection runs with
// trusted_schema OFF (a function or virtual table named by the file's schema
// runs only when SQLite marks it innocuous) and in defensive mode (no SQL can
// corrupt a file through writable_schema and the like), without the TEMP
// trigger that makes search keys as products are written (its chain writes
// the search indexes' virtual tables from the file's triggers, which an
// untrusted schema may not: those products' keys wait for the refresh).
// When the scope ends the connection's own settings and trigger come back.
#include "db/connection.hpp"

namespace pelvaro::db {

class [[nodiscard]] UntrustedSchemaScope {
 public:
  [[nodiscard]] static DbResult<UntrustedSchemaScope> enter(Connection& conn);

  UntrustedSchemaScope(const UntrustedSchemaScope&) = delete;
  UntrustedSchemaScope& operator=(const UntrustedSchemaScope&) = delete;
  UntrustedSchemaScope(UntrustedSchemaScope&& other) noexcept;
  UntrustedSchemaScope& operator=(UntrustedSchemaScope&&) = delete;
  ~UntrustedSchemaScope();

 private:
  UntrustedSchemaScope(Connection* conn, int trusted_schema, int defensive)
      : conn_(conn), trusted_schema_(trusted_schema), defensive_(defensive) {}
  Connection* conn_;
  int trusted_schema_;  // the settings found at enter
  int defensive_;
  bool made_search_keys_ = false;
};

}  // namespace pelvaro::db
