// How the till, receipt and device types read: the cases the front-end and
// the terminal actually send, and the reasons they get back.
#include <gtest/gtest.h>

#include "json/types/device_types.hpp"
#include "json/types/receipt_types.hpp"
#include "json/types/sale_types.hpp"
#include "test_types.hpp"

using namespace pelvaro;
using jt::call_reason;
using jt::straight_reason;

namespace {

// One row of a table test. `reason` is a plain function pointer, so an instance such as
// call_reason<SaleRecord> fits without a wrapper. `expected` is only a view, so it must point at
// text that outlives the row, as the string literals used here do.
struct Case {
  std::string (*reason)(std::string_view);
  std::string input;
  std::string_view expected;  // "" = reads
};

// Feeds each input to its own reader and compares the whole reason text, so a change of wording
// fails too. EXPECT lets the remaining rows run after a mismatch, and the input is printed because
// the failure location is this one loop for every table.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(c.reason(c.input), c.expected) << "input: " << c.input;
}

// Replaces the first "{key}" in `tpl` by `v` (to vary one part of a valid document).
std::string with(std::string tpl, std::string_view key, std::string_view v) {
  // The braces are part of the search text. For key "q" the marker is {q}, which cannot match the
  // opening brace of a JSON object, since that is followed by a quote or by the closing brace.
  const std::string k = "{" + std::string(key) + "}";
  // The marker must be present: find gives npos otherwise, and replace then throws
  // std::out_of_range. The value goes in as raw text, so "0" turns "quantity":{q} into the number
  // 0, and an empty value just removes the marker.
  tpl.replace(tpl.find(k), k.size(), v);
  return tpl;
}

// A sale line in object form with all nine members. The payload comparison in the SaleRecord test
// splices this text in unchanged, so its key order and lack of spaces must match what the writer
// produces.
const std::string kItem =
    R"({"id":"i","variant_id":"v","barcode":"b","item_name":"n","quantity":1,"unit_price":100,"vat_rate":1000,)"
    R"("vat_amount":9,"line_total":100})";

// Builds a sale in object form with `extra_members` between payment_method and items. The text
// must be empty or end with a comma. A key repeated there comes after total_gross and the other
// early keys, so it overrides them, but it comes before items and created_at and cannot override
// those.
std::string sale_with(std::string_view extra_members) {
  return R"({"id":"s","receipt_no":"R1","total_gross":100,"total_vat":9,"total_discount":0,"payment_method":"CASH",)" +
         std::string(extra_members) + R"("items":[)" + kItem + R"(],"created_at":1})";
}

// Used by both the object and the array form of a job. The ReceiptPrintJob test checks that host h
// and port 9100 come out of it.
const std::string kTarget = R"({"type":"network","config":{"host":"h","port":9100}})";
// Eleven members are required besides the two flags: the target and the ten here. cut_paper and
// open_drawer are left out so that each case can supply, omit or spoil them.
const std::string kJobHead =
    R"("store_name":"S","title":"T","receipt_no":"R","cashier":"C","items":[],"gross_total_kurus":0,)"
    R"("discount_total_kurus":0,"vat_total_kurus":0,"net_total_kurus":0,"vat_breakdown":[])";

// `members` must start with a comma, as it follows the last member of the head. Since it comes
// last, a key repeated in it wins: adding "items":[5] replaces the empty list of the head, which
// lets one case spoil one field of an otherwise complete job.
std::string job_with(std::string_view members) {
  return "{\"target\":" + kTarget + "," + kJobHead + std::string(members) + "}";
}

// The 13 required elements of a job in array form, then `tail` (starting with ",").
std::string job_array(std::string_view tail) {
  // The order of the elements is the declaration order of the fields. The last two are the flags
  // cut_paper = true and open_drawer = false, so whatever `tail` adds lands in the optional notes
  // behind them.
  return "[" + kTarget + R"(,"S","T","R","C",[],0,0,0,0,[],true,false)" + std::string(tail) + "]";
}

}  // namespace

