#pragma once
// The e-Archive invoice of a recorded sale: the sale is read, its UBL-TR
// document written and digested, and the invoice handed to the integrator.
// Accepted, it is stored "APPROVED" with the integrator's links; when the
// integrator cannot be reached it is stored "QUEUED" together with an
// "EARSIV_INVOICE" outbox event, in one transaction, for the sync worker.
//
// The whole issue is one writer job: it runs its own single-threaded asio
// runtime on the writer thread while it waits for the integrator, so no
// other write comes between the number check and the stored row.
#include <asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "db/db_state.hpp"
#include "invoicing/earchive_document.hpp"
#include "invoicing/integrator_client.hpp"
#include "json/types/sale_types.hpp"

namespace pelvaro::invoicing {

// The sale with its lines (in the order the database gives them); none when
// no sale has this id.
[[nodiscard]] db::DbResult<std::optional<SaleRecord>> load_sale_record(db::Connection& conn,
                                                                       const std::string& sale_id);

// The buyer of the send command's arguments, named as given (see
// named_buyer_party): none without a title (the sale's current account is
// used then, or the final consumer, whatever tax id or e-mail came with it).
std::optional<EArchiveBuyerParty> earchive_buyer_from_arguments(const std::optional<std::string>& title,
                                                                const std::optional<std::string>& tax_id,
                                                                const std::optional<std::string>& email);

// The flow on the writer's connection. An invoice number that an e-Archive
// invoice already carries is refused with the table's unique-constraint
// error before the integrator hears of it. A sale that has its invoice
// gets no second one: an approved (or submitted) one is answered as it is,
// a queued one is sent again and, accepted, approved in its own row; still
// unsent, it is answered unchanged.
asio::awaitable<db::DbResult<EArchiveIssueResult>> issue_earchive_for_sale(
    db::Connection& conn, const IntegratorClient& client, std::string sale_id, std::string invoice_no,
    std::optional<EArchiveBuyerParty> buyer, std::optional<EArchiveSellerParty> seller);

// Runs the flow to its end on a runtime of its own (the body of the writer job).
[[nodiscard]] db::DbResult<EArchiveIssueResult> run_earchive_issue(db::Connection& conn,
                                                                 std::shared_ptr<const IntegratorClient> client,
                                                                 std::string sale_id, std::string invoice_no,
                                                                 std::optional<EArchiveBuyerParty> buyer);

// send_earchive_invoice: a fresh simulated integrator per call.
[[nodiscard]] db::DbResult<EArchiveIssueResult> send_earchive_invoice(
    const db::DbState& db, std::string sale_id, std::string invoice_no, std::optional<std::string> customer_title,
    std::optional<std::string> customer_tax_id, std::optional<std::string> customer_email,
    std::optional<bool> simulate_offline);

}  // namespace pelvaro::invoicing
