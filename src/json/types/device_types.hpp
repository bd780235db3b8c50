/*
 * Plain value types for label printing, card payment and the customer's screen, followed by the
 * tables that tie their members to JSON keys. A card payment starts from a PosDeviceMode, which
 * says how the terminal is reached; with the Android one, a request body goes out, a status reply
 * comes back, and CardPaymentResult is the common shape for the outcome. The cart types nest, a
 * payload holding its lines and totals. Nothing here checks or computes a value. Each type is
 * written down twice, as a struct and as a table, and the two have to be changed together, since
 * equality compares the struct's members while the JSON names come from the table.
 */
#pragma once
// Labels, payment terminals and the customer display: what the till sends to
// its devices and to the customer's screen, and what comes back.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "json/record.hpp"

namespace pelvaro {

// The label language of print_variant_labels.
enum class LabelFormat : std::uint8_t { Tspl, Zpl };

// The price is finished text, so any formatting from kuruş happens before this is filled, and
// equality compares it character by character: "10,00" and "10.00" make two different labels. The
// copy count starts at 0, not 1, so whoever fills a label has to set it.
struct LabelData {
  std::string product_name;
  std::string model_code;
  std::string color;
  std::string size;
  std::string price_tl;  // display text, printed before " TL"
  std::string barcode;   // EAN-13
  std::uint32_t quantity = 0;  // copies
  friend bool operator==(const LabelData&, const LabelData&) = default;
};

// Which payment terminal takes a card payment and how it is reached; the
// alternatives are PosDeviceMode::Mock, ::AndroidRest and ::Gmp3Tcp.
struct PosDeviceModeMock {
  // None and 0 are different values here, also to operator==: 0 is an explicit delay of nothing.
  std::optional<std::uint64_t> latency_ms;  // none: the terminal's own delay
  friend bool operator==(const PosDeviceModeMock&, const PosDeviceModeMock&) = default;
};
struct PosDeviceModeAndroidRest {
  std::string base_url;
  friend bool operator==(const PosDeviceModeAndroidRest&, const PosDeviceModeAndroidRest&) = default;
};
struct PosDeviceModeGmp3Tcp {
  std::string host;
  // Sixteen bits hold 0 to 65535, the whole TCP port range; 0 is just the unset start value.
  std::uint16_t port = 0;
  friend bool operator==(const PosDeviceModeGmp3Tcp&, const PosDeviceModeGmp3Tcp&) = default;
};
// The aliases name the structs above, so PosDeviceMode::Mock and PosDeviceModeMock are one type
// and a Record for either serves both.
struct PosDeviceMode {
  using Mock = PosDeviceModeMock;
  using AndroidRest = PosDeviceModeAndroidRest;
  using Gmp3Tcp = PosDeviceModeGmp3Tcp;
  // A default-built mode holds the first alternative, Mock with no latency, so putting another
  // type first would change the default. Two modes are equal only when they hold the same
  // alternative and its fields match.
  std::variant<Mock, AndroidRest, Gmp3Tcp> value;
  friend bool operator==(const PosDeviceMode&, const PosDeviceMode&) = default;
};

// The texts are plain strings while the Android reply has them optional, so a conversion must
// choose what a missing one becomes. Amount and installment are not in that reply at all and have
// to come from somewhere else, such as the request.
struct CardPaymentResult {
  // Starts as true, so code that reports a refusal through this type has to write false itself.
  bool success = true;
  std::string provision_code;
  std::string rrn;
  std::string card_masked_pan;
  std::string card_brand;
  std::string slip_merchant_copy;
  std::string slip_customer_copy;
  std::int64_t amount_kurus = 0;
  std::uint8_t installment = 0;
  std::uint64_t timestamp = 0;
  friend bool operator==(const CardPaymentResult&, const CardPaymentResult&) = default;
};

// Request bodies sent to the Android terminal.
struct AndroidSaleRequestDto {
  std::int64_t amount = 0;
  std::uint8_t installment = 0;
  std::string currency = "TRY";
  friend bool operator==(const AndroidSaleRequestDto&, const AndroidSaleRequestDto&) = default;
};

struct AndroidCancelRequestDto {
  std::string reference_id;
  friend bool operator==(const AndroidCancelRequestDto&, const AndroidCancelRequestDto&) = default;
};

// Reply texts of the Android terminal (read straight).
struct AndroidSaleResponseDto {
  std::string status;
  std::optional<std::string> provision_code;
  std::optional<std::string> rrn;
  std::optional<std::string> card_masked_pan;
  std::optional<std::string> card_brand;
  std::optional<std::string> merchant_slip;
  std::optional<std::string> customer_slip;
  std::optional<std::string> error_message;
  friend bool operator==(const AndroidSaleResponseDto&, const AndroidSaleResponseDto&) = default;
};

struct AndroidCancelResponseDto {
  std::string status;
  std::optional<std::string> error_message;
  friend bool operator==(const AndroidCancelResponseDto&, const AndroidCancelResponseDto&) = default;
};

// The till's cart as the customer display shows it; passed on unchanged.
struct CustomerCartItem {
  std::string line_id;
  std::string sku;
  std::string product_name;
  std::int64_t quantity = 0;
  std::int64_t unit_price_kurus = 0;
  std::int64_t line_total_kurus = 0;
  std::int64_t tax_rate = 0;
  std::optional<std::string> variant_details;
  friend bool operator==(const CustomerCartItem&, const CustomerCartItem&) = default;
};

// Four separate figures as sent; no code here derives net from gross, discount and VAT, so whoever
// changes one must bring the others in line.
struct CustomerTotals {
  std::int64_t gross_total_kurus = 0;
  std::int64_t discount_total_kurus = 0;
  std::int64_t vat_total_kurus = 0;
  std::int64_t net_total_kurus = 0;
  friend bool operator==(const CustomerTotals&, const CustomerTotals&) = default;
};

// The empty flag is stored beside the list, not worked out from it. The defaults agree (true, no
// items); whoever adds an item has to clear the flag too.
struct CustomerCartPayload {
  bool is_cart_empty = true;
  std::vector<CustomerCartItem> items;
  CustomerTotals totals;
  // A full copy of a line, not a reference into items: a later change to the line in the list does
  // not reach it.
  std::optional<CustomerCartItem> last_scanned_item;
  std::string store_name;
  std::string cashier_name;
  std::uint64_t timestamp = 0;
  friend bool operator==(const CustomerCartPayload&, const CustomerCartPayload&) = default;
};

// Width and height are unsigned, the two fields after them signed. Adding a width to one of those
// directly is done in unsigned arithmetic: -1920 + 1280 gives 4294966656 instead of -640, so widen
// both to std::int64_t first.
struct MonitorInfo {
  std::optional<std::string> name;
  bool is_primary = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

}  // namespace pelvaro

namespace pelvaro::json {

template <>
struct UnitEnum<LabelFormat> {
  static constexpr std::string_view name = "LabelFormat";
  // Each entry carries both the text and the enumerator, so their order is free; a new enumerator
  // needs its own entry to have a JSON text.
  static constexpr std::array variants{
      UnitVariant<LabelFormat>{"tspl", LabelFormat::Tspl},
      UnitVariant<LabelFormat>{"zpl", LabelFormat::Zpl},
  };
};

template <>
struct Record<LabelData> {
  static constexpr std::string_view name = "LabelData";
  // A tuple, not an array as in the enum tables, because pointers to a std::string member and to a
  // std::uint32_t member have different types.
  static constexpr auto fields = std::tuple{
      field("product_name", &LabelData::product_name),
      field("model_code", &LabelData::model_code),
      field("color", &LabelData::color),
      field("size", &LabelData::size),
      field("price_tl", &LabelData::price_tl),
      field("barcode", &LabelData::barcode),
      field("quantity", &LabelData::quantity),
  };
};

template <>
struct Record<PosDeviceMode::Mock> {
  static constexpr std::string_view name = "PosDeviceMode::Mock";
  static constexpr auto fields = std::tuple{field("latency_ms", &PosDeviceMode::Mock::latency_ms)};
};

template <>
struct Record<PosDeviceMode::AndroidRest> {
  static constexpr std::string_view name = "PosDeviceMode::AndroidRest";
  static constexpr auto fields = std::tuple{field("base_url", &PosDeviceMode::AndroidRest::base_url)};
};

template <>
struct Record<PosDeviceMode::Gmp3Tcp> {
  static constexpr std::string_view name = "PosDeviceMode::Gmp3Tcp";
  static constexpr auto fields = std::tuple{
      field("host", &PosDeviceMode::Gmp3Tcp::host),
      field("port", &PosDeviceMode::Gmp3Tcp::port),
  };
};

// The mode is written as a tag beside its content, for example mode "gmp3_tcp" with a config
// object that holds host and port. The fields of that object come from the Record of the
// alternative.
template <>
struct TaggedEnum<PosDeviceMode> {
  static constexpr std::string_view name = "PosDeviceMode";
  static constexpr std::string_view tag_key = "mode";
  static constexpr std::string_view content_key = "config";
  // A pointer to the member that holds the std::variant, so generic code can reach it without
  // knowing what it is called.
  static constexpr auto value = &PosDeviceMode::value;
  // These entries carry two texts and no type, so only their position links them to the
  // alternatives of the std::variant: Mock, AndroidRest, Gmp3Tcp. Adding or moving one means doing
  // the same in both places, or a tag would stand for the wrong type.
  static constexpr std::array variants{
      TaggedVariant{"mock", "Mock"},
      TaggedVariant{"android_rest", "AndroidRest"},
      TaggedVariant{"gmp3_tcp", "Gmp3Tcp"},
  };
};

template <>
struct Record<CardPaymentResult> {
  static constexpr std::string_view name = "CardPaymentResult";
  static constexpr auto fields = std::tuple{
      field("success", &CardPaymentResult::success),
      field("provision_code", &CardPaymentResult::provision_code),
      field("rrn", &CardPaymentResult::rrn),
      field("card_masked_pan", &CardPaymentResult::card_masked_pan),
      field("card_brand", &CardPaymentResult::card_brand),
      field("slip_merchant_copy", &CardPaymentResult::slip_merchant_copy),
      field("slip_customer_copy", &CardPaymentResult::slip_customer_copy),
      field("amount_kurus", &CardPaymentResult::amount_kurus),
      field("installment", &CardPaymentResult::installment),
      field("timestamp", &CardPaymentResult::timestamp),
  };
};

template <>
struct Record<AndroidSaleRequestDto> {
  static constexpr std::string_view name = "AndroidSaleRequestDto";
  static constexpr auto fields = std::tuple{
      field("amount", &AndroidSaleRequestDto::amount),
      field("installment", &AndroidSaleRequestDto::installment),
      field("currency", &AndroidSaleRequestDto::currency),
  };
};

template <>
struct Record<AndroidCancelRequestDto> {
  static constexpr std::string_view name = "AndroidCancelRequestDto";
  static constexpr auto fields = std::tuple{field("reference_id", &AndroidCancelRequestDto::reference_id)};
};

// These keys are the terminal's wire names, so a member may be renamed freely but its text may
// not. The slips are called merchant_slip and customer_slip here, but slip_merchant_copy and
// slip_customer_copy in CardPaymentResult.
template <>
struct Record<AndroidSaleResponseDto> {
  static constexpr std::string_view name = "AndroidSaleResponseDto";
  static constexpr auto fields = std::tuple{
      field("status", &AndroidSaleResponseDto::status),
      field("provision_code", &AndroidSaleResponseDto::provision_code),
      field("rrn", &AndroidSaleResponseDto::rrn),
      field("card_masked_pan", &AndroidSaleResponseDto::card_masked_pan),
      field("card_brand", &AndroidSaleResponseDto::card_brand),
      field("merchant_slip", &AndroidSaleResponseDto::merchant_slip),
      field("customer_slip", &AndroidSaleResponseDto::customer_slip),
      field("error_message", &AndroidSaleResponseDto::error_message),
  };
};

template <>
struct Record<AndroidCancelResponseDto> {
  static constexpr std::string_view name = "AndroidCancelResponseDto";
  static constexpr auto fields = std::tuple{
      field("status", &AndroidCancelResponseDto::status),
      field("error_message", &AndroidCancelResponseDto::error_message),
  };
};

template <>
struct Record<CustomerCartItem> {
  static constexpr std::string_view name = "CustomerCartItem";
  static constexpr auto fields = std::tuple{
      field("line_id", &CustomerCartItem::line_id),
      field("sku", &CustomerCartItem::sku),
      field("product_name", &CustomerCartItem::product_name),
      field("quantity", &CustomerCartItem::quantity),
      field("unit_price_kurus", &CustomerCartItem::unit_price_kurus),
      field("line_total_kurus", &CustomerCartItem::line_total_kurus),
      field("tax_rate", &CustomerCartItem::tax_rate),
      field("variant_details", &CustomerCartItem::variant_details),
  };
};

template <>
struct Record<CustomerTotals> {
  static constexpr std::string_view name = "CustomerTotals";
  static constexpr auto fields = std::tuple{
      field("gross_total_kurus", &CustomerTotals::gross_total_kurus),
      field("discount_total_kurus", &CustomerTotals::discount_total_kurus),
      field("vat_total_kurus", &CustomerTotals::vat_total_kurus),
      field("net_total_kurus", &CustomerTotals::net_total_kurus),
  };
};

// The items, totals and last scanned item are records themselves, so their JSON shape comes from
// the tables above. Those specializations have to be declared before anything instantiates them,
// which is why the nested types come first.
template <>
struct Record<CustomerCartPayload> {
  static constexpr std::string_view name = "CustomerCartPayload";
  static constexpr auto fields = std::tuple{
      field("is_cart_empty", &CustomerCartPayload::is_cart_empty),
      field("items", &CustomerCartPayload::items),
      field("totals", &CustomerCartPayload::totals),
      field("last_scanned_item", &CustomerCartPayload::last_scanned_item),
      field("store_name", &CustomerCartPayload::store_name),
      field("cashier_name", &CustomerCartPayload::cashier_name),
      field("timestamp", &CustomerCartPayload::timestamp),
  };
};

template <>
struct Record<MonitorInfo> {
  static constexpr std::string_view name = "MonitorInfo";
  static constexpr auto fields = std::tuple{
      field("name", &MonitorInfo::name),
      field("is_primary", &MonitorInfo::is_primary),
      field("width", &MonitorInfo::width),
      field("height", &MonitorInfo::height),
      field("x", &MonitorInfo::x),
      field("y", &MonitorInfo::y),
  };
};

}  // namespace pelvaro::json
