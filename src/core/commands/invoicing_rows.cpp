// Invoicing and e-Archive commands.
#include "core/command.hpp"
#include "invoicing/earchive_issue.hpp"
#include "invoicing/earchive_records.hpp"
#include "invoicing/gib_issue.hpp"
#include "invoicing/invoice_listing.hpp"
#include "invoicing/invoice_save.hpp"
#include "invoicing/past_sales.hpp"
#include "invoicing/seller_identity.hpp"
#include "json/types/invoice_types.hpp"

namespace pelvaro::core {

// Adds the commands for invoices, the seller's identity and e-Archive records, each bound straight
// to an invoicing function with the database handle first. All are task commands without a lane,
// so they run on the pool and the dispatcher does not order them among themselves. Invoices are
// addressed by invoiceId, while the e-Archive entries use a sale id to send and a uuid to fetch.
void add_invoicing_rows(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_save_invoice", invoicing::erp_save_invoice, db_handle,
                           arg<CreateInvoicePayload>("payload")));
  // Limit and offset have the same type, as do invoiceType and search. With limit 20 and offset
  // 40, swapped binders would hand over 40 as the limit and 20 as the offset without a compile
  // error.
  t.push_back(task_command("erp_list_invoices", invoicing::erp_list_invoices, db_handle,
                           arg<std::optional<std::uint64_t>>("limit"), arg<std::optional<std::uint64_t>>("offset"),
                           arg<OptText>("invoiceType"), arg<OptText>("search")));
  t.push_back(task_command("erp_get_invoice_details", invoicing::erp_get_invoice_details, db_handle,
                           arg<Text>("invoiceId")));
  t.push_back(task_command("erp_issue_gib_invoice", invoicing::erp_issue_gib_invoice, db_handle,
                           arg<Text>("invoiceId")));
  t.push_back(task_command("get_seller_identity", invoicing::get_seller_identity, db_handle));
  t.push_back(task_command("save_seller_identity", invoicing::save_seller_identity, db_handle,
                           arg<SellerIdentity>("identity")));
  // Core::start spawns its own past-sales task on the same pool when background services are on,
  // so this command can run while that one is still at work.
  t.push_back(task_command("erp_sync_past_sales", invoicing::erp_sync_past_sales, db_handle));
  // Sale id and invoice number are required strings; the three customer fields and the offline
  // switch may each be empty.
  t.push_back(task_command("send_earchive_invoice", invoicing::send_earchive_invoice, db_handle, arg<Text>("saleId"),
                           arg<Text>("invoiceNo"), arg<OptText>("customerTitle"), arg<OptText>("customerTaxId"),
                           arg<OptText>("customerEmail"), arg<std::optional<bool>>("simulateOffline")));
  t.push_back(task_command("get_earchive_invoice", invoicing::get_earchive_invoice, db_handle, arg<Text>("uuid")));
  t.push_back(task_command("list_earchive_invoices", invoicing::list_earchive_invoices, db_handle,
                           arg<std::optional<std::uint64_t>>("limit")));
}

}  // namespace pelvaro::core