// Covers the two accepted shapes of a sale, object and array, then follows one sale through the
// payload text and an outbox event. The object form matches by key and the array form by position,
// so both are needed to pin the field order.
TEST(JsonSaleTypes, SaleRecord) {
  // account_id may be absent or null, and a key the type does not know is skipped. In the fourth
  // row the {x} marker is replaced by nothing, which leaves a document whose only missing required
  // key is receipt_no.
  run({
      {call_reason<SaleRecord>, sale_with(""), ""},
      {call_reason<SaleRecord>, sale_with(R"("account_id":null,)"), ""},
      {call_reason<SaleRecord>, sale_with(R"("front_end_only":{"x":1},)"), ""},
      {call_reason<SaleRecord>, with(R"({"id":"s","total_gross":100,"total_vat":9,"total_discount":0,)"
                                     R"("payment_method":"CASH","items":[],"created_at":1{x}})",
                                     "x", ""),
       "missing field `receipt_no`"},
      // The later of two values of a key is the one read; 5.0 is refused.
      {call_reason<SaleRecord>, sale_with(R"("total_gross":5.0,)"), "invalid type: floating point `5.0`, expected i64"},
  });
  // An empty list of lines reads (the sale transaction refuses it).
  auto empty = json::read<SaleRecord>(*json::parse_call_document(
      R"({"id":"s","receipt_no":"R","total_gross":0,"total_vat":0,"total_discount":0,"payment_method":"CASH","items":[],"created_at":1})"));
  // ASSERT rather than EXPECT, because the next line dereferences the result and must not run when
  // the read failed.
  ASSERT_TRUE(empty) << empty.error();
  EXPECT_TRUE(empty->items.empty());

  // Nine elements in field order; the null in seventh place is account_id. The sale line inside is
  // still an object, so the two forms can be mixed from one level to the next.
  const std::string arr9 = R"(["s","R1",100,9,0,"CASH",null,[)" + kItem + "],1]";
  // The same sale without created_at. Positions cannot be skipped, so the expected count is the
  // full nine, although account_id is optional in the object form.
  const std::string arr8 = R"(["s","R1",100,9,0,"CASH",null,[)" + kItem + "]]";
  // Elements are judged from left to right and the first fault is reported. The line [1] therefore
  // fails on its first element, not on its length, while a line of eight good elements fails with
  // length 8. A wrong kind such as null or 5.0 is an invalid type; 9223372036854775808 is an
  // integer one above the i64 maximum and so an invalid value.
  run({
      {call_reason<SaleRecord>, arr9, ""},
      {call_reason<SaleRecord>, arr8, "invalid length 8, expected struct SaleRecord with 9 elements"},
      {call_reason<SaleRecord>, R"(["s","R1",5.0,9,0,"CASH",null,[],1])",
       "invalid type: floating point `5.0`, expected i64"},
      {call_reason<SaleRecord>, R"(["s","R1",100,9,0,"CASH",null,[[1]],1])", "invalid type: integer `1`, expected a string"},
      {call_reason<SaleRecord>, R"(["s","R1",100,9,0,"CASH",null,[["i","v","b","n",1,1,1,1]],1])",
       "invalid length 8, expected struct SaleItemRecord with 9 elements"},
      {call_reason<SaleRecord>, R"(["s","R1",100,9,0,"CASH",null,[5],1])", "invalid type: integer `5`, expected struct SaleItemRecord"},
      {call_reason<SaleRecord>, R"(["s","R1",null,9,0,"CASH",null,[],1])", "invalid type: null, expected i64"},
      {call_reason<SaleRecord>, R"(["s","R1",9223372036854775808,9,0,"CASH",null,[],1])",
       "invalid value: integer `9223372036854775808`, expected i64"},
  });

  // Object and array forms give the same payload text; extra keys vanish;
  // account_id is null, between payment_method and items.
  const auto from_object = json::read<SaleRecord>(*json::parse_call_document(sale_with(R"("zzz":1,)"))).value();
  // Holds the same values as from_object, which also had an unknown key zzz. Any difference
  // between the two payload texts would come from the form they were read from.
  const auto from_array = json::read<SaleRecord>(*json::parse_call_document(arr9)).value();
  const std::string payload = sale_payload_text(from_object);
  EXPECT_EQ(payload, sale_payload_text(from_array));
  // Compares the exact bytes. The input of from_object had no account_id at all, yet the payload
  // names it with null, so a consumer finds the same nine keys in each sale.
  EXPECT_EQ(payload,
            R"({"id":"s","receipt_no":"R1","total_gross":100,"total_vat":9,"total_discount":0,"payment_method":"CASH",)"
            R"("account_id":null,"items":[)" + kItem + R"(],"created_at":1})");

  // Inside an outbox event the payload is a string; parsed again it is the
  // sale object with its keys in table order.
  OutboxEvent ev{"ev", "SALE:R1", "SALE", "s", payload, "PENDING", 0, std::nullopt, 1, std::nullopt};
  // Writing the event escapes the quotes of the payload, and this first parse undoes that. The
  // result holds the payload as a string value, not as a nested object.
  auto event = json::parse_straight(json::to_json(ev)).value();
  const auto& text = event.find("payload")->as_string();
  // The quotes are bare here. Had the payload been escaped twice, the text would start with a
  // backslash before the first quote.
  EXPECT_TRUE(text.starts_with(R"({"id")"));
  // The second parse turns the string into the sale object. The keys are then collected in the
  // order in which the object yields its members, so a reordering on the way through the event
  // would show up in the comparison.
  auto again = json::parse_straight(text).value();
  std::vector<std::string> keys;
  for (const auto& m : again.as_object()) keys.push_back(m.key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "receipt_no", "total_gross", "total_vat", "total_discount",
                                            "payment_method", "account_id", "items", "created_at"}));
}

