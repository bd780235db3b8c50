#include "queries/product_page_query.hpp"

#include <algorithm>
#include <type_traits>
#include <variant>

#include "db/path_indexes.hpp"
#include "db/try.hpp"
#include "platform/text.hpp"
#include "queries/bound_values.hpp"
#include "queries/report_queries.hpp"
#include "queries/row_fallbacks.hpp"
#include "queries/runner.hpp"
#include "queries/search_pattern.hpp"

namespace pelvaro::queries {

namespace {

// The products whose name or code key contains the pattern (?1 and ?2) or
// one of whose barcodes contains the term as it is (?3 and ?4: the key holds
// every barcode of the product, so its match is read again against the
// barcodes), read from the trigram indexes for those whose key is up to
// date, and folded here for the stale ones (?5 to ?7; CROSS JOIN keeps the
// few stale rows first, so that no name but theirs is folded). A barcode
// that equals the term also contains it.
constexpr std::string_view kSearch =
    "p.id IN (SELECT k.product_id FROM product_search_names i JOIN product_search_terms k ON k.key_row = i.rowid "
    "WHERE i.name_key LIKE ? AND k.product_id NOT IN (SELECT product_id FROM product_search_terms_stale) "
    "UNION ALL SELECT k.product_id FROM product_search_names i JOIN product_search_terms k ON k.key_row = i.rowid "
    "WHERE i.code_key LIKE ? AND k.product_id NOT IN (SELECT product_id FROM product_search_terms_stale) "
    "UNION ALL SELECT k.product_id FROM product_search_barcodes i JOIN product_search_terms k ON k.key_row = i.rowid "
    "WHERE i.barcode_key LIKE ? AND k.product_id NOT IN (SELECT product_id FROM product_search_terms_stale) "
    "AND EXISTS (SELECT 1 FROM barcodes b WHERE b.variant_id = k.product_id AND b.barcode LIKE ?) "
    "UNION ALL SELECT s.product_id FROM product_search_terms_stale s CROSS JOIN products sp ON sp.id = s.product_id "
    "WHERE turkish_lower(sp.name) LIKE ? ESCAPE '\\' OR turkish_lower(sp.code) LIKE ? ESCAPE '\\' OR EXISTS "
    "(SELECT 1 FROM barcodes b WHERE b.variant_id = sp.id AND b.barcode LIKE ? ESCAPE '\\'))";
// The same over a file that keeps no search keys: every name folded.
constexpr std::string_view kSearchFolding =
    "(turkish_lower(p.name) LIKE ? ESCAPE '\\' OR turkish_lower(p.code) LIKE ? ESCAPE '\\' OR p.id IN "
    "(SELECT variant_id FROM barcodes WHERE barcode LIKE ? ESCAPE '\\' OR barcode = ?))";

// The same tested on each product as it comes (the kept key read by its
// product id), for a term most products share, or one too short for the
// trigram indexes (no run of three letters) or holding a wildcard
// character: a page walked in the list's order stops at its last row
// instead of gathering every match first.
// ?1 to ?4 as above on the key, ?5 to ?7 folded for a stale product.
constexpr std::string_view kSearchPerRow =
    "(EXISTS (SELECT 1 FROM product_search_terms k WHERE k.product_id = p.id AND (k.name_key LIKE ? ESCAPE '\\' "
    "OR k.code_key LIKE ? ESCAPE '\\' OR (k.barcode_key LIKE ? ESCAPE '\\' AND EXISTS (SELECT 1 FROM barcodes b "
    "WHERE b.variant_id = k.product_id AND b.barcode LIKE ? ESCAPE '\\'))) AND NOT EXISTS (SELECT 1 FROM "
    "product_search_terms_stale ks WHERE ks.product_id = p.id)) OR (EXISTS (SELECT 1 FROM product_search_terms_stale "
    "ks WHERE ks.product_id = p.id) AND (turkish_lower(p.name) LIKE ? ESCAPE '\\' OR turkish_lower(p.code) LIKE ? "
    "ESCAPE '\\' OR EXISTS (SELECT 1 FROM barcodes b WHERE b.variant_id = p.id AND b.barcode LIKE ? "
    "ESCAPE '\\'))))";
// At least this many products hold the term (in their key's name or code):
// it is one most products share, tested row by row.
constexpr std::int64_t kDenseMatches = 2'000;
constexpr std::string_view kDenseProbe =
    "SELECT COUNT(*) FROM (SELECT 1 FROM product_search_names WHERE product_search_names MATCH ? LIMIT ?)";

// The number of rows `count_sql` counts, from `memo` while the database has
// not changed since it was counted on this connection.
[[nodiscard]] db::DbResult<std::uint64_t> count_matches(db::Connection& conn, const std::string& count_sql,
                                          const BoundValues& values, CountMemo* memo) {
  std::string key;
  std::int64_t version = 0;
  if (memo) {
    key = count_sql;
    for (const auto& v : values) {
      key += '\x1f';
      std::visit([&](const auto& x) {
        if constexpr (std::is_same_v<std::decay_t<decltype(x)>, std::string>) {
          key += 's';
          key += x;
        } else {
          key += 'n';
          key += std::to_string(x);
        }
      }, v);
    }
    auto pragma = TRY(prepare_one_cached(conn, "PRAGMA data_version"));
    if (TRY(pragma.step())) version = TRY(Row(pragma).integer(0));
    if (auto known = memo->find(key, version)) return static_cast<std::uint64_t>(*known);
  }
  auto stmt = TRY(prepare_one_cached(conn, count_sql));
  TRY_VOID(bind_list(stmt, values));
  std::int64_t n = 0;
  if (TRY(stmt.step())) n = TRY(Row(stmt).integer(0));
  if (n < 0) n = 0;
  if (memo) memo->remember(std::move(key), version, n);
  return static_cast<std::uint64_t>(n);
}

}  // namespace

std::vector<std::string> collect_barcode_list(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    auto comma = text.find(',');
    std::string_view piece = text.substr(0, comma);
    if (!piece.empty()) out.push_back(platform::trim(piece));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

namespace {

// Whether a LIKE pattern holds three letters in a row between its wildcards,
// which a trigram index can look up.
bool trigram_searchable(std::string_view pattern) {
  int run = 0;
  for (unsigned char ch : pattern) {
    if (ch == '%' || ch == '_') {
      run = 0;
    } else if ((ch & 0xC0) != 0x80 && ++run >= 3) {  // a letter's first byte
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// Whether the term's key is found in the names or codes of kDenseMatches
// products or more, read from the trigram index (as a phrase: the term's
// characters as they are) up to that many.
db::DbResult<bool> dense_term(db::Connection& conn, const std::string& key) {
  std::string phrase = "\"";
  for (char ch : key) {
    if (ch == '"') phrase += '"';
    phrase += ch;
  }
  phrase += '"';
  auto st = TRY(prepare_one_cached(conn, kDenseProbe));
  TRY_VOID(bind_values(st, phrase, kDenseMatches));
  return TRY(st.step()) && TRY(Row(st).integer(0)) >= kDenseMatches;
}

}  // namespace

db::DbResult<SearchCondition> product_search_condition(db::Connection& conn, const std::string& term) {
  SearchCondition out;
  const bool keyed = TRY(db::keeps_product_search_keys(conn));
  const std::string pattern = search_pattern(term);
  const std::string barcode = contains_pattern(term);  // barcodes as they are
  // The trigram indexes take a pattern without an escape: a term with a
  // wildcard character in it reads the kept keys themselves.
  const bool indexed = !holds_like_wildcard(term) && trigram_searchable(pattern) && trigram_searchable(barcode);
  // A probe that cannot be read leaves the term to the trigram indexes.
  const bool dense = keyed && (!indexed || dense_term(conn, platform::turkish_search_key(term)).value_or(false));
  out.sql = !keyed ? kSearchFolding : dense ? kSearchPerRow : kSearch;
  if (keyed) {
    for (const std::string* v : {&pattern, &pattern, &barcode, &barcode, &pattern, &pattern, &barcode}) {
      out.values.emplace_back(*v);
    }
  } else {
    for (const std::string* v : {&pattern, &pattern, &barcode}) out.values.emplace_back(*v);
    out.values.emplace_back(term);
  }
  return out;
}

db::DbResult<ProductPage> product_page(db::Connection& conn, const ProductPageFilter& f, std::int64_t offset,
                                       std::uint64_t limit, CountMemo* memo) {
  const auto& [q, category_id, warehouse_id, in_stock, is_active] = f;
  const std::string stock =
      warehouse_id ? db::product_stock_in_warehouse("p.id", "?") : db::product_stock_everywhere("p.id");
  std::vector<std::string> conditions{"p.is_active = ?"};
  BoundValues params{std::int64_t{is_active ? 1 : 0}};
  std::optional<std::string> category;  // trimmed; none when blank
  if (category_id && !platform::trim(*category_id).empty()) category = platform::trim(*category_id);
  if (category) {
    conditions.emplace_back("p.category_id = ?");
    params.emplace_back(*category);
  }
  bool searching = false;
  if (q) {
    std::string t = platform::trim(*q);
    if (!t.empty()) {
      searching = true;
      auto search = TRY(product_search_condition(conn, t));
      conditions.emplace_back(search.sql);
      params.insert(params.end(), search.values.begin(), search.values.end());
    }
  }
  const bool stock_filter_bound = in_stock && warehouse_id;
  if (in_stock) conditions.push_back(stock + " > 0.0");
  std::string filter;
  for (std::size_t i = 0; i < conditions.size(); ++i) filter += (i == 0 ? "" : " AND ") + conditions[i];

  ProductPage result;
  // Without a search the file keeps the count; a search counts its matches.
  std::optional<std::int64_t> kept;
  if (!searching) {
    const auto kind = !in_stock      ? db::ProductCountKind::Every
                      : warehouse_id ? db::ProductCountKind::InStockInWarehouse
                                     : db::ProductCountKind::InStock;
    kept = TRY(db::kept_product_count(conn, kind, warehouse_id.value_or(""), is_active, category));
  }
  if (kept) {
    result.total = static_cast<std::uint64_t>(std::max<std::int64_t>(*kept, 0));
  } else {
    const std::string count_sql = "SELECT COUNT(*) FROM products p WHERE " + filter;
    BoundValues count_params = params;
    if (stock_filter_bound) count_params.emplace_back(*warehouse_id);
    result.total = TRY(count_matches(conn, count_sql, count_params, memo));
  }
  const std::uint64_t total = result.total;
  if (static_cast<std::uint64_t>(offset) >= total) return result;  // past the end: nothing to read
  // From the end backwards when the page lies in the second half.
  const std::uint64_t after = total - static_cast<std::uint64_t>(offset);
  const bool backwards = static_cast<std::uint64_t>(offset) > after;
  const std::uint64_t take = std::min<std::uint64_t>(limit, after);
  const std::int64_t skip = backwards ? static_cast<std::int64_t>(after - take) : offset;

  // Without a search, an in-stock page walks the file's marks of the
  // products in stock (in the scope) by name, so it reads its own rows and
  // those it skips, not every product out of stock that sorts before them;
  // the stock is still tested on each row it shows. Ties of a name are put
  // in row order.
  const bool marked = in_stock && !searching && TRY(db::keeps_in_stock_products(conn));
  // Else, without a search or a category, the page walks the names in the
  // index that holds every column it shows; ties of a name are put in row
  // order as they come.
  const bool whole_index =
      !marked && !searching && !category && TRY(db::has_path_index(conn, "idx_path_products_page"));
  std::string from = "FROM products p ";
  if (marked) {
    // Each mark's product is looked up in the index that holds every column
    // the page shows (by its name, then its id), not in the table: right
    // after a write the page reads those pages afresh.
    from = TRY(db::has_path_index(conn, "idx_path_products_page"))
               ? "FROM kept_in_stock_products m CROSS JOIN products p INDEXED BY idx_path_products_page "
                 "ON p.name = m.name AND p.id = m.product_id "
               : "FROM kept_in_stock_products m CROSS JOIN products p ON p.id = m.product_id ";
  } else if (whole_index) {
    from += "INDEXED BY idx_path_products_page ";
  }
  const std::string where =
      marked ? std::string("m.kind = ? AND m.warehouse_id = ? AND m.is_active = ? AND ") +
                   (category ? "m.category_id = ? AND " : "") + filter
             : filter;
  const char* order = marked      ? (backwards ? " ORDER BY m.name DESC, p.rowid DESC" : " ORDER BY m.name, p.rowid")
                      : backwards ? " ORDER BY p.name DESC, p.rowid DESC"
                                  : " ORDER BY p.name ASC, p.rowid ASC";
  const std::string sql = "SELECT p.id, p.code, p.name, p.category_id, c.name as category_name, p.unit_id, "
                          "u.code as unit_code, u.name as unit_name, p.vat_rate, p.purchase_price, p.sale_price, "
                          "p.min_stock_level, " +
                          stock +
                          " as stock_qty, "
                          "(SELECT GROUP_CONCAT(b.barcode, ',') FROM barcodes b WHERE b.variant_id = p.id) as "
                          "barcodes_str, p.is_active " +
                          from +
                          "LEFT JOIN categories c ON p.category_id = c.id "
                          "LEFT JOIN units u ON p.unit_id = u.id WHERE " +
                          where + order + " LIMIT ? OFFSET ?";
  auto stmt = TRY(prepare_one(conn, sql));
  BoundValues page_params;
  if (warehouse_id) page_params.emplace_back(*warehouse_id);
  if (marked) {
    const auto kind = warehouse_id ? db::ProductCountKind::InStockInWarehouse : db::ProductCountKind::InStock;
    page_params.emplace_back(std::int64_t{static_cast<int>(kind)});
    page_params.emplace_back(warehouse_id.value_or(""));
    page_params.emplace_back(std::int64_t{is_active ? 1 : 0});
    if (category) page_params.emplace_back(*category);
  }
  page_params.insert(page_params.end(), params.begin(), params.end());
  if (stock_filter_bound) page_params.emplace_back(*warehouse_id);
  page_params.emplace_back(static_cast<std::int64_t>(take));
  page_params.emplace_back(skip);
  TRY_VOID(bind_list(stmt, page_params));
  while (true) {
    const bool has = TRY(stmt.step());
    if (!has) break;
    Row r(stmt);
    ProductPageRow p;
    p.id = TRY(r.text(0));
    p.code = TRY(r.text(1));
    p.name = TRY(r.text(2));
    p.category_id = TRY(r.opt_text(3));
    p.category_name = TRY(r.opt_text(4));
    p.unit_id = or_value(r.text(5), std::string("unit-adet"));
    p.unit_code = or_value(r.text(6), std::string("ADET"));
    p.unit_name = or_value(r.text(7), std::string("Adet"));
    p.vat_rate = or_value(r.integer(8), std::int64_t{1000});
    p.purchase_price = or_value(r.integer(9), std::int64_t{0});
    p.sale_price = or_value(r.integer(10), std::int64_t{0});
    p.min_stock_level = or_value(r.real(11), 0.0);
    p.stock_quantity = report_quantity(or_value(r.real(12), 0.0));
    auto barcodes = TRY(r.opt_text(13));
    if (barcodes) p.barcodes = collect_barcode_list(*barcodes);
    auto active = r.integer(14);
    p.is_active = !active || *active == 1;
    result.items.push_back(std::move(p));
  }
  if (backwards) std::reverse(result.items.begin(), result.items.end());
  return result;
}

}  // namespace pelvaro::queries
