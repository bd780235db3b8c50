// Device commands: printers, labels, barcodes and payment terminals.
#include "core/command.hpp"
#include "hardware/barcode_generator.hpp"
#include "hardware/label_printing.hpp"
#include "hardware/okc/payment_terminal.hpp"
#include "hardware/receipt_printing.hpp"
#include "hardware/spooler.hpp"
#include "json/types/device_types.hpp"
#include "json/types/receipt_types.hpp"

namespace pelvaro::core {

// Appends the device rows. No row here declares the database or the sync worker, so needs_database
// is false throughout and these commands can run with neither opened. A handler that comes to need
// one must get the handle as a descriptor, which also turns the flag on.
void add_device_rows(CommandTable& t) {
  using Text = std::string;
  t.push_back(task_command("print_receipt", hardware::print_receipt, arg<ReceiptPrintJob>("job")));
  // All three arguments are read before the handler runs, so a refused labels list stops the call
  // before any printing starts.
  t.push_back(task_command("print_variant_labels", hardware::print_variant_labels, arg<PrinterTarget>("target"),
                           arg<LabelFormat>("format"), arg<std::vector<LabelData>>("labels")));
  t.push_back(task_command("process_card_payment", hardware::okc::process_card_payment, arg<std::int64_t>("amountKurus"),
                           arg<std::uint8_t>("installment"), arg<std::optional<PosDeviceMode>>("mode")));
  t.push_back(task_command("cancel_card_payment", hardware::okc::cancel_card_payment, arg<Text>("referenceId"),
                           arg<std::optional<PosDeviceMode>>("mode")));
  t.push_back(sync_command("get_installed_printers", hardware::query_installed_printers));
  t.push_back(sync_command("generate_internal_barcode", hardware::generate_internal_barcode,
                           arg<std::uint64_t>("counter")));
  t.push_back(sync_command("erp_generate_barcode", hardware::erp_generate_barcode));
}

}  // namespace pelvaro::core