// Checks two input types: cart lines, where all eight values are required, and new customers,
// where two of the four may be none. It also shows how a plain reason becomes the Turkish message
// for the user.
TEST(JsonSaleTypes, CartLinesAndCustomers) {
  // The key quantity is given twice on purpose, first 1 and then 2. A call document accepts this
  // and the reader must see 2.
  const std::string line = R"({"line_id":"l","variant_id":"v","sku":"k","product_name":"p","unit_price":1,)"
                           R"("quantity":1,"quantity":2,"tax_rate":1000,"line_discount":0})";
  auto read = json::read<std::vector<CartLineInput>>(*json::parse_call_document("[" + line + "]"));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->front().quantity, 2);  // the last value of a repeated key
  // Too few elements reports the count against the full size (7 of 8), while too many reports only
  // that fewer were expected. With several keys missing, the first in field order is named, but a
  // faulty value present in the text goes first: quantity 1.5 is reported although variant_id is
  // absent. The optional customer fields may be left out of an object, yet in an array they need a
  // null to hold their place.
  run({
      {call_reason<CartLineInput>, R"(["l","v","k","p",1,2,1000,0])", ""},
      {call_reason<CartLineInput>, R"(["l","v","k","p",1,2,1000])",
       "invalid length 7, expected struct CartLineInput with 8 elements"},
      {call_reason<CartLineInput>, R"(["l","v","k","p",1,2,1000,0,0])", "invalid length 9, expected fewer elements in array"},
      {call_reason<CartLineInput>, R"({"line_id":"l"})", "missing field `variant_id`"},
      {call_reason<CartLineInput>, R"({"line_id":"l","quantity":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {call_reason<NewCustomer>, R"({"name":"Ayşe","credit_limit":0})", ""},
      {call_reason<NewCustomer>, R"({"name":"Ayşe","phone":null})", "missing field `credit_limit`"},
      {call_reason<NewCustomer>, R"({"phone":5})", "invalid type: integer `5`, expected a string"},
      {call_reason<NewCustomer>, "[]", "invalid length 0, expected struct NewCustomer with 4 elements"},
      {call_reason<NewCustomer>, R"(["A",null,null])", "invalid length 3, expected struct NewCustomer with 4 elements"},
      {call_reason<NewCustomer>, R"(["A",null,null,5])", ""},
      {call_reason<NewCustomer>, R"("Ayşe")", R"(invalid type: string "Ayşe", expected struct NewCustomer)"},
  });
  auto c = json::read<NewCustomer>(*json::parse_call_document(R"({"name":"Ayşe","credit_limit":0})")).value();
  // The two fields that were not sent compare equal to nullopt, and the credit limit 0 is kept as
  // a real value.
  EXPECT_EQ(c, (NewCustomer{"Ayşe", std::nullopt, std::nullopt, 0}));
  // The argument error as the front-end sees it.
  auto args = json::parse_call_document(R"({"customer":{"name":"A"}})").value();
  // The reader finds the same fault as a missing `credit_limit`; read_argument words it for the
  // user and names the argument it sits in. The command name does not appear in this message,
  // unlike the one for an argument that is absent altogether.
  EXPECT_EQ(json::read_argument<NewCustomer>(args, "create_customer", "customer").error(),
            "Geçersiz argüman: `customer` alanında `credit_limit` eksik");
}

