// Sales and customer account commands.
#include "core/command.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::core {

// Adds the sales, draft cart and customer account commands, all with pending as their handler, so
// the entries differ in name, mode and argument list. calculate_cart is the one sync command and
// takes no database handle; the rest are task commands.
void add_sales_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("record_sale", pending, db_handle, arg<SaleRecord>("sale")));
  t.push_back(sync_command("calculate_cart", pending, arg<std::vector<CartLineInput>>("lines"),
                           arg<std::int64_t>("globalDiscount")));
  // The cart lines are read under "items" here but under "lines" in calculate_cart, though the
  // type is the same.
  t.push_back(task_command("save_draft_cart", pending, db_handle, arg<std::vector<CartLineInput>>("items"),
                           arg<std::int64_t>("globalDiscount")));
  t.push_back(task_command("load_draft_cart", pending, db_handle));
  t.push_back(task_command("clear_draft_cart", pending, db_handle));
  t.push_back(task_command("create_customer", pending, db_handle, arg<NewCustomer>("customer")));
  t.push_back(task_command("list_customers", pending, db_handle));
  t.push_back(task_command("get_customer_balance", pending, db_handle, arg<Text>("customerId")));
  t.push_back(task_command("get_customer_statement", pending, db_handle, arg<Text>("customerId"),
                           arg<std::optional<std::uint64_t>>("limit")));
  t.push_back(task_command("record_veresiye_sale", pending, db_handle, arg<Text>("customerId"),
                           arg<std::int64_t>("amountKurus"), arg<Text>("description"), arg<OptText>("referenceId"),
                           arg<OptText>("managerPin")));
  // Takes the arguments of record_veresiye_sale without the manager PIN.
  t.push_back(task_command("record_customer_payment", pending, db_handle, arg<Text>("customerId"),
                           arg<std::int64_t>("amountKurus"), arg<Text>("description"), arg<OptText>("referenceId")));
}

}  // namespace pelvaro::core
