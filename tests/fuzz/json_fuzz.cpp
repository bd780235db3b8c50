// libFuzzer target for the JSON layer: both parsers and several record
// readers on arbitrary bytes. Besides crashes and sanitizer reports it checks
// that
//   - both parsers accept exactly the same texts;
//   - a parsed tree written compactly parses again to an equal tree, and
//     writing that is idempotent;
//   - a record that reads from a text writes a text that reads back to an
//     equal record, in a call document and straight;
//   - every reason of straight reading ends with its position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "json/json.hpp"
#include "json/types/device_types.hpp"
#include "json/types/receipt_types.hpp"
#include "json/types/sale_types.hpp"

namespace json = pelvaro::json;

namespace {

[[noreturn]] void fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "json_fuzz: %s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

template <class T>
void check_round_trip(const T& x) {
  const std::string text = json::to_json(x);
  auto doc = json::parse_call_document(text);
  if (!doc) fail("written text does not parse", text);
  auto again = json::read<T>(*doc);
  if (!again) fail("written text does not read back", again.error());
  if (!(*again == x)) fail("read-back differs", text);
  auto straight = json::read_straight<T>(text);
  if (!straight || !(*straight == x)) fail("straight read-back differs", text);
  if (json::to_json(*straight) != text) fail("writing is not stable", text);
}

template <class T>
void read_from_call(const json::Value& doc) {
  if (auto x = json::read<T>(doc)) check_round_trip(*x);
  // As an argument inside the call's object too.
  if (auto x = json::read_argument<std::optional<T>>(doc, "fuzz", "payload"); x && *x) check_round_trip(**x);
}

template <class T>
void read_straight_text(std::string_view text) {
  auto x = json::read_straight<T>(text);
  if (x) {
    check_round_trip(*x);
  } else if (x.error().find(" at line ") == std::string::npos) {
    fail("straight reason without position", x.error());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  auto straight = json::parse_straight(text);
  auto call = json::parse_call_document(text);
  if (straight.has_value() != call.has_value()) fail("parsers disagree", text);
  if (!straight) {
    if (straight.error().find(" at line ") == std::string::npos) fail("parse reason without position", straight.error());
    return 0;
  }

  const std::string once = json::to_json(*straight);
  auto again = json::parse_straight(once);
  if (!again) fail("compact text does not parse", once);
  if (!(*again == *straight)) fail("tree differs after writing", once);
  if (json::to_json(*again) != once) fail("tree writing is not stable", once);

  read_from_call<pelvaro::SaleRecord>(*call);
  read_from_call<std::vector<pelvaro::CartLineInput>>(*call);
  read_from_call<pelvaro::NewCustomer>(*call);
  read_from_call<pelvaro::ReceiptPrintJob>(*call);
  read_from_call<pelvaro::PrinterTarget>(*call);
  read_from_call<pelvaro::PosDeviceMode>(*call);
  read_from_call<std::vector<pelvaro::LabelData>>(*call);
  read_from_call<pelvaro::LabelFormat>(*call);
  read_from_call<pelvaro::CustomerCartPayload>(*call);

  read_straight_text<pelvaro::AndroidSaleResponseDto>(text);
  read_straight_text<pelvaro::AndroidCancelResponseDto>(text);
  read_straight_text<pelvaro::ReceiptPrintJob>(text);
  read_straight_text<std::vector<pelvaro::ReceiptVatSummary>>(text);
  return 0;
}
