#include <cassert>
#include <unordered_set>

#include "core/command.hpp"

namespace pelvaro::core {

const CommandTable& command_table() {
  static const CommandTable table = [] {
    CommandTable t;
    t.reserve(100);
    add_core_commands(t);
    add_catalog_commands(t);
    add_inventory_commands(t);
    add_sales_commands(t);
    add_device_commands(t);
    add_fiscal_commands(t);
    add_accounting_commands(t);
    add_invoicing_commands(t);
    add_sync_commands(t);
    add_shell_commands(t);
    return t;
  }();
  return table;
}

}  // namespace pelvaro::core
