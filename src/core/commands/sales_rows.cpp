// Sales and customer account commands.
#include "core/command.hpp"
#include "customers/customer_commands.hpp"
#include "json/types/sale_types.hpp"
#include "sales/cart_commands.hpp"
#include "sales/sale_transaction.hpp"
#include "sales/vat_calculator.hpp"

namespace pelvaro::core {

// Adds the sales, draft cart and customer account commands with their functions bound directly.
// calculate_cart works without the database and is a sync command, so it holds the calling thread
// until its answer is ready; the others go to the task pool. The two draft cart writes are also
// put in a lane, where the dispatcher runs them one at a time.
void add_sales_rows(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  // The draft cart's writes share one lane: the page's last save or clear is the one that persists.
  constexpr std::string_view draft_lane = "draft_cart";
  // The manager PIN is an argument of its own beside the sale, not a field read from the sale
  // object.
  t.push_back(task_command("record_sale", sales::record_sale, db_handle, arg<SaleRecord>("sale"),
                           arg<OptText>("managerPin")));
  t.push_back(sync_command("calculate_cart", sales::calculate_cart_result, arg<std::vector<CartLineInput>>("lines"),
                           arg<std::int64_t>("globalDiscount")));
  // A save followed by a clear might take tickets 0 and 1: the clear waits until the save is done.
  // On the pool without a lane, the clear could finish first and the save would bring the cart
  // back.
  t.push_back(in_lane(draft_lane, task_command("save_draft_cart", sales::save_draft_cart, db_handle,
                                               arg<std::vector<CartLineInput>>("items"),
                                               arg<std::int64_t>("globalDiscount"), arg<OptText>("saleId"))));
  // Loading takes no ticket, so it does not wait for writes queued before it.
  t.push_back(task_command("load_draft_cart", sales::load_draft_cart, db_handle));
  // Must use the same lane name as the save, since the dispatcher keeps a separate ticket counter
  // for each name.
  t.push_back(in_lane(draft_lane, task_command("clear_draft_cart", sales::clear_draft_cart, db_handle)));
  t.push_back(task_command("create_customer", customers::create_customer, db_handle, arg<NewCustomer>("customer")));
  t.push_back(task_command("list_customers", customers::list_customers, db_handle));
  t.push_back(task_command("get_customer_balance", customers::get_customer_balance, db_handle,
                           arg<Text>("customerId")));
  t.push_back(task_command("get_customer_statement", customers::get_customer_statement, db_handle,
                           arg<Text>("customerId"), arg<std::optional<std::uint64_t>>("limit")));
  // The amount goes through money_arg, which takes a Turkish label besides the key; its place in
  // the list still has to match the function's parameter.
  t.push_back(task_command("record_veresiye_sale", customers::record_veresiye_sale, db_handle, arg<Text>("customerId"),
                           money_arg("amountKurus", "Veresiye tutarı"), arg<Text>("description"), arg<OptText>("referenceId"),
                           arg<OptText>("managerPin")));
  t.push_back(task_command("record_customer_payment", customers::record_customer_payment, db_handle,
                           arg<Text>("customerId"), money_arg("amountKurus", "Tahsilat tutarı"), arg<Text>("description"),
                           arg<OptText>("referenceId")));
}

}  // namespace pelvaro::core
