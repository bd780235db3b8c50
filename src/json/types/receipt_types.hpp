/*
 * Describes a print request and its outcome as plain value structs and maps each of them to JSON
 * through compile-time tables. A ReceiptPrintJob owns its target, lines and VAT groups by value,
 * so copying a job copies all its data. PrinterTarget is a variant described by a TaggedEnum; the
 * other structs have a Record that pairs each key with a member pointer. These tables are the only
 * link here between a member and its key, so a new member needs an entry as well. Nothing in the
 * structs computes or compares the amounts with one another.
 */
#pragma once
// A receipt from the front-end to a printer, and the outcome of a print.
// ReceiptPrintJob, its lines and PrinterTarget are only read; PrintResult is
// only written. Every text and amount of a job is taken as sent.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

// The printer: PrinterTarget::Usb (a printer installed in the system, through
// the spooler) or PrinterTarget::Network (raw bytes over TCP).
struct PrinterTargetUsb {
  std::string printer_name;
  friend bool operator==(const PrinterTargetUsb&, const PrinterTargetUsb&) = default;
};
struct PrinterTargetNetwork {
  std::string host;
  // Sixteen bits cover the whole TCP range up to 65535. The default 0 marks a port not yet filled
  // in, not one to connect to.
  std::uint16_t port = 0;
  friend bool operator==(const PrinterTargetNetwork&, const PrinterTargetNetwork&) = default;
};
// Holds one kind at a time. A default-constructed target is a Usb with an empty printer name,
// because a variant starts with its first alternative.
struct PrinterTarget {
  using Usb = PrinterTargetUsb;
  using Network = PrinterTargetNetwork;
  std::variant<Usb, Network> value;
  friend bool operator==(const PrinterTarget&, const PrinterTarget&) = default;
};

// The total travels beside quantity and unit price and is not derived from them: 3 pieces at 1250
// kuruş make 3750, but the struct holds whatever figure it is given.
struct ReceiptItemLine {
  std::string name;
  std::int64_t quantity = 0;
  std::int64_t unit_price_kurus = 0;
  std::int64_t total_kurus = 0;
  // For example, 1000 stands for 10 % and 2000 for 20 %.
  std::int64_t vat_rate = 0;  // basis points
  friend bool operator==(const ReceiptItemLine&, const ReceiptItemLine&) = default;
};

// The rate is text here but a number in ReceiptItemLine, so a line with vat_rate 1000 belongs to
// the group shown as "%10" and cannot be matched by comparing the fields directly.
struct ReceiptVatSummary {
  std::string rate_percent;  // display text such as "%10"
  std::int64_t taxable_kurus = 0;
  std::int64_t tax_kurus = 0;
  friend bool operator==(const ReceiptVatSummary&, const ReceiptVatSummary&) = default;
};

struct ReceiptPrintJob {
  PrinterTarget target;
  std::string store_name;
  std::string title;
  std::string receipt_no;
  std::string cashier;
  std::vector<ReceiptItemLine> items;
  std::int64_t gross_total_kurus = 0;
  std::int64_t discount_total_kurus = 0;
  std::int64_t vat_total_kurus = 0;
  std::int64_t net_total_kurus = 0;
  std::vector<ReceiptVatSummary> vat_breakdown;
  bool cut_paper = false;
  bool open_drawer = false;
  // May be absent, null, or left off the end of the array form.
  std::optional<std::string> header_note;
  std::optional<std::string> footer_note;
  std::optional<std::string> address;
  std::optional<std::string> phone;
  std::optional<std::string> tax_id;
  friend bool operator==(const ReceiptPrintJob&, const ReceiptPrintJob&) = default;
};

