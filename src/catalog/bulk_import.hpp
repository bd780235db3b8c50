#pragma once
// Importing a list of simple products. Each row is checked, then written
// under its own savepoint: a row that fails leaves a numbered message and
// nothing else, the others are still written. The rows go to the writer in
// chunks, each its own job and transaction, so that the till never waits
// for a whole import; an import that fails after some chunks went in takes
// them out again in one last job, so that it leaves all of its rows or
// none.
//
// That holds across a kill or a power cut too: until its last chunk, an
// import's chunks leave a mark of what they wrote in the file, and the next
// start, or the next import before anything else, takes an unfinished
// import's rows and stock out whole.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db_state.hpp"
#include "json/list_argument.hpp"
#include "json/types/catalog_types.hpp"
#include "platform/app_handle.hpp"

namespace pelvaro::catalog {

// The event told after each chunk: rows handled of the rows sent.
inline constexpr std::string_view kImportProgressEvent = "product_import_progress";

// The event that tells the pages, in words, that an unfinished import was
// taken out before this one began.
inline constexpr std::string_view kImportNoticeEvent = "product_import_notice";

// Told after each chunk that went in: rows handled so far, of all.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

using ImportNotice = std::function<void(const std::string& text)>;

// The import of rows already read.
[[nodiscard]] db::DbResult<BulkCreateResult> write_product_rows(const db::DbState& db,
                                                               std::vector<CreateProductPayload> products,
                                                               const ImportProgress& progress = {},
                                                               const ImportNotice& notice = {});

// The rows and stock of an import that did not finish (a kill, a power
// cut, a failure whose undoing failed too) taken out whole; answers the
// number of its products, 0 when there was none.
[[nodiscard]] db::DbResult<std::size_t> undo_unfinished_import(const db::DbState& db);

// "Yarım kalan içe aktarma geri alındı: N ürün".
std::string unfinished_import_notice(std::size_t products);

// erp_bulk_create_products: the call's rows read, then written in chunks,
// its progress told to the pages.
[[nodiscard]] std::expected<BulkCreateResult, std::string> bulk_create_products(
    const db::DbState& db, platform::AppHandle& app, json::StreamedList<CreateProductPayload> products);

}  // namespace pelvaro::catalog
