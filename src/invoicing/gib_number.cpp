#include "invoicing/gib_number.hpp"

#include <fmt/format.h>

#include "db/try.hpp"
#include "invoicing/invoice_postings.hpp"
#include "invoicing/journal_numbering.hpp"
#include "platform/random_id.hpp"
#include "platform/text.hpp"
#include "queries/journal_queries.hpp"
#include "queries/runner.hpp"

namespace pelvaro::invoicing {
namespace {

constexpr std::string_view kEntryExists = "SELECT EXISTS(SELECT 1 FROM journal_entries WHERE reference_id = ?1)";
bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

}  // namespace

std::string choose_earchive_number(std::string_view stored_no, std::string_view year, std::int64_t now) {
  if (stored_no.size() >= 16 && (starts_with(stored_no, "GIB") || starts_with(stored_no, "PLV")))
    return std::string(stored_no);
  const std::int64_t tail = (now < 0 ? 0 : now) % 100000000;
  return fmt::format("PLV{}{:09}", year, tail);
}

std::string choose_gib_uuid(const std::optional<std::string>& stored) {
  if (stored && !platform::is_blank(*stored)) return *stored;
  return platform::uuid_v4();
}

[[nodiscard]] db::DbResult<bool> journal_entry_exists_for_reference(db::Connection& conn, const std::string& reference_id) {
  return queries::query_row(conn, kEntryExists, queries::boolean_column, reference_id);
}

[[nodiscard]] db::DbResult<void> post_gib_invoice_entry(db::Connection& conn, const GibPostingInput& in) {
  FaturaEntry entry;
  entry.id = journal_entry_id(in.invoice_id);
  entry.entry_no = TRY(next_journal_number(conn, in.issue_date));
  entry.date = in.issue_date;
  entry.reference_id = in.invoice_id;
  entry.description = fmt::format("{} No'lu Satış Faturası (GİB e-Arşiv) - {}", in.earchive_no, in.account_name);
  const std::int64_t base = posting_base_amount(in.taxable_total, in.tax_total, in.net_total);
  entry.lines.push_back({"120.01", fmt::format("Alıcılar - {}", in.account_name), in.net_total, 0,
                         fmt::format("Fatura Borcu: {}", in.earchive_no)});
  entry.lines.push_back(
      {"600.01", "Yurtiçi Satışlar Gelir Hesabı", 0, base, fmt::format("Satış Hasılatı: {}", in.earchive_no)});
  if (in.tax_total > 0)
    entry.lines.push_back(
        {"391.01", "Hesaplanan KDV Hesabı", 0, in.tax_total, fmt::format("GİB KDV: {}", in.earchive_no)});
  return write_fatura_entry(conn, entry, platform::unix_now());
}

[[nodiscard]] db::DbResult<std::optional<JournalEntryRow>> find_journal_entry_by_reference(db::Connection& conn,
                                                                            const std::string& reference_id) {
  return queries::journal_entry_by_reference(conn, reference_id);
}

}  // namespace pelvaro::invoicing
