// Product catalog commands.
#include "core/command.hpp"
#include "catalog/variant_matrix.hpp"
#include "json/types/catalog_types.hpp"
#include "json/types/matrix_types.hpp"

namespace pelvaro::core {

// Appends catalog rows, some with a working handler and some marked `pending`. A pending row still
// reads its descriptors in order, so a bad payload or a missing database gets its own error first.
// Only a call that passes them all is answered with the fixed refusal and the command's name, for
// example "İşlem henüz desteklenmiyor: erp_list_units". make_command also sets `placeholder` on
// these entries.
void add_catalog_commands(CommandTable& t) {
  using Text = std::string;
  using OptText = std::optional<std::string>;
  t.push_back(task_command("erp_create_product", pending, arg<CreateProductPayload>("payload"), db_handle));
  t.push_back(task_command("erp_update_product", pending, arg<UpdateProductPayload>("payload"), db_handle));
  t.push_back(task_command("erp_delete_product", pending, arg<Text>("productId"), db_handle));
  t.push_back(task_command("erp_bulk_create_products", pending, arg<std::vector<CreateProductPayload>>("products"), db_handle));
  t.push_back(task_command("erp_bulk_delete_products", pending, arg<std::vector<Text>>("productIds"), db_handle));
  t.push_back(task_command("erp_reactivate_product", pending, arg<Text>("productId"),
                           arg<std::optional<double>>("initialStock"), arg<OptText>("barcode"),
                           arg<OptText>("warehouseId"), db_handle));
  t.push_back(task_command("erp_list_products", pending, arg<std::optional<bool>>("includeInactive"),
                           arg<OptText>("warehouseId"), db_handle));
  t.push_back(task_command("erp_list_units", pending, db_handle));
  t.push_back(task_command("erp_list_categories", pending, db_handle));
  t.push_back(task_command("erp_create_category", pending, arg<Text>("name"), arg<OptText>("parentId"), db_handle));
  t.push_back(task_command("erp_delete_category", pending, arg<Text>("categoryId"), db_handle));
  // The database is declared before the barcode here, so when both are missing the database is the
  // one reported.
  t.push_back(task_command("lookup_barcode", pending, db_handle, arg<Text>("barcode")));
  // From here on the rows have real handlers, which receive the database first because db_handle
  // leads their descriptors.
  t.push_back(task_command("list_models_for_matrix", catalog::list_models_for_matrix, db_handle));
  t.push_back(task_command("get_model_matrix", catalog::get_model_matrix, db_handle, arg<Text>("templateId")));
  t.push_back(task_command("batch_create_matrix_variants", catalog::batch_create_matrix_variants, db_handle,
                           arg<BatchCreateVariantsRequest>("request")));
}

}  // namespace pelvaro::core