// success starts as true, so a failing path has to clear it. Equality includes duration_ms, so two
// prints that differ only in time are unequal.
struct PrintResult {
  bool success = true;
  std::uint64_t bytes_sent = 0;
  std::string target_description;
  double duration_ms = 0.0;
  friend bool operator==(const PrintResult&, const PrintResult&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct Record<PrinterTargetUsb> {
  // The name follows the alias inside PrinterTarget, not the struct's own name; the network record
  // does the same.
  static constexpr std::string_view name = "PrinterTarget::Usb";
  static constexpr auto fields = std::tuple{field("printer_name", &PrinterTargetUsb::printer_name)};
};

template <>
struct Record<PrinterTargetNetwork> {
  static constexpr std::string_view name = "PrinterTarget::Network";
  static constexpr auto fields = std::tuple{
      field("host", &PrinterTargetNetwork::host),
      field("port", &PrinterTargetNetwork::port),
  };
};

// The kind goes under "type" and the fields of the chosen struct under "config", for example
// {"type":"network","config":{"host":"printer","port":9100}}.
template <>
struct TaggedEnum<PrinterTarget> {
  static constexpr std::string_view name = "PrinterTarget";
  static constexpr std::string_view tag_key = "type";
  static constexpr std::string_view content_key = "config";
  static constexpr auto value = &PrinterTarget::value;
  // Entries carry no C++ type, so they pair with the variant's alternatives by position: entry 0
  // is Usb, entry 1 Network. Reordering one list without the other would swap the printers' tags.
  static constexpr std::array variants{
      TaggedVariant{"usb", "Usb"},
      TaggedVariant{"network", "Network"},
  };
};

template <>
struct Record<ReceiptItemLine> {
  static constexpr std::string_view name = "ReceiptItemLine";
  static constexpr auto fields = std::tuple{
      field("name", &ReceiptItemLine::name),
      field("quantity", &ReceiptItemLine::quantity),
      field("unit_price_kurus", &ReceiptItemLine::unit_price_kurus),
      field("total_kurus", &ReceiptItemLine::total_kurus),
      field("vat_rate", &ReceiptItemLine::vat_rate),
  };
};

template <>
struct Record<ReceiptVatSummary> {
  static constexpr std::string_view name = "ReceiptVatSummary";
  static constexpr auto fields = std::tuple{
      field("rate_percent", &ReceiptVatSummary::rate_percent),
      field("taxable_kurus", &ReceiptVatSummary::taxable_kurus),
      field("tax_kurus", &ReceiptVatSummary::tax_kurus),
  };
};

template <>
struct Record<ReceiptPrintJob> {
  static constexpr std::string_view name = "ReceiptPrintJob";
  // Order matters because a job can also arrive as an array, where position replaces the key. The
  // defaulted fields stand last so that they can be left off; a new field put before them would
  // shift every later position.
  static constexpr auto fields = std::tuple{
      field("target", &ReceiptPrintJob::target),
      field("store_name", &ReceiptPrintJob::store_name),
      field("title", &ReceiptPrintJob::title),
      field("receipt_no", &ReceiptPrintJob::receipt_no),
      field("cashier", &ReceiptPrintJob::cashier),
      field("items", &ReceiptPrintJob::items),
      field("gross_total_kurus", &ReceiptPrintJob::gross_total_kurus),
      field("discount_total_kurus", &ReceiptPrintJob::discount_total_kurus),
      field("vat_total_kurus", &ReceiptPrintJob::vat_total_kurus),
      field("net_total_kurus", &ReceiptPrintJob::net_total_kurus),
      field("vat_breakdown", &ReceiptPrintJob::vat_breakdown),
      field("cut_paper", &ReceiptPrintJob::cut_paper),
      field("open_drawer", &ReceiptPrintJob::open_drawer),
      field("header_note", &ReceiptPrintJob::header_note).defaulted(),
      field("footer_note", &ReceiptPrintJob::footer_note).defaulted(),
      field("address", &ReceiptPrintJob::address).defaulted(),
      field("phone", &ReceiptPrintJob::phone).defaulted(),
      field("tax_id", &ReceiptPrintJob::tax_id).defaulted(),
  };
};

template <>
struct Record<PrintResult> {
  static constexpr std::string_view name = "PrintResult";
  static constexpr auto fields = std::tuple{
      field("success", &PrintResult::success),
      field("bytes_sent", &PrintResult::bytes_sent),
      field("target_description", &PrintResult::target_description),
      field("duration_ms", &PrintResult::duration_ms),
  };
};

}  // namespace pelvaro::json
