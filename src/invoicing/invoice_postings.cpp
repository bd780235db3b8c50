#include "invoicing/invoice_postings.hpp"

#include <fmt/format.h>

#include <vector>

#include "db/execute.hpp"
#include "db/try.hpp"
#include "invoicing/journal_numbering.hpp"
#include "invoicing/saturating.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kAccountName = "SELECT name FROM accounts WHERE id = ?1";
constexpr std::string_view kInsertEntry =
    "INSERT INTO journal_entries (id, entry_no, date, doc_type, reference_id, description, total_debit, "
    "total_credit, is_balanced, created_at) VALUES (?1, ?2, ?3, 'FATURA', ?4, ?5, ?6, ?7, ?8, ?9)";
constexpr std::string_view kInsertLine =
    "INSERT INTO journal_entry_lines (id, entry_id, account_code, account_name, debit, credit, description) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

}  // namespace

std::int64_t posting_base_amount(std::int64_t taxable, std::int64_t tax, std::int64_t net) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(taxable, tax, &sum) && sum == net) return taxable;
  return saturating_sub(net, tax);
}

[[nodiscard]] db::DbResult<void> write_fatura_entry(db::Connection& conn, const FaturaEntry& entry, std::int64_t now) {
  std::int64_t debit = 0;
  std::int64_t credit = 0;
  for (const auto& l : entry.lines) {
    debit = saturating_add(debit, l.debit);
    credit = saturating_add(credit, l.credit);
  }
  TRY_VOID(db::execute(conn, kInsertEntry, entry.id, entry.entry_no, entry.date, entry.reference_id,
                       entry.description, debit, credit, std::int64_t{debit == credit ? 1 : 0}, now));
  for (std::size_t i = 0; i < entry.lines.size(); ++i) {
    const auto& l = entry.lines[i];
    TRY_VOID(db::execute(conn, kInsertLine, journal_line_id(now, i), entry.id, l.account_code, l.account_name,
                         l.debit, l.credit, l.description));
  }
  return {};
}

[[nodiscard]] db::DbResult<std::string> post_invoice_entry(db::Connection& conn, const InvoicePostingInput& in, std::int64_t now) {
  // No row for the account keeps a neutral name; a real read error ends the job.
  const std::string account =
      TRY(queries::or_default(queries::query_row(conn, kAccountName, queries::text_column, in.account_id),
                              "Cari Hesap"));
  const std::string entry_no = TRY(next_journal_number(conn, in.issue_date));
  const std::string entry_id = journal_entry_id(in.invoice_id);
  const std::string description = fmt::format("{} No'lu {} - {}", in.invoice_no,
                                              in.is_sale ? "Satış Faturası" : "Alış Faturası (Mal Girişi)", account);
  const std::int64_t base = posting_base_amount(in.taxable_total, in.tax_total, in.net_total);

  FaturaEntry entry{entry_id, entry_no, in.issue_date, in.invoice_id, description, {}};
  auto& lines = entry.lines;
  if (in.is_sale) {
    lines.push_back({"120.01", fmt::format("Alıcılar - {}", account), in.net_total, 0,
                     fmt::format("Fatura Borcu: {}", in.invoice_no)});
    lines.push_back({"600.01", "Yurtiçi Satışlar Gelir Hesabı", 0, base,
                     fmt::format("Satış Hasılatı: {}", in.invoice_no)});
    if (in.tax_total > 0)
      lines.push_back({"391.01", "Hesaplanan KDV Hesabı", 0, in.tax_total,
                       fmt::format("Fatura KDV'si: {}", in.invoice_no)});
  } else {
    lines.push_back({"153.01", "Ticari Mallar Stok Hesabı", base, 0, fmt::format("Mal Girişi: {}", in.invoice_no)});
    if (in.tax_total > 0)
      lines.push_back({"191.01", "İndirilecek KDV Hesabı", in.tax_total, 0,
                       fmt::format("İndirilecek KDV: {}", in.invoice_no)});
    lines.push_back({"320.01", fmt::format("Satıcılar - {}", account), 0, in.net_total,
                     fmt::format("Fatura Alacağı: {}", in.invoice_no)});
  }

  TRY_VOID(write_fatura_entry(conn, entry, now));
  return entry_id;
}

}  // namespace pelvaro::invoicing
