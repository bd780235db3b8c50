/*
 * Builds the command table once, on first use, by letting each subsystem append its rows in a
 * fixed order, and returns that same const vector afterwards.
 */
#include <cassert>
#include <unordered_set>

#include "core/command.hpp"

namespace pelvaro::core {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    // Capacity only: a 101st row would still fit, at the cost of a reallocation.
    t.reserve(100);
    add_core_rows(t);
    add_catalog_rows(t);
    add_inventory_rows(t);
    add_sales_rows(t);
    add_device_rows(t);
    add_fiscal_rows(t);
    add_accounting_rows(t);
    add_invoicing_rows(t);
    add_sync_rows(t);
    add_shell_rows(t);
    return t;
  }();
  return table;
}

}  // namespace pelvaro::core