// Covers a large nested type: which fields are required, which fault wins when there are several,
// the limits of the array form, and how absent, null and empty notes differ.
TEST(JsonReceiptTypes, ReceiptPrintJob) {
  // In the third row both title and cut_paper are missing, and title is named because it is
  // declared earlier. The i64 minimum and negative totals read, as the reader checks only type and
  // range. Faults inside items or vat_breakdown are reported without a path, so a bad line gives
  // just "missing field `vat_rate`". Flags take only true or false, not 1 or "true".
  run({
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false)"), ""},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true)"), "missing field `open_drawer`"},
      {call_reason<ReceiptPrintJob>,
       R"({"target":)" + kTarget + R"(,"store_name":"S","receipt_no":"R","cashier":"C","items":[],"gross_total_kurus":0,)"
       R"("discount_total_kurus":0,"vat_total_kurus":0,"net_total_kurus":0,"vat_breakdown":[],"open_drawer":true})",
       "missing field `title`"},
      // A wrong type is found while keys are read, missing keys afterwards.
      {call_reason<ReceiptPrintJob>,
       R"({"target":)" + kTarget + R"(,"store_name":5,"title":"T","open_drawer":true})",
       "invalid type: integer `5`, expected a string"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":"true","open_drawer":false)"),
       R"(invalid type: string "true", expected a boolean)"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":1,"open_drawer":false)"),
       "invalid type: integer `1`, expected a boolean"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"header_note":5)"),
       "invalid type: integer `5`, expected a string"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"gross_total_kurus":250.0)"),
       "invalid type: floating point `250.0`, expected i64"},
      {call_reason<ReceiptPrintJob>,
       job_with(R"(,"cut_paper":true,"open_drawer":false,"net_total_kurus":9223372036854775808)"),
       "invalid value: integer `9223372036854775808`, expected i64"},
      {call_reason<ReceiptPrintJob>,
       job_with(R"(,"cut_paper":true,"open_drawer":false,"net_total_kurus":-9223372036854775808,"vat_total_kurus":-5)"), ""},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"items":{})"),
       "invalid type: map, expected a sequence"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"items":[5])"),
       "invalid type: integer `5`, expected struct ReceiptItemLine"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"items":[["n",1,1,1]])"),
       "invalid length 4, expected struct ReceiptItemLine with 5 elements"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"items":[["n",1,1,1,1,1]])"),
       "invalid length 6, expected fewer elements in array"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"items":[{"name":"n","quantity":1,"unit_price_kurus":1,"total_kurus":1}])"),
       "missing field `vat_rate`"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"vat_breakdown":[["%10",1]])"),
       "invalid length 2, expected struct ReceiptVatSummary with 3 elements"},
      {call_reason<ReceiptPrintJob>, job_with(R"(,"cut_paper":true,"open_drawer":false,"vat_breakdown":["%10"])"),
       R"(invalid type: string "%10", expected struct ReceiptVatSummary)"},
      {call_reason<ReceiptPrintJob>, "1", "invalid type: integer `1`, expected struct ReceiptPrintJob"},
      // Array form: 13 to 18 elements.
      {call_reason<ReceiptPrintJob>, job_array(""), ""},
      {call_reason<ReceiptPrintJob>, job_array(R"(,"h")"), ""},
      {call_reason<ReceiptPrintJob>, job_array(R"(,null,"f",null,"p","t")"), ""},
      {call_reason<ReceiptPrintJob>, job_array(R"(,null,"f",null,"p","t",1)"),
       "invalid length 19, expected fewer elements in array"},
      {call_reason<ReceiptPrintJob>, "[" + kTarget + R"(,"S","T","R","C",[],0,0,0,0,[],true])",
       "invalid length 12, expected struct ReceiptPrintJob with 18 elements"},
      {call_reason<ReceiptPrintJob>, "[]", "invalid length 0, expected struct ReceiptPrintJob with 18 elements"},
  });
  // The baseline for the comparisons below: no note key is present at all.
  auto absent = json::read<ReceiptPrintJob>(*json::parse_call_document(job_with(R"(,"cut_paper":true,"open_drawer":false)"))).value();
  auto null_note = json::read<ReceiptPrintJob>(*json::parse_call_document(
      job_with(R"(,"cut_paper":true,"open_drawer":false,"header_note":null)"))).value();
  auto empty_note = json::read<ReceiptPrintJob>(*json::parse_call_document(
      job_with(R"(,"cut_paper":true,"open_drawer":false,"header_note":"")"))).value();
  EXPECT_EQ(absent.header_note, std::nullopt);
  // The whole jobs are compared, so a null note must leave no trace that would tell it from a
  // missing one.
  EXPECT_EQ(null_note, absent);
  // An empty string is a note that was sent, not a missing one. If the reader folded it to
  // nullopt, this comparison would be false.
  EXPECT_EQ(empty_note.header_note, "");
  // Thirteen elements stop before the first optional field. Those fields may be cut off here
  // because they are the last ones; SaleRecord cannot do this with account_id, which sits in the
  // middle.
  auto short_form = json::read<ReceiptPrintJob>(*json::parse_call_document(job_array(""))).value();
  EXPECT_EQ(short_form, absent);
  // The two flags are neighbours of the same type in the array, so a swap would not raise a type
  // error. Here the first must be true.
  EXPECT_TRUE(short_form.cut_paper);
  // std::get throws std::bad_variant_access if the target was read as another alternative, so this
  // checks the chosen variant as well as its values.
  EXPECT_EQ(std::get<PrinterTarget::Network>(short_form.target.value), (PrinterTarget::Network{"h", 9100}));
}

