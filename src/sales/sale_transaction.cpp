#include "sales/sale_transaction.hpp"

#include <fmt/format.h>

#include <exception>
#include <string_view>
#include <vector>

#include "customers/manager_pin.hpp"
#include "db/checked_add.hpp"
#include "db/execute.hpp"
#include "db/transaction.hpp"
#include "db/try.hpp"
#include "inventory/stock_row_insert.hpp"
#include "ledger/payment_methods.hpp"
#include "ledger/sale_takings.hpp"
#include "platform/clock.hpp"
#include "platform/log.hpp"
#include "platform/random_id.hpp"
#include "platform/money_text.hpp"
#include "platform/text.hpp"
#include "queries/accounting_lookups.hpp"
#include "queries/catalog_lookups.hpp"
#include "queries/inventory_lookups.hpp"
#include "queries/invoicing_lookups.hpp"
#include "queries/runner.hpp"
#include "sales/absorbed_failure.hpp"
#include "sales/draft_cart.hpp"
#include "sales/sale_clock.hpp"
#include "sales/generic_model.hpp"
#include "sales/receipt_year.hpp"
#include "fiscal/invoice_sequencer.hpp"
#include "sales/vat_calculator.hpp"
#include "sync/outbox_repository.hpp"

namespace pelvaro::sales {
namespace {

// Stock stays within ±2^53: warehouse rows keep it as a double, exact up to there.
constexpr std::int64_t kExactStockLimit = std::int64_t{1} << 53;
constexpr std::size_t kMaxReceiptChars = 64;
constexpr std::size_t kMaxIdChars = 64;
constexpr std::size_t kMaxItemNameChars = 200;
constexpr std::size_t kMaxSaleLines = 1000;

// The generic model (created by the first such line ever sold) with a
// variant and a barcode for an item the catalog does not hold.
// A line without a barcode names the variant by its id and adds no barcode.
[[nodiscard]] db::DbResult<void> insert_generic_catalog_rows(db::Connection& conn, const SaleItemRecord& item, std::int64_t now) {
  const bool has_barcode = !platform::is_blank(item.barcode);
  TRY_VOID(db::execute(conn,
                         "INSERT OR IGNORE INTO product_templates (id, model_code, name, brand, season, base_price, "
                         "tax_rate, attributes, created_at) "
                         "VALUES (?4, 'MDL-GENERIC', 'Muhtelif / Tanımsız Ürün', 'Pelvaro', 'Genel', ?1, "
                         "?2, '[]', ?3)",
                         item.unit_price, item.vat_rate, now, kGenericModelId));
  TRY_VOID(db::execute(conn,
                         "INSERT OR IGNORE INTO product_variants (id, template_id, sku, attribute_values, cost_price, "
                         "price_override, stock_quantity, created_at) "
                         "VALUES (?1, ?5, ?2, '{}', 0, ?3, 0, ?4)",
                         item.variant_id, has_barcode ? item.barcode : item.variant_id, item.unit_price, now,
                         kGenericModelId));
  if (!has_barcode) return {};
  return db::execute(conn, "INSERT OR IGNORE INTO barcodes (barcode, variant_id, created_at) VALUES (?1, ?2, ?3)",
                       item.barcode, item.variant_id, now);
}

[[nodiscard]] db::DbResult<void> take_from_variant(db::Connection& conn, const SaleItemRecord& item);
[[nodiscard]] db::DbResult<void> take_from_warehouse(db::Connection& conn, const SaleItemRecord& item,
                                                     bool simple_product, const std::string& warehouse_id,
                                                     std::int64_t now);

// One sold line: catalog rows when needed, the sale line, the variant's
// stock, its movement and the stock of the sale's warehouse. A simple
// product (the line names a product's id) is its own catalog row: its stock
// is its warehouse row alone, and nothing of the generic model is written
// for it (a stand-in variant that an earlier build wrote for it stays as it
// was).
// The item's catalog refs, as the line leaves them, are the sale's invoice
// line's too: read once here. A variant's SKU is never empty, so a code
// read for an item that is no product is its variant's.
[[nodiscard]] db::DbResult<queries::SoldItemRefs> write_line(db::Connection& conn, const SaleRecord& sale,
                                                             const SaleItemRecord& item,
                                                             const std::string& warehouse_id, std::int64_t now) {
  queries::SoldItemRefs refs = TRY(queries::sold_item_refs(conn, item.variant_id));
  const bool simple_product = refs.is_product;
  if (!simple_product && !refs.code) {
    TRY_VOID(insert_generic_catalog_rows(conn, item, now));
    refs = TRY(queries::sold_item_refs(conn, item.variant_id));
    // The stand-in's SKU is the line's barcode: another variant holding it
    // leaves the item without a catalog row, and the sale is refused.
    if (!refs.code) {
      return std::unexpected(db::DbError::validation(
          fmt::format("Bu stok kodu (SKU) başka bir varyantta kayıtlı: {}", item.barcode)));
    }
  }

  TRY_VOID(db::execute(conn,
                         "INSERT INTO sale_items (id, sale_id, variant_id, barcode, item_name, quantity, unit_price, "
                         "vat_rate, vat_amount, line_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                         item.id, sale.id, item.variant_id, item.barcode, item.item_name, item.quantity,
                         item.unit_price, item.vat_rate, item.vat_amount, item.line_total));
  if (!simple_product) TRY_VOID(take_from_variant(conn, item));

  TRY_VOID(db::execute(conn,
                         "INSERT INTO stock_movements (id, variant_id, delta, reason, reference_id, created_at) "
                         "VALUES (?1, ?2, ?3, 'SALE', ?4, ?5)",
                         "mov_" + platform::uuid_v4(), item.variant_id, -item.quantity, sale.receipt_no, now));

  TRY_VOID(take_from_warehouse(conn, item, simple_product, warehouse_id, now));
  return refs;
}

// The line's quantity off its variant's own stock figure.
[[nodiscard]] db::DbResult<void> take_from_variant(db::Connection& conn, const SaleItemRecord& item) {
  // Stock may go below zero, but never below -2^53: past it the warehouse
  // rows' doubles would round (and SQLite would turn an overflowing integer
  // subtraction into a floating-point value). The variant was found or
  // written before the line, so no change means the limit.
  TRY_VOID(db::execute(conn,
                         "UPDATE product_variants SET stock_quantity = stock_quantity - ?1 "
                         "WHERE id = ?2 AND stock_quantity >= ?3",
                         item.quantity, item.variant_id, -kExactStockLimit + item.quantity));
  if (conn.changes() == 0) {
    return std::unexpected(db::DbError::validation("Stok miktarı izin verilen aralığın dışına çıkıyor"));
  }
  return {};
}

// The line's quantity off the stock of the sale's warehouse.
[[nodiscard]] db::DbResult<void> take_from_warehouse(db::Connection& conn, const SaleItemRecord& item,
                                                     bool simple_product, const std::string& warehouse_id,
                                                     std::int64_t now) {
  // The rows of the item in the warehouse: a simple product's own, and
  // those that name the item as their variant (one a warehouse). Each
  // update searches one index: the variant's rows are found by the variant
  // alone (the '+' keeps the planner off the warehouse's unique index, whose
  // warehouse alone it would walk), and the updates change every row in
  // place, where one update over both searches gathered their rows first.
  const double quantity = static_cast<double>(item.quantity);
  std::int64_t taken = 0;
  if (simple_product) {
    TRY_VOID(db::execute(conn,
                         "UPDATE warehouse_stocks SET quantity = quantity - ?1, updated_at = ?2 "
                         "WHERE warehouse_id = ?3 AND product_id = ?4",
                         quantity, now, warehouse_id, item.variant_id));
    taken = conn.changes();
  }
  TRY_VOID(db::execute(conn,
                       "UPDATE warehouse_stocks SET quantity = quantity - ?1, updated_at = ?2 "
                       "WHERE variant_id = ?4 AND variant_id IS NOT NULL AND +warehouse_id = ?3 "
                       "AND +product_id IS NOT ?4",
                       quantity, now, warehouse_id, item.variant_id));
  taken += conn.changes();
  if (taken > 0) return {};

  // A simple product sold from a warehouse where it had no stock row yet. The
  // row is a convenience: when it cannot be written the sale goes on.
  if (!simple_product) return {};
  auto inserted = inventory::insert_stock_row(conn, {warehouse_id, item.variant_id, -quantity, now},
                                              inventory::random_stock_row_id);
  if (!inserted) return still_in_transaction(conn, inserted.error());
  return {};
}

// Over the limit the manager's PIN, when one is configured, lets the sale
// through; the refusal without a PIN says so when one could.
[[nodiscard]] db::DbResult<void> post_to_current_account(db::Connection& conn, const SaleRecord& sale, std::int64_t net,
                                           std::int64_t now, std::optional<std::string_view> manager_pin) {
  const std::string& account_id = *sale.account_id;  // validation made sure it is there
  auto row = queries::credit_account(conn, account_id);
  if (!row) {
    return std::unexpected(
        db::DbError::validation(fmt::format("Seçilen müşteri cari kartı bulunamadı: {}",
                                            row.error().is_no_rows() ? account_id : row.error().message)));
  }
  if (row->is_active == 0) return std::unexpected(db::DbError::validation("Pasif cari hesaba veresiye satış yapılamaz."));
  const std::int64_t balance = TRY(db::checked_add(row->current_balance, net, "Cari bakiye taşma hatası."));
  if (row->credit_limit > 0 && balance > row->credit_limit) {
    switch (customers::judge_manager_pin(manager_pin)) {
      case customers::PinOverride::Allowed:
        break;
      case customers::PinOverride::Refused:
        platform::logger("pelvaro_pos::sales")->warn("Kredi limiti aşımı için yönetici onayı reddedildi");
        return std::unexpected(
            db::DbError::validation(fmt::format("LIMIT_EXCEEDED: {}", customers::kInvalidManagerPinText)));
      case customers::PinOverride::NotGiven: {
        std::string text = fmt::format("LIMIT_EXCEEDED: Müşteri kredi limiti aşıldı (Yeni Bakiye: {}, Limit: {}).",
                                       platform::lira_turkish_text(balance),
                                       platform::lira_turkish_text(row->credit_limit));
        if (customers::configured_manager_pin()) text += fmt::format(" {}", customers::kManagerPinNeededText);
        return std::unexpected(db::DbError::validation(std::move(text)));
      }
    }
  }
  return ledger::post_sale_on_account(conn, account_id, sale.receipt_no, net, now);
}

[[nodiscard]] db::DbResult<std::string> payload_of(const SaleRecord& sale) {
  try {
    return sale_payload_text(sale);
  } catch (const std::exception& e) {
    return std::unexpected(db::DbError::internal(fmt::format("Sale payload JSON hatası: {}", e.what())));
  }
}

[[nodiscard]] db::DbError refused(std::string text) { return db::DbError::validation(std::move(text)); }

// The totals a record must carry by the cart's own rules. What a line's total
// lacks of unit price × quantity is its discount (its own and its share of
// the cart-wide one); the cart calculator then gives every line's VAT, as it
// gave it to the till.
[[nodiscard]] db::DbResult<void> check_totals(const SaleRecord& sale) {
  std::vector<CartLineInput> lines;
  lines.reserve(sale.items.size());
  std::int64_t gross = 0;
  std::int64_t net = 0;
  for (const SaleItemRecord& item : sale.items) {
    std::int64_t line_gross = 0;
    if (__builtin_mul_overflow(item.unit_price, item.quantity, &line_gross) || item.line_total > line_gross) {
      return std::unexpected(
          refused(fmt::format("Satış kaleminin tutarı fiyatı ile miktarının çarpımını aşıyor: {}", item.item_name)));
    }
    if (item.vat_rate < 0 || item.vat_rate > kMaxTaxRate) {
      return std::unexpected(
          refused(fmt::format("{}: {}", FinanceError::invalid_tax_rate(item.vat_rate).display(), item.item_name)));
    }
    gross = TRY(db::checked_add(gross, line_gross, "Satış tutarı izin verilen aralığın dışına çıkıyor."));
    net += item.line_total;  // 0 <= line_total <= line_gross, so no overflow
    CartLineInput in;
    in.line_id = item.id;
    in.variant_id = item.variant_id;
    in.unit_price = item.unit_price;
    in.quantity = item.quantity;
    in.tax_rate = item.vat_rate;
    in.line_discount = line_gross - item.line_total;
    lines.push_back(std::move(in));
  }
  if (gross != sale.total_gross) {
    return std::unexpected(refused(fmt::format("Satışın brüt tutarı ({} TL) kalemlerin toplamıyla ({} TL) uyuşmuyor.",
                                               platform::lira_text(sale.total_gross), platform::lira_text(gross))));
  }
  if (net != sale.total_gross - sale.total_discount) {
    return std::unexpected(refused(fmt::format(
        "Satışın iskontolu tutarı ({} TL) kalemlerin net toplamıyla ({} TL) uyuşmuyor.",
        platform::lira_text(sale.total_gross - sale.total_discount), platform::lira_text(net))));
  }
  auto totals = calculate_cart_totals(lines, 0);
  if (!totals) return std::unexpected(refused(totals.error().display()));
  for (std::size_t i = 0; i < sale.items.size(); ++i) {
    const std::int64_t expected = totals->lines[i].tax_amount;
    if (sale.items[i].vat_amount != expected) {
      return std::unexpected(refused(fmt::format("Satış kaleminin KDV tutarı ({} TL) sepet hesabıyla ({} TL) uyuşmuyor: {}",
                                                 platform::lira_text(sale.items[i].vat_amount),
                                                 platform::lira_text(expected), sale.items[i].item_name)));
    }
  }
  if (sale.total_vat != totals->tax_total) {
    return std::unexpected(refused(fmt::format("Satışın KDV toplamı ({} TL) kalemlerin KDV toplamıyla ({} TL) uyuşmuyor.",
                                               platform::lira_text(sale.total_vat),
                                               platform::lira_text(totals->tax_total))));
  }
  return {};
}

struct StoredSale {
  std::string id;
  std::string receipt_no;
};

// A sale already stored under the record's id or under its receipt number.
[[nodiscard]] db::DbResult<std::optional<StoredSale>> stored_sale(db::Connection& conn, const SaleRecord& sale) {
  return queries::or_absent(queries::query_row(
      conn,
      "SELECT id, receipt_no FROM sales WHERE id = ?1 "
      "UNION ALL SELECT id, receipt_no FROM sales WHERE receipt_no = ?2 LIMIT 1",
      [](const queries::Row& r) -> db::DbResult<StoredSale> { return StoredSale{TRY(r.text(0)), TRY(r.text(1))}; },
      sale.id, sale.receipt_no));
}

// A sale sent again, typically because the answer of its commit was lost: a
// record under a stored sale's id gets that sale's answer (its SALE event as
// it was written), whatever the record holds now, since the till may have
// changed the payment before it learned that the first call went through; the
// page tells the two apart by the answer. Another sale under a stored receipt
// number is refused. None when neither is stored yet.
[[nodiscard]] db::DbResult<std::optional<OutboxEvent>> earlier_answer(db::Connection& conn, const SaleRecord& sale) {
  const auto stored = TRY(stored_sale(conn, sale));
  if (!stored) return std::nullopt;
  if (stored->id == sale.id) {
    auto event = TRY(sync::find_outbox_event(conn, "SALE:" + stored->receipt_no));
    if (event && event->aggregate_type == "SALE" && event->aggregate_id == sale.id) {
      // The delivery state the sync worker has added since is not part of the answer.
      event->status = std::string(sync::outbox_status_text(sync::OutboxStatus::Pending));
      event->retry_count = 0;
      event->last_error.reset();
      event->synced_at.reset();
      return event;
    }
  }
  return std::unexpected(db::DbError::validation(
      fmt::format("Bu fiş zaten kayıtlı: {} numaralı fiş başka içerikle kaydedilmiş. Satışı yeni bir fiş numarasıyla "
                  "kaydedin.",
                  stored->receipt_no)));
}

// An id of the record: 1 to 64 characters, none of them a control character
// (a NUL would cut the stored text short, a newline or tab breaks lists).
[[nodiscard]] db::DbResult<void> check_id(std::string_view id, std::string_view what) {
  if (id.empty() || platform::char_count(id) > kMaxIdChars) {
    return std::unexpected(refused(fmt::format("{} 1 ile {} karakter arasında olmalıdır.", what, kMaxIdChars)));
  }
  if (platform::has_control_chars(id)) {
    return std::unexpected(refused(fmt::format("{} kontrol karakteri (satır sonu, sekme vb.) içeremez.", what)));
  }
  return {};
}

// The sizes a record may have: its ids, its number of lines and its item
// names, so that one record cannot fill the database or hold the writer.
[[nodiscard]] db::DbResult<void> check_sizes(const SaleRecord& sale) {
  if (sale.items.size() > kMaxSaleLines) {
    return std::unexpected(refused(fmt::format("Bir satış en fazla {} kalem içerebilir ({} kalem gönderildi).",
                                               kMaxSaleLines, sale.items.size())));
  }
  TRY_VOID(check_id(sale.id, "Satış kimliği"));
  if (platform::has_control_chars(sale.receipt_no)) {
    return std::unexpected(refused("Fiş numarası kontrol karakteri (satır sonu, sekme vb.) içeremez."));
  }
  for (std::size_t i = 0; i < sale.items.size(); ++i) {
    const SaleItemRecord& item = sale.items[i];
    TRY_VOID(check_id(item.id, fmt::format("{}. satış kaleminin kimliği", i + 1)));
    if (platform::char_count(item.item_name) > kMaxItemNameChars) {
      return std::unexpected(refused(
          fmt::format("{}. satış kaleminin ürün adı en fazla {} karakter olabilir.", i + 1, kMaxItemNameChars)));
    }
  }
  return {};
}

}  // namespace

db::DbResult<void> validate_sale(const SaleRecord& sale) {
  if (sale.items.empty()) return std::unexpected(db::DbError::validation("Satış kalemleri boş olamaz."));
  if (platform::is_blank(sale.receipt_no)) return std::unexpected(refused("Fiş numarası boş olamaz."));
  if (platform::char_count(sale.receipt_no) > kMaxReceiptChars) {
    return std::unexpected(refused(fmt::format("Fiş numarası en fazla {} karakter olabilir.", kMaxReceiptChars)));
  }
  TRY_VOID(check_sizes(sale));
  TRY_VOID(check_sale_clock(sale.created_at, platform::unix_now()));
  TRY_VOID(check_receipt_year(sale.receipt_no, sale.created_at));
  if (sale.total_gross < 0 || sale.total_vat < 0 || sale.total_discount < 0 ||
      sale.total_discount > sale.total_gross) {
    return std::unexpected(db::DbError::validation("Geçersiz satış tutarı veya iskonto."));
  }
  for (const SaleItemRecord& item : sale.items) {
    if (item.quantity < 1 || item.unit_price < 0 || item.line_total < 0 || item.vat_amount < 0) {
      return std::unexpected(
          db::DbError::validation(fmt::format("Geçersiz satış kalemi miktarı veya fiyatı: {}", item.item_name)));
    }
    if (item.quantity > kExactStockLimit) {
      return std::unexpected(refused(fmt::format("Satış kalemi miktarı çok büyük (en fazla {}): {}", kExactStockLimit,
                                                 item.item_name)));
    }
  }
  const auto method = ledger::find_payment_method(sale.payment_method);
  if (!method) return std::unexpected(refused(ledger::unknown_payment_method_text(sale.payment_method)));
  if (method->code == ledger::kCreditMethod && (!sale.account_id || platform::is_blank(*sale.account_id))) {
    return std::unexpected(
        db::DbError::validation("Veresiye satışı yapabilmek için lütfen bir müşteri (cari hesap) seçin."));
  }
  return check_totals(sale);
}

namespace {

// The transaction of a record that validate_sale accepted, with its payload
// text.
RecordedSale recorded(OutboxEvent e, std::optional<std::string> documents_error) {
  return RecordedSale{std::move(e.event_id),     std::move(e.idempotency_key), std::move(e.aggregate_type),
                      std::move(e.aggregate_id), std::move(e.payload),         std::move(e.status),
                      e.retry_count,             std::move(e.last_error),      e.created_at,
                      e.synced_at,               std::move(documents_error)};
}

[[nodiscard]] db::DbResult<RecordedSale> write_sale(db::Connection& conn, const SaleRecord& sale, std::string payload,
                                                   const VerificationSettings& verification,
                                                   std::optional<std::string_view> manager_pin = std::nullopt) {
  // validate_sale accepted the method.
  const ledger::PaymentMethod method = *ledger::find_payment_method(sale.payment_method);
  const std::string method_code(method.code);
  const std::int64_t net = sale.total_gross - sale.total_discount;  // 0 <= net <= gross after validation
  const std::int64_t now = platform::unix_now();

  auto tx = TRY(db::Transaction::begin(conn));
  const std::string warehouse_id =
      TRY(queries::or_default(queries::first_active_warehouse_id(conn), queries::kFallbackWarehouseId));

  // The sale's own row first: its id and its receipt number are each unique,
  // so a sale stored before under either is met here, inside the write lock
  // (a second process cannot store it in between), without a search ahead of
  // every sale. Nothing is written yet when it is.
  // A till's receipt number names its register ("K02…"), so that its day's
  // Z report finds the sale; any other number is the default register's.
  const std::string register_code =
      receipt_number_register(sale.receipt_no).value_or(std::string(fiscal::kDefaultRegisterCode));
  auto inserted = db::execute(conn,
                              "INSERT INTO sales (id, receipt_no, total_gross, total_vat, total_discount, payment_method, "
                              "account_id, status, created_at, register_code) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'COMPLETED', ?8, ?9)",
                              sale.id, sale.receipt_no, sale.total_gross, sale.total_vat, sale.total_discount,
                              sale.payment_method, sale.account_id, sale.created_at, register_code);
  if (!inserted) {
    if (inserted.error().is_unique()) {
      if (auto earlier = TRY(earlier_answer(conn, sale))) return recorded(std::move(*earlier), std::nullopt);
    }
    return std::unexpected(std::move(inserted).error());
  }

  std::vector<queries::SoldItemRefs> item_refs;
  item_refs.reserve(sale.items.size());
  for (const SaleItemRecord& item : sale.items) item_refs.push_back(TRY(write_line(conn, sale, item, warehouse_id, now)));

  if (net > 0) {
    if (method.code == ledger::kCreditMethod) {
      TRY_VOID(post_to_current_account(conn, sale, net, now, manager_pin));
    } else {
      TRY_VOID(ledger::post_sale_takings(conn, method, sale.receipt_no, net, now));
    }
  }

  OutboxEvent event = TRY(sync::enqueue_outbox_event(
      conn, {"evt_" + platform::uuid_v4(), "SALE:" + sale.receipt_no, "SALE", sale.id, std::move(payload), now}));

  VerificationSettings link = verification;
  if (link.seller_tax_number.empty()) link.seller_tax_number = TRY(queries::stored_seller_tax_number(conn));
  auto documents_error = TRY(post_sale_documents(conn, SaleDocumentsInput{sale, net, warehouse_id, method_code, now, link, item_refs}));
  TRY_VOID(forget_draft_of_sale(conn, sale.id));

  TRY_VOID(tx.commit());
  return recorded(std::move(event), std::move(documents_error));
}

}  // namespace

db::DbResult<OutboxEvent> commit_sale(db::Connection& conn, const SaleRecord& sale,
                                      const VerificationSettings& verification) {
  TRY_VOID(validate_sale(sale));
  RecordedSale r = TRY(write_sale(conn, sale, TRY(payload_of(sale)), verification));
  return OutboxEvent{std::move(r.event_id),     std::move(r.idempotency_key), std::move(r.aggregate_type),
                     std::move(r.aggregate_id), std::move(r.payload),         std::move(r.status),
                     r.retry_count,             std::move(r.last_error),      r.created_at,
                     r.synced_at};
}

db::DbResult<RecordedSale> record_sale(const db::DbState& db, const SaleRecord& sale,
                                      std::optional<std::string> manager_pin) {
  const std::optional<customers::SecretText> pin = customers::take_manager_pin(manager_pin);
  // The checks and the payload need no database: they are done on the
  // caller's thread, and the writer only writes.
  TRY_VOID(validate_sale(sale));
  std::string payload = TRY(payload_of(sale));
  // The call waits for the job's reply, so the record and the PIN outlive
  // the job.
  return db.write([&sale, &payload, &pin](db::Connection& c) {
    return write_sale(c, sale, std::move(payload), {},
                      pin ? std::optional<std::string_view>(pin->view()) : std::nullopt);
  });
}

}  // namespace pelvaro::sales
