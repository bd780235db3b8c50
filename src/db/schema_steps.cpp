#include "db/migrations.hpp"

namespace pelvaro::db {
namespace {
// The schema, one SQL batch per step.
constexpr MigrationStep kSteps[] = {
    {"000_system_meta",
     "CREATE TABLE IF NOT EXISTS _system_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL, updated_at INTEGER NOT NULL);"
     "INSERT OR IGNORE INTO _system_meta (key, value, updated_at) VALUES ('initial_setup', 'ready', unixepoch());"},
    {"001_initial_schema", "-- pending"},
    {"002_outbox_schema", "-- pending"},
    {"003_stock_movements", "-- pending"},
    {"004_customer_ledger", "-- pending"},
    {"005_fiscal_counters", "-- pending"},
    {"006_seed_catalog", "-- pending"},
    {"007_draft_cart", "-- pending"},
    {"008_earchive_invoices", "-- pending"},
    {"009_universal_erp_schema", "-- pending"},
    {"010_purge_test_data", "-- pending"},
    {"011_universal_barcodes", "-- pending"},
    {"012_accounting_journals", "-- pending"},
    {"013_invoice_item_snapshots", "-- pending"},
    {"014_fix_warehouse_stocks_uniqueness", "-- pending"},
    {"015_pos_veresiye_and_customer_sales", "-- pending"},
    {"016_product_updated_at", "-- pending"},
    {"017_velu_chat_history", "-- pending"},
    {"018_velu_audit_logs", "-- pending"},
    {"019_velu_message_proposals", "-- pending"},
    {"020_velu_message_attachments", "-- pending"},
    {"021_accounts_tax_number_index", "-- pending"},
    {"022_products_name_index", "-- pending"},
};
static_assert(std::size(kSteps) == kSchemaVersion);
}  // namespace

std::span<const MigrationStep> migration_steps() { return kSteps; }

}  // namespace pelvaro::db
