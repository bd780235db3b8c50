#include "queries/product_list_query.hpp"

#include <algorithm>
#include <string_view>

#include "db/try.hpp"
#include "json/json.hpp"
#include "platform/text.hpp"
#include "queries/bound_values.hpp"
#include "queries/product_page_query.hpp"
#include "queries/pooled_search.hpp"
#include "queries/runner.hpp"
#include "queries/search_pattern.hpp"

namespace pelvaro::queries {
namespace {

// The stock of each product is summed once, in a grouped subquery, so the
// statement reads warehouse_stocks in one pass (or through its warehouse
// index for one warehouse) instead of once per product; the barcode comes
// through the barcodes' variant index.
constexpr std::string_view kSelect =
    "SELECT p.id, p.product_type, p.code, p.name, p.category_id, c.name AS category_name, "
    "p.brand_id, b.name AS brand_name, p.unit_id, u.code AS unit_code, "
    "p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, p.has_variants, p.is_active, "
    "p.created_at, COALESCE(ws.total_stock, 0) - "
    "CASE WHEN p.product_type = 'VARIANT' THEN COALESCE(ws.own_stock, 0) ELSE 0 END ";
// A model (a product whose id names a textile model) holds its pieces in
// its variants, which belong to no warehouse: over every warehouse they are
// added to its stock, through the variants' model index.
constexpr std::string_view kVariantStock =
    "+ COALESCE((SELECT SUM(v.stock_quantity) FROM product_variants v WHERE v.template_id = p.id), 0) ";
// Over one warehouse (?1) the variants' pieces count in the warehouse the
// shop sells and receives them from, its default one (the first active
// default, as the till takes it), and in no other: the warehouses' figures
// of a model add up to its figure over every warehouse.
constexpr std::string_view kVariantStockInDefault =
    "+ CASE WHEN ?1 = (SELECT dw.id FROM warehouses dw WHERE dw.is_default = 1 AND dw.is_active = 1 LIMIT 1) "
    "THEN COALESCE((SELECT SUM(v.stock_quantity) FROM product_variants v WHERE v.template_id = p.id), 0) "
    "ELSE 0 END ";
constexpr std::string_view kSelectRest =
    "AS total_stock, "
    "(SELECT barcode FROM barcodes WHERE variant_id = p.id LIMIT 1) AS barcode, "
    "COALESCE(p.updated_at, ws.last_update, p.created_at) AS updated_at "
    "FROM products p "
    "LEFT JOIN categories c ON p.category_id = c.id "
    "LEFT JOIN brands b ON p.brand_id = b.id "
    "LEFT JOIN units u ON p.unit_id = u.id ";
// A model's own rows (no variant) are no stock of it: its pieces are its
// variants'. A stray one left by an earlier count is taken back out.
constexpr std::string_view kAllWarehouses =
    "LEFT JOIN (SELECT product_id, SUM(quantity) AS total_stock, MAX(updated_at) AS last_update, "
    "SUM(CASE WHEN variant_id IS NULL THEN quantity ELSE 0 END) AS own_stock "
    "FROM warehouse_stocks GROUP BY product_id) ws ON p.id = ws.product_id ";
constexpr std::string_view kOneWarehouse =
    "LEFT JOIN (SELECT product_id, SUM(quantity) AS total_stock, MAX(updated_at) AS last_update, "
    "SUM(CASE WHEN variant_id IS NULL THEN quantity ELSE 0 END) AS own_stock "
    "FROM warehouse_stocks WHERE warehouse_id = ?1 GROUP BY product_id) ws ON p.id = ws.product_id ";
constexpr std::string_view kActiveOnly = "WHERE p.is_active = 1 ";
// Products of one name and time in the order they were added (the list
// index's own order, which ends in the rowid).
constexpr std::string_view kOrder = "ORDER BY p.created_at DESC, p.name ASC, p.rowid ASC";

// A page's statement: the same columns, each product's stock and last stock
// change read through the stock rows' product index for the page's rows
// alone, in the order of the list's index.
constexpr std::string_view kPageSelect =
    "SELECT p.id, p.product_type, p.code, p.name, p.category_id, c.name AS category_name, "
    "p.brand_id, b.name AS brand_name, p.unit_id, u.code AS unit_code, "
    "p.vat_rate, p.purchase_price, p.sale_price, p.min_stock_level, p.has_variants, p.is_active, "
    "p.created_at, COALESCE((SELECT SUM(s.quantity) FROM warehouse_stocks s WHERE s.product_id = p.id";
constexpr std::string_view kPageOneWarehouse = " AND s.warehouse_id = ?1";
constexpr std::string_view kPageStockEnd = " AND (s.variant_id IS NOT NULL OR p.product_type <> 'VARIANT')), 0) ";
constexpr std::string_view kPageRest =
    "AS total_stock, "
    "(SELECT barcode FROM barcodes WHERE variant_id = p.id LIMIT 1) AS barcode, "
    "COALESCE(p.updated_at, (SELECT MAX(s.updated_at) FROM warehouse_stocks s WHERE s.product_id = p.id";
// The page's rows are chosen first, by the list's order alone, and only
// they are read whole: a search that matches thousands of products reads
// the stock, barcode and variant figures of the page's rows, not of every
// match before the sort.
constexpr std::string_view kPageFrom =
    "), p.created_at) AS updated_at "
    "FROM (SELECT p.rowid AS page_row FROM products p "
    "WHERE (?4 = 0 OR p.is_active = 1) AND (?5 IS NULL OR p.category_id = ?5) ";
constexpr std::string_view kPageRowsEnd = " LIMIT ?2 OFFSET ?3) page "
    "CROSS JOIN products p ON p.rowid = page.page_row "
    "LEFT JOIN categories c ON p.category_id = c.id "
    "LEFT JOIN brands b ON p.brand_id = b.id "
    "LEFT JOIN units u ON p.unit_id = u.id ";

bool all_warehouses(std::string_view trimmed) { return trimmed.empty() || trimmed == "ALL"; }

}  // namespace

std::string product_list_sql(bool every_warehouse, bool include_inactive) {
  std::string sql;
  sql.reserve(kSelect.size() + kVariantStockInDefault.size() + kSelectRest.size() + kOneWarehouse.size() +
              kActiveOnly.size() + kOrder.size());
  sql.append(kSelect);
  sql.append(every_warehouse ? kVariantStock : kVariantStockInDefault);
  sql.append(kSelectRest).append(every_warehouse ? kAllWarehouses : kOneWarehouse);
  if (!include_inactive) sql.append(kActiveOnly);
  sql.append(kOrder);
  return sql;
}

db::DbResult<ProductListRow> map_product_list_row(const Row& r) {
  ProductListRow p;
  p.id = TRY(r.text(0));
  p.product_type = TRY(r.text(1));
  p.code = TRY(r.text(2));
  p.name = TRY(r.text(3));
  p.category_id = TRY(r.opt_text(4));
  p.category_name = TRY(r.opt_text(5));
  p.brand_id = TRY(r.opt_text(6));
  p.brand_name = TRY(r.opt_text(7));
  p.unit_id = TRY(r.text(8));
  p.unit_code = TRY(r.opt_text(9));
  p.vat_rate = TRY(r.integer(10));
  p.purchase_price = TRY(r.integer(11));
  p.sale_price = TRY(r.integer(12));
  p.min_stock_level = TRY(r.real(13));
  p.has_variants = TRY(r.flag(14));
  p.is_active = TRY(r.flag(15));
  p.total_stock = TRY(r.real(17));
  p.barcode = TRY(r.opt_text(18));
  p.created_at = TRY(r.integer(16));
  auto updated = r.opt_integer(19);
  p.updated_at = updated ? *updated : std::nullopt;
  return p;
}

namespace {

// Every row of the scope through `each`; the first failing row fails all.
template <class Each>
db::DbResult<void> for_each_product(db::Connection& c, const std::optional<std::string>& warehouse,
                                    bool include_inactive, Each&& each) {
  std::string_view scope = warehouse ? platform::trim_view(*warehouse) : std::string_view{};
  const bool every = all_warehouses(scope);
  auto stmt = TRY(prepare_one_cached(c, product_list_sql(every, include_inactive)));
  if (every) {
    TRY_VOID(bind_values(stmt));
  } else {
    TRY_VOID(bind_values(stmt, scope));
  }
  while (TRY(stmt.step())) each(TRY(map_product_list_row(Row(stmt))));
  return {};
}

// A product row's answer is a few hundred bytes; the room is only taken up
// as it is written.
constexpr std::size_t kRowBytesGuess = 1024;

}  // namespace

db::DbResult<json::RawJson> pooled_product_list_json(const db::DbState& db, std::optional<std::string> warehouse,
                                                     bool include_inactive) {
  return pooled(db, [&](db::Connection& c) -> db::DbResult<json::RawJson> {
    const std::int64_t products = TRY(query_row(c, "SELECT COUNT(*) FROM products", integer_column));
    json::Writer w;
    w.reserve(static_cast<std::size_t>(products) * kRowBytesGuess + 2);
    w.begin_array();
    TRY_VOID(for_each_product(c, warehouse, include_inactive, [&](const ProductListRow& row) { w.value(row); }));
    w.end_array();
    return json::RawJson{std::move(w).take()};
  });
}

std::string product_page_sql(bool every_warehouse, std::string_view search) {
  std::string sql(kPageSelect);
  if (!every_warehouse) sql.append(kPageOneWarehouse);
  sql.append(kPageStockEnd);
  sql.append(every_warehouse ? kVariantStock : kVariantStockInDefault);
  sql.append(kPageRest);
  if (!every_warehouse) sql.append(kPageOneWarehouse);
  sql.append(kPageFrom);
  if (!search.empty()) sql.append("AND ").append(search).append(" ");
  sql.append(kOrder).append(kPageRowsEnd).append(kOrder);
  return sql;
}

db::DbResult<ProductListPage> product_list_page(db::Connection& c, std::optional<std::string> warehouse,
                                                bool include_inactive, const ProductListAsk& ask) {
  ProductListPage page;
  std::optional<std::string> category;
  if (ask.category_id && !platform::is_blank(*ask.category_id)) category = platform::trim(*ask.category_id);
  const std::string term = ask.search ? platform::trim(*ask.search) : std::string();
  constexpr std::uint64_t kMaxBound = std::uint64_t{1} << 62;
  const auto limit = static_cast<std::int64_t>(std::min(ask.limit, kMaxBound));
  const auto offset = static_cast<std::int64_t>(std::min(ask.offset, kMaxBound));
  // A search goes through the same condition as the local API's product
  // search (the kept search keys); without one the whole scope is counted.
  SearchCondition search;
  if (!term.empty()) search = TRY(product_search_condition(c, term));
  // A capped count (a search with count_cap) stops one past the cap (the
  // last parameter, after the search's).
  const bool capped = ask.count_cap && !search.sql.empty();
  std::string count_sql = capped ? "SELECT COUNT(*) FROM (SELECT 1 FROM products p WHERE " : "SELECT COUNT(*) FROM products p WHERE ";
  count_sql.append("(?1 = 0 OR p.is_active = 1) AND (?2 IS NULL OR p.category_id = ?2)");
  if (!search.sql.empty()) count_sql.append(" AND ").append(search.sql);
  if (capped) count_sql.append(" LIMIT ?)");
  auto count = TRY(prepare_one_cached(c, count_sql));
  TRY_VOID(count.bind(1, std::int64_t{include_inactive ? 0 : 1}));
  TRY_VOID(count.bind(2, category));
  BoundValues count_values = search.values;
  if (capped) count_values.emplace_back(static_cast<std::int64_t>(std::min(*ask.count_cap, kMaxBound)) + 1);
  TRY_VOID(bind_list(count, count_values, 3));
  if (TRY(count.step())) page.total = static_cast<std::uint64_t>(count.get_int64(0));
  std::string_view scope = warehouse ? platform::trim_view(*warehouse) : std::string_view{};
  const bool every = all_warehouses(scope);
  auto stmt = TRY(prepare_one_cached(c, product_page_sql(every, search.sql)));
  if (every) {
    TRY_VOID(stmt.bind(1, nullptr));
  } else {
    TRY_VOID(stmt.bind(1, scope));
  }
  TRY_VOID(stmt.bind(2, limit));
  TRY_VOID(stmt.bind(3, offset));
  TRY_VOID(stmt.bind(4, std::int64_t{include_inactive ? 0 : 1}));
  TRY_VOID(stmt.bind(5, category));
  TRY_VOID(bind_list(stmt, search.values, 6));
  while (TRY(stmt.step())) page.rows.push_back(TRY(map_product_list_row(Row(stmt))));
  return page;
}

db::DbResult<std::vector<ProductListRow>> pooled_product_list(const db::DbState& db,
                                                                     std::optional<std::string> warehouse,
                                                                     bool include_inactive) {
  return pooled(db, [&](db::Connection& c) -> db::DbResult<std::vector<ProductListRow>> {
    std::vector<ProductListRow> rows;
    TRY_VOID(for_each_product(c, warehouse, include_inactive, [&](ProductListRow row) { rows.push_back(std::move(row)); }));
    return rows;
  });
}


namespace {

// A variant's colour is its "Renk", else its "color"; its size its "Beden",
// else its "size"; a member that is there but not a text gives none, and so
// does a text that is not JSON. The generic model's stand-ins for simple
// products (a variant whose id is a product's) are the products themselves.
constexpr std::string_view kSellableVariants =
    "SELECT id, 'VARIANT', sku, "
    "model_name || CASE WHEN colour <> '' AND size <> '' THEN ' - ' || colour || ' / ' || size "
    "WHEN colour <> '' THEN ' - ' || colour WHEN size <> '' THEN ' - ' || size ELSE '' END, "
    "NULL, NULL, NULL, brand, 'unit-adet', 'ADET', tax_rate, cost_price, sale_price, 0.0, 0, 1, created_at, "
    "stock_quantity, (SELECT barcode FROM barcodes WHERE variant_id = vv.id LIMIT 1), created_at, "
    "turkish_lower(model_name || ' ' || model_code || ' ' || sku || ' ' || COALESCE(brand, '') || ' ' || colour "
    "|| ' ' || size) "
    "FROM (SELECT v.id AS id, v.sku AS sku, t.name AS model_name, t.model_code AS model_code, t.brand AS brand, "
    "t.tax_rate AS tax_rate, v.cost_price AS cost_price, COALESCE(v.price_override, t.base_price) AS sale_price, "
    "v.stock_quantity AS stock_quantity, v.created_at AS created_at, "
    "CASE WHEN json_valid(v.attribute_values) THEN CASE "
    "WHEN json_type(v.attribute_values, '$.Renk') IS NOT NULL THEN "
    "CASE WHEN json_type(v.attribute_values, '$.Renk') = 'text' THEN json_extract(v.attribute_values, '$.Renk') "
    "ELSE '' END "
    "WHEN json_type(v.attribute_values, '$.color') = 'text' THEN json_extract(v.attribute_values, '$.color') "
    "ELSE '' END ELSE '' END AS colour, "
    "CASE WHEN json_valid(v.attribute_values) THEN CASE "
    "WHEN json_type(v.attribute_values, '$.Beden') IS NOT NULL THEN "
    "CASE WHEN json_type(v.attribute_values, '$.Beden') = 'text' THEN json_extract(v.attribute_values, '$.Beden') "
    "ELSE '' END "
    "WHEN json_type(v.attribute_values, '$.size') = 'text' THEN json_extract(v.attribute_values, '$.size') "
    "ELSE '' END ELSE '' END AS size "
    "FROM product_variants v JOIN product_templates t ON t.id = v.template_id "
    "WHERE v.template_id <> ? OR NOT EXISTS (SELECT 1 FROM products sp WHERE sp.id = v.id)) vv ";
constexpr std::string_view kSellableWord =
    "AND (s.hay LIKE ? ESCAPE '\\' OR s.id IN (SELECT variant_id FROM barcodes WHERE barcode LIKE ? ESCAPE '\\')) ";
constexpr std::string_view kSellableOrder = "ORDER BY s.created_at DESC, s.name ASC LIMIT ?";
// Words past these many add little and only slow the scan.
constexpr std::size_t kSellableMaxWords = 6;

std::vector<std::string_view> search_words(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < text.size() && words.size() < kSellableMaxWords) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

}  // namespace

namespace {

// A word of the till's search on a product: its name, code or a barcode
// through the kept search keys (product_search_condition), or its
// category's or brand's name (few rows, folded here).
constexpr std::string_view kSellableProductWordTail =
    " OR p.category_id IN (SELECT wc.id FROM categories wc WHERE turkish_lower(wc.name) LIKE ? ESCAPE '\\') "
    "OR p.brand_id IN (SELECT wb.id FROM brands wb WHERE turkish_lower(wb.name) LIKE ? ESCAPE '\\')";

// The till's products: the back-office page's statement (its rows chosen by
// the list order's index first, then read whole), with the stock of the
// product's own rows alone.
std::string sellable_products_sql(bool every_warehouse, std::string_view search) {
  std::string sql(kPageSelect);
  if (!every_warehouse) sql.append(kPageOneWarehouse);
  sql.append(kPageStockEnd).append(kPageRest);
  if (!every_warehouse) sql.append(kPageOneWarehouse);
  sql.append(kPageFrom);
  if (!search.empty()) sql.append("AND ").append(search).append(" ");
  sql.append(kOrder).append(kPageRowsEnd).append(kOrder);
  return sql;
}

// The till's variants, in the list's order, at most ?2 (?1 the generic model).
constexpr std::string_view kSellableVariantRows =
    "WITH s (id, product_type, code, name, category_id, category_name, brand_id, brand_name, unit_id, unit_code, "
    "vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, total_stock, "
    "barcode, updated_at, hay) AS (";
constexpr std::string_view kSellableVariantPick =
    ") SELECT id, product_type, code, name, category_id, category_name, brand_id, brand_name, unit_id, unit_code, "
    "vat_rate, purchase_price, sale_price, min_stock_level, has_variants, is_active, created_at, total_stock, "
    "barcode, updated_at FROM s WHERE 1 = 1 ";

// Whether row `a` comes before row `b` in the till's list: newest first, then
// by name (as SQLite orders texts, byte by byte).
bool sellable_before(const ProductListRow& a, const ProductListRow& b) {
  if (a.created_at != b.created_at) return a.created_at > b.created_at;
  return a.name < b.name;
}

}  // namespace

db::DbResult<json::RawJson> pooled_sellable_list_json(const db::DbState& db, const SellableFilter& filter) {
  std::string_view scope = filter.warehouse ? platform::trim_view(*filter.warehouse) : std::string_view{};
  const bool every = all_warehouses(scope);
  const auto category = platform::trimmed_or_none(filter.category_id);
  const std::string text = filter.search ? platform::trim(*filter.search) : std::string{};
  const std::vector<std::string_view> words = search_words(text);
  const auto limit = static_cast<std::int64_t>(std::clamp<std::uint64_t>(filter.limit, 1, kSellableMaxLimit));
  // A later search supersedes this one unless it asks the same.
  const std::string asked = text + '\x1f' + category.value_or("") + '\x1f' + std::string(scope);
  return pooled_search(db, db::SearchKind::Till, asked, [&](db::Connection& c) -> db::DbResult<json::RawJson> {
    // The products: each word through the kept keys, only the page's rows
    // read whole.
    std::string search;
    BoundValues search_values;
    for (std::string_view word : words) {
      auto condition = TRY(product_search_condition(c, std::string(word)));
      if (!search.empty()) search.append(" AND ");
      search.append("(").append(condition.sql).append(kSellableProductWordTail).append(")");
      search_values.insert(search_values.end(), condition.values.begin(), condition.values.end());
      const std::string pattern = search_pattern(word);
      search_values.emplace_back(pattern);
      search_values.emplace_back(pattern);
    }
    std::vector<ProductListRow> rows;
    {
      auto stmt = TRY(prepare_one_cached(c, sellable_products_sql(every, search)));
      if (every) {
        TRY_VOID(stmt.bind(1, nullptr));
      } else {
        TRY_VOID(stmt.bind(1, scope));
      }
      TRY_VOID(stmt.bind(2, limit));
      TRY_VOID(stmt.bind(3, std::int64_t{0}));
      TRY_VOID(stmt.bind(4, std::int64_t{1}));
      TRY_VOID(stmt.bind(5, category));
      TRY_VOID(bind_list(stmt, search_values, 6));
      while (TRY(stmt.step())) rows.push_back(TRY(map_product_list_row(Row(stmt))));
    }
    // The variants (none in a category: models have none), merged in.
    if (!category) {
      std::string sql(kSellableVariantRows);
      sql.append(kSellableVariants).append(kSellableVariantPick);
      BoundValues params{filter.generic_model_id};
      for (std::string_view word : words) {
        sql.append(kSellableWord);
        params.emplace_back(search_pattern(word));
        params.emplace_back(contains_pattern(word));
      }
      sql.append(kSellableOrder);
      params.emplace_back(limit);
      auto stmt = TRY(prepare_one_cached(c, sql));
      TRY_VOID(bind_list(stmt, params));
      std::vector<ProductListRow> variants;
      while (TRY(stmt.step())) variants.push_back(TRY(map_product_list_row(Row(stmt))));
      std::vector<ProductListRow> merged;
      merged.reserve(rows.size() + variants.size());
      std::merge(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()),
                 std::make_move_iterator(variants.begin()), std::make_move_iterator(variants.end()),
                 std::back_inserter(merged), sellable_before);
      if (merged.size() > static_cast<std::size_t>(limit)) merged.resize(static_cast<std::size_t>(limit));
      rows = std::move(merged);
    }
    json::Writer w;
    w.begin_array();
    for (const ProductListRow& row : rows) w.value(row);
    w.end_array();
    return json::RawJson{std::move(w).take()};
  });
}

}  // namespace pelvaro::queries