// A target is a tagged choice: `type` selects the variant and `config` carries its fields. Both an
// object with these keys and a two-element array are accepted.
TEST(JsonReceiptTypes, PrinterTarget) {
  // The tag may come after the config and unknown keys are skipped. Tags are case-sensitive. The
  // config itself must be an object, so ["h",1] is refused although other structs read from
  // arrays. In the array form the tag is also judged before the length: ["lpt"] is an unknown
  // variant, while ["usb"] has length 1. Port 0 and 65535 read; -1 and 65536 are out of range for
  // u16.
  run({
      {call_reason<PrinterTarget>, R"({"type":"usb","config":{"printer_name":"POS-80"}})", ""},
      {call_reason<PrinterTarget>, R"({"config":{"printer_name":"POS-80"},"type":"usb","label":"x"})", ""},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{"host":"h","port":65535,"extra":1}})", ""},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{"host":"h","port":0}})", ""},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{"host":"h","port":65536}})",
       "invalid value: integer `65536`, expected u16"},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{"host":"h","port":-1}})",
       "invalid value: integer `-1`, expected u16"},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{"host":"h","port":"9100"}})",
       R"(invalid type: string "9100", expected u16)"},
      {call_reason<PrinterTarget>, R"({"config":{"printer_name":"P"}})", "missing field `type`"},
      {call_reason<PrinterTarget>, R"({"type":"usb"})", "missing field `config`"},
      {call_reason<PrinterTarget>, R"({"type":"USB","config":{"printer_name":"P"}})",
       "unknown variant `USB`, expected `usb` or `network`"},
      {call_reason<PrinterTarget>, R"({"type":"Network","config":{}})", "unknown variant `Network`, expected `usb` or `network`"},
      // The tag is judged before the content.
      {call_reason<PrinterTarget>, R"({"type":"serial","config":5})", "unknown variant `serial`, expected `usb` or `network`"},
      {call_reason<PrinterTarget>, R"({"type":"usb","config":[]})", "invalid type: sequence, expected struct variant PrinterTarget::Usb"},
      {call_reason<PrinterTarget>, R"({"type":"network","config":["h",1]})",
       "invalid type: sequence, expected struct variant PrinterTarget::Network"},
      {call_reason<PrinterTarget>, R"({"type":"usb","config":{"host":"h"}})", "missing field `printer_name`"},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{}})", "missing field `host`"},
      {call_reason<PrinterTarget>, R"({"type":"network","config":{"host":"h"}})", "missing field `port`"},
      {call_reason<PrinterTarget>, R"(["network",{"host":"h","port":9100}])", ""},
      {call_reason<PrinterTarget>, R"(["usb"])", "invalid length 1, expected adjacently tagged enum PrinterTarget"},
      {call_reason<PrinterTarget>, R"([])", "invalid length 0, expected adjacently tagged enum PrinterTarget"},
      {call_reason<PrinterTarget>, R"(["lpt"])", "unknown variant `lpt`, expected `usb` or `network`"},
      {call_reason<PrinterTarget>, R"([1,{}])", "invalid type: integer `1`, expected variant identifier"},
      {call_reason<PrinterTarget>, R"(["usb",{"printer_name":"P"},{}])", "invalid length 3, expected fewer elements in array"},
      {call_reason<PrinterTarget>, R"("usb")", R"(invalid type: string "usb", expected adjacently tagged enum PrinterTarget)"},
      {call_reason<PrinterTarget>, "null", "invalid type: null, expected adjacently tagged enum PrinterTarget"},
      {call_reason<PrinterTarget>, "9100", "invalid type: integer `9100`, expected adjacently tagged enum PrinterTarget"},
  });
  auto both = json::read<PrinterTarget>(*json::parse_call_document(R"(["network",{"host":"h","port":9100}])")).value();
  // The object form gives port before host, so equality here also shows that fields are matched by
  // key and not by place.
  EXPECT_EQ(both, json::read<PrinterTarget>(*json::parse_call_document(R"({"type":"network","config":{"port":9100,"host":"h"}})")).value());
}

