// Product catalog commands.
#include "catalog/bulk_import.hpp"
#include "catalog/catalog_listings.hpp"
#include "catalog/categories.hpp"
#include "catalog/product_create.hpp"
#include "catalog/product_delete.hpp"
#include "catalog/product_reactivate.hpp"
#include "catalog/product_update.hpp"
#include "catalog/variant_matrix.hpp"
#include "core/command.hpp"
#include "json/types/catalog_types.hpp"
#include "json/types/matrix_types.hpp"
#include "sales/cart_variant_lookup.hpp"

namespace pelvaro::core {

// Appends the catalog rows, with the database handle leading so that the catalog functions can be
// handlers as they are. Each descriptor fills the handler parameter at its own position.
void add_catalog_rows(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_create_product", catalog::create_product, db_handle,
                           arg<CreateProductPayload>("payload")));
  t.push_back(task_command("erp_update_product", catalog::update_product, db_handle,
                           arg<UpdateProductPayload>("payload")));
  t.push_back(task_command("erp_delete_product", catalog::delete_product, db_handle, arg<Text>("productId")));
  t.push_back(task_command("erp_archive_product", catalog::archive_product, db_handle, arg<Text>("productId")));
  t.push_back(task_command("erp_product_has_history", catalog::product_has_history, db_handle,
                           arg<Text>("productId")));
  // Reading a streamed list does not parse it: the handler gets the call's text, the key and a
  // fallback that reads the whole vector. A bad product can therefore surface while the handler is
  // already working, not before it starts as with arg. The list holds a view of the call's text
  // and a reference to the invocation, so it must not be kept after the handler returns.
  t.push_back(task_command("erp_bulk_create_products", catalog::bulk_create_products, db_handle, app_handle,
                           streamed_arg<json::StreamedList<CreateProductPayload>>("products")));
  t.push_back(task_command("erp_bulk_delete_products", catalog::bulk_delete_products, db_handle,
                           arg<std::vector<Text>>("productIds")));
  t.push_back(task_command("erp_reactivate_product", catalog::reactivate_product, db_handle, arg<Text>("productId"),
                           arg<std::optional<double>>("initialStock"), arg<OptText>("barcode"),
                           arg<OptText>("warehouseId")));
  // limit, offset and countCap have the same type, as do warehouseId, search and categoryId.
  // Exchanging two of a kind compiles and gives the handler the wrong value, so a new filter must
  // go where list_products has its parameter.
  t.push_back(task_command("erp_list_products", catalog::list_products, db_handle,
                           arg<std::optional<bool>>("includeInactive"), arg<OptText>("warehouseId"), arg<OptText>("search"),
                           arg<std::optional<std::uint64_t>>("limit"), arg<OptText>("categoryId"),
                           arg<std::optional<std::uint64_t>>("offset"), arg<std::optional<std::uint64_t>>("countCap")));
  t.push_back(task_command("erp_list_units", catalog::list_units, db_handle));
  t.push_back(task_command("erp_list_categories", catalog::list_categories, db_handle));
  t.push_back(task_command("erp_list_product_barcodes", catalog::list_product_barcodes, db_handle,
                           arg<Text>("productId")));
  // The name is read as a string and then held to the rule for TextKind::Name. A refusal carries
  // the field name given here, and parentId is then not read.
  t.push_back(task_command("erp_create_category", catalog::create_category, db_handle,
                           text_arg("name", platform::TextKind::Name, "Kategori adı"), arg<OptText>("parentId")));
  t.push_back(task_command("erp_delete_category", catalog::delete_category, db_handle, arg<Text>("categoryId")));
  // The handler comes from the sales code; callers see only the command name, so either can change
  // without the other.
  t.push_back(task_command("lookup_barcode", sales::pooled_variant_by_barcode, db_handle, arg<Text>("barcode")));
  t.push_back(task_command("list_models_for_matrix", catalog::list_models_for_matrix, db_handle));
  t.push_back(task_command("get_model_matrix", catalog::get_model_matrix, db_handle, arg<Text>("templateId")));
  t.push_back(task_command("batch_create_matrix_variants", catalog::batch_create_matrix_variants, db_handle,
                           arg<BatchCreateVariantsRequest>("request")));
}

}  // namespace pelvaro::core