// Covers label data, whose quantity is a u32, and the label format, which is a bare string instead
// of an object.
TEST(JsonDeviceTypes, LabelsAndFormat) {
  // The marker {q} stands without quotes, so the inserted text becomes a JSON number and not a
  // string.
  const std::string label = R"({"product_name":"p","model_code":"m","color":"c","size":"s","price_tl":"1","barcode":"b","quantity":{q}})";
  // The range of quantity is tested on both sides of each end: 0 and 4294967295 read, -1 and
  // 4294967296 do not. Zero labels is accepted by the reader, and so is an empty list.
  run({
      {call_reason<LabelFormat>, R"("tspl")", ""},
      {call_reason<LabelFormat>, R"("TSPL")", "unknown variant `TSPL`, expected `tspl` or `zpl`"},
      {call_reason<LabelData>, with(label, "q", "0"), ""},
      {call_reason<LabelData>, with(label, "q", "4294967295"), ""},
      {call_reason<LabelData>, with(label, "q", "-1"), "invalid value: integer `-1`, expected u32"},
      {call_reason<LabelData>, with(label, "q", "4294967296"), "invalid value: integer `4294967296`, expected u32"},
      {call_reason<LabelData>, R"({"product_name":"p","model_code":"m","color":"c","size":"s","price_tl":"1","quantity":1})",
       "missing field `barcode`"},
      {call_reason<LabelData>, R"(["p","m","c","s","1","b",1])", ""},
      {call_reason<std::vector<LabelData>>, "[]", ""},
  });
  // The whole error as the front-end receives it.
  auto args = json::parse_call_document(R"({"labels":[["p","m","c","s","1","b"]],"target":null})").value();
  // The label has six of its seven elements. The message gives the count that arrived and says it
  // does not fit, without the expected number.
  EXPECT_EQ(json::read_argument<std::vector<LabelData>>(args, "print_variant_labels", "labels").error(),
            "Geçersiz argüman: `labels` alanında liste 6 öğeli geldi, öğe sayısı uymuyor");
  // The document has no `format` key at all, so this is the message for an absent argument, and it
  // names the command that needs it.
  EXPECT_EQ(json::read_argument<LabelFormat>(args, "print_variant_labels", "format").error(),
            "Geçersiz argüman: `format` eksik (print_variant_labels komutu bu değeri bekliyor)");
}

// The same tagged form as PrinterTarget, with `mode` as the tag and three variants. The optional
// alias shows that null is accepted only where the caller allows no mode.
TEST(JsonDeviceTypes, PosDeviceMode) {
  using Mode = std::optional<PosDeviceMode>;
  // With three variants the text changes to "expected one of". A bare "mock" is not enough, and
  // the config key is required even for the mock mode, which needs nothing in it. The gmp3_tcp
  // port follows the u16 limits: 0 and 65535 read, 70000 does not.
  run({
      {call_reason<PosDeviceMode>, R"("mock")", R"(invalid type: string "mock", expected adjacently tagged enum PosDeviceMode)"},
      {call_reason<PosDeviceMode>, R"({"mode":"pax","config":{}})",
       "unknown variant `pax`, expected one of `mock`, `android_rest`, `gmp3_tcp`"},
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":[]})",
       "invalid type: sequence, expected struct variant PosDeviceMode::Gmp3Tcp"},
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":{"host":"h","port":70000}})",
       "invalid value: integer `70000`, expected u16"},
      // A faulty value before a missing key: the port, not the host.
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":{"port":"1"}})", R"(invalid type: string "1", expected u16)"},
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":{}})", "missing field `host`"},
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":{"host":"h"}})", "missing field `port`"},
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":{"host":"h","port":0}})", ""},
      {call_reason<PosDeviceMode>, R"({"mode":"gmp3_tcp","config":{"host":"h","port":65535}})", ""},
      {call_reason<PosDeviceMode>, R"({"mode":"mock","config":{"latency_ms":1.5}})",
       "invalid type: floating point `1.5`, expected u64"},
      {call_reason<PosDeviceMode>, R"({"mode":"mock","config":{"latency_ms":-1}})", "invalid value: integer `-1`, expected u64"},
      {call_reason<PosDeviceMode>, R"({"mode":"mock"})", "missing field `config`"},
      {call_reason<PosDeviceMode>, R"({"config":{}})", "missing field `mode`"},
      {call_reason<PosDeviceMode>, R"({"mode":"android_rest","config":{}})", "missing field `base_url`"},
      {call_reason<PosDeviceMode>, R"(["android_rest",{"base_url":"http://t"}])", ""},
      {call_reason<PosDeviceMode>, R"(["android_rest",{"base_url":"http://t"},1])",
       "invalid length 3, expected fewer elements in array"},
      {call_reason<PosDeviceMode>, R"(["mock"])", "invalid length 1, expected adjacently tagged enum PosDeviceMode"},
      {call_reason<Mode>, "null", ""},
  });
  // The value the four texts below must all give: mock mode with its latency unset.
  const PosDeviceMode no_latency{PosDeviceMode::Mock{}};
  // Four spellings of one value: an empty config, a null latency, an unknown extra key, and the
  // tag written as an object with the variant name as its key and null as its value.
  for (std::string_view text : {R"({"mode":"mock","config":{}})", R"({"mode":"mock","config":{"latency_ms":null}})",
                                R"({"mode":"mock","config":{},"terminal":"Kasa 2"})", R"({"mode":{"mock":null},"config":{}})"}) {
    auto m = json::read<PosDeviceMode>(*json::parse_call_document(text));
    ASSERT_TRUE(m) << text << ": " << m.error();
    EXPECT_EQ(*m, no_latency) << text;
  }
  auto args = json::parse_call_document(R"({"amountKurus":1500,"installment":256,"mode":null})").value();
  // The argument is present but null, which an optional type reads as none instead of an error.
  EXPECT_EQ(json::read_argument<Mode>(args, "process_card_payment", "mode").value(), std::nullopt);
  // The limits in the message fit the requested type: for std::uint8_t they are 0 and 255, so 256
  // is the first value to be refused.
  EXPECT_EQ(json::read_argument<std::uint8_t>(args, "process_card_payment", "installment").error(),
            "Geçersiz argüman: `installment` alanında 0 ile 255 arasında bir tam sayı bekleniyordu, 256 geldi");
}

// Covers the cart snapshot, which nests items and totals. It is read from arrays and written back
// as objects.
TEST(JsonDeviceTypes, CustomerCartSnapshot) {
  // Eight elements in field order. The last one, variant_details, is optional but still needs its
  // null.
  const std::string item = R"(["l","k","p",1,100,100,1000,null])";
  const std::string totals = R"({"gross_total_kurus":100,"discount_total_kurus":0,"vat_total_kurus":9,"net_total_kurus":100})";
  // Seven elements in field order; the null after the totals is last_scanned_item. The totals stay
  // in object form so that the same text can be reused in the expected output below.
  const std::string as_array = "[false,[" + item + "]," + totals + ",null,\"Mağaza\",\"Ali\",1717200000]";
  // Nested faults come before the length of the outer array. [false,[],{}] has only three of seven
  // elements, but the empty totals object is reported first; with good totals the same three
  // elements give the length error. The timestamp is unsigned, so -1 is out of range.
  run({
      {call_reason<CustomerCartPayload>, as_array, ""},
      {call_reason<CustomerCartPayload>,
       R"({"is_cart_empty":true,"items":[],"totals":)" + totals + R"(,"store_name":"S","timestamp":1})",
       "missing field `cashier_name`"},
      {call_reason<CustomerCartPayload>,
       R"({"is_cart_empty":true,"items":[],"totals":[1,2,3],"store_name":"S","cashier_name":"C","timestamp":1})",
       "invalid length 3, expected struct CustomerTotals with 4 elements"},
      {call_reason<CustomerCartPayload>,
       R"({"is_cart_empty":true,"items":[],"totals":)" + totals + R"(,"store_name":"S","cashier_name":"C","timestamp":-1})",
       "invalid value: integer `-1`, expected u64"},
      {call_reason<CustomerCartPayload>, "[false,[],{}]", "missing field `gross_total_kurus`"},
      {call_reason<CustomerCartPayload>, "[false,[]," + totals + "]",
       "invalid length 3, expected struct CustomerCartPayload with 7 elements"},
      {call_reason<CustomerCartPayload>, "[false,[[\"l\"]]]", "invalid length 1, expected struct CustomerCartItem with 8 elements"},
  });
  // Read from the array form, written in the object form with
  // last_scanned_item null.
  auto snap = json::read<CustomerCartPayload>(*json::parse_call_document(as_array)).value();
  // The item went in as a bare array and must come out with all its keys. Non-ASCII letters are
  // written as they are, not as escapes.
  EXPECT_EQ(json::to_json(snap),
            R"({"is_cart_empty":false,"items":[{"line_id":"l","sku":"k","product_name":"p","quantity":1,)"
            R"("unit_price_kurus":100,"line_total_kurus":100,"tax_rate":1000,"variant_details":null}],"totals":)" +
                totals + R"(,"last_scanned_item":null,"store_name":"Mağaza","cashier_name":"Ali","timestamp":1717200000})");
}

// Terminal replies are read straight from their text. Reasons then end with a line and column, and
// the rules are stricter than for call documents.
TEST(JsonDeviceTypes, AndroidTerminalReplies) {
  auto only_status = json::read_straight<AndroidSaleResponseDto>(R"({"status":"APPROVED"})");
  ASSERT_TRUE(only_status) << only_status.error();
  // Only the status is given on the right-hand side, so the other seven fields must equal their
  // defaults.
  EXPECT_EQ(*only_status, (AndroidSaleResponseDto{"APPROVED"}));
  run({
      {straight_reason<AndroidSaleResponseDto>, "{\n  \"status\": \"APPROVED\",\n  \"status\": \"DECLINED\"\n}",
       "duplicate field `status` at line 3 column 10"},
      {straight_reason<AndroidSaleResponseDto>, R"({"rrn":"1"})", "missing field `status` at line 1 column 11"},
      {straight_reason<AndroidSaleResponseDto>, R"({"status":"OK","rrn":5})",
       "invalid type: integer `5`, expected a string at line 1 column 22"},
      {straight_reason<AndroidSaleResponseDto>, R"({"status":"OK","extra":{"a":[1,2]},"merchant_slip":null})", ""},
      {straight_reason<AndroidSaleResponseDto>, R"("OK")",
       R"(invalid type: string "OK", expected struct AndroidSaleResponseDto at line 1 column 4)"},
      {straight_reason<AndroidSaleResponseDto>, R"(["OK",null,null,null,null,null,null])",
       "invalid length 7, expected struct AndroidSaleResponseDto with 8 elements at line 1 column 36"},
      {straight_reason<AndroidCancelResponseDto>, R"({"status":"CANCELLED","error_message":null})", ""},
      {straight_reason<AndroidCancelResponseDto>, R"(["CANCELLED"])",
       "invalid length 1, expected struct AndroidCancelResponseDto with 2 elements at line 1 column 13"},
      {straight_reason<AndroidCancelResponseDto>, "\xEF\xBB\xBF{\"status\":\"OK\"}", "unexpected byte order mark at line 1 column 1"},
      {straight_reason<AndroidCancelResponseDto>, "<html>502 Bad Gateway</html>",
       "syntax error while parsing value - invalid literal; last read: '<' at line 1 column 1"},
  });
}
