// Reading values into types: the reason texts, record forms, enums.
#include <gtest/gtest.h>

#include "test_types.hpp"

using namespace pelvaro;
using jt::call_reason;
using jt::straight_reason;

namespace {

// Pins what happens when parsed values are read into types: the exact reason for each fault, which
// fault wins when there are several, and the values that result. A row pairs a helper instantiated
// for one type with an input and the reason expected, and a shared loop compares them. The call
// helper reads a document whose keys are already sorted and merged and gives reasons without a
// position, while the straight helper reads in text order, sees repeated keys and ends its reasons
// with line and column. Tests that care about the value call the reader directly.
struct Case {
  std::string (*reason)(std::string_view);
  std::string_view input;
  std::string_view expected;  // "" = reads
};

// EXPECT lets the remaining rows run after a mismatch. The input is added to the message because
// every row fails at the same source line.
void run(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.reason(c.input), c.expected) << "input: " << c.input;
  }
}

}  // namespace

// Two wordings must stay apart. A value of the wrong kind is an invalid type, while an integer of
// the right kind but outside the range is an invalid value. So 9223372036854775808 for i64 is an
// invalid value, but -9223372036854775809 is an invalid type, because the parser has already
// turned it into floating point.
TEST(JsonRead, PlainKindsAndTheirReasons) {
  using opt_text = std::optional<std::string>;
  // Floating point is refused for integers even when whole, and is shown as a plain decimal, so
  // 1e3 appears as 1000.0. A double does accept integers. A list stops at its first faulty
  // element, so the 2.5 after "x" is not mentioned, and an optional reports the expectation of the
  // type it wraps.
  run({
      {call_reason<std::string>, R"("abc")", ""},
      {call_reason<std::string>, "5", "invalid type: integer `5`, expected a string"},
      {call_reason<std::string>, "-5", "invalid type: integer `-5`, expected a string"},
      {call_reason<std::string>, "null", "invalid type: null, expected a string"},
      {call_reason<std::string>, "true", "invalid type: boolean `true`, expected a string"},
      {call_reason<std::string>, "[1]", "invalid type: sequence, expected a string"},
      {call_reason<std::string>, "{}", "invalid type: map, expected a string"},
      {call_reason<bool>, "1", "invalid type: integer `1`, expected a boolean"},
      {call_reason<bool>, R"("true")", R"(invalid type: string "true", expected a boolean)"},
      {call_reason<std::int64_t>, "5.0", "invalid type: floating point `5.0`, expected i64"},
      {call_reason<std::int64_t>, "1e3", "invalid type: floating point `1000.0`, expected i64"},
      {call_reason<std::int64_t>, R"("5")", R"(invalid type: string "5", expected i64)"},
      {call_reason<std::int64_t>, R"("a\"b\\c\n")", R"(invalid type: string "a\"b\\c\n", expected i64)"},
      {call_reason<std::int64_t>, "9223372036854775807", ""},
      {call_reason<std::int64_t>, "-9223372036854775808", ""},
      {call_reason<std::int64_t>, "9223372036854775808",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {call_reason<std::int64_t>, "-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e18`, expected i64"},
      {call_reason<std::int32_t>, "2147483648", "invalid value: integer `2147483648`, expected i32"},
      {call_reason<std::int32_t>, "-2147483649", "invalid value: integer `-2147483649`, expected i32"},
      {call_reason<std::int32_t>, "-2147483648", ""},
      {call_reason<std::uint64_t>, "18446744073709551615", ""},
      {call_reason<std::uint64_t>, "18446744073709551616",
       "invalid type: floating point `1.8446744073709552e19`, expected u64"},
      {call_reason<std::uint64_t>, "1.5", "invalid type: floating point `1.5`, expected u64"},
      {call_reason<std::uint32_t>, "-1", "invalid value: integer `-1`, expected u32"},
      {call_reason<std::uint32_t>, "4294967295", ""},
      {call_reason<std::uint32_t>, "4294967296", "invalid value: integer `4294967296`, expected u32"},
      {call_reason<std::uint16_t>, "70000", "invalid value: integer `70000`, expected u16"},
      {call_reason<std::uint16_t>, "65535", ""},
      {call_reason<std::uint8_t>, "256", "invalid value: integer `256`, expected u8"},
      {call_reason<std::uint8_t>, "255", ""},
      {call_reason<double>, "5", ""},
      {call_reason<double>, "-5", ""},
      {call_reason<double>, R"("1")", R"(invalid type: string "1", expected f64)"},
      {call_reason<double>, "null", "invalid type: null, expected f64"},
      {call_reason<std::vector<std::int64_t>>, "[]", ""},
      {call_reason<std::vector<std::int64_t>>, "{}", "invalid type: map, expected a sequence"},
      {call_reason<std::vector<std::int64_t>>, "null", "invalid type: null, expected a sequence"},
      {call_reason<std::vector<std::int64_t>>, R"([1,"x",2.5])", R"(invalid type: string "x", expected i64)"},
      {call_reason<opt_text>, "null", ""},
      {call_reason<opt_text>, "5", "invalid type: integer `5`, expected a string"},
  });
}

// Checks the values themselves, since the reason tables only show that reading succeeded.
TEST(JsonRead, NumbersKeepTheirValues) {
  auto d = json::parse_call_document("[5, -7, 2.5, 1e3]");
  ASSERT_TRUE(d);
  // Mixes the three number kinds in one list: 5 is UInt, -7 is Int and 2.5 is Float, and all must
  // arrive as doubles.
  EXPECT_EQ(json::read<std::vector<double>>(*d).value(), (std::vector<double>{5.0, -7.0, 2.5, 1000.0}));
  auto i = json::parse_call_document("[-1, 0, 7]");
  EXPECT_EQ(json::read<std::vector<std::int32_t>>(*i).value(), (std::vector<std::int32_t>{-1, 0, 7}));
  // The largest unsigned value must not pass through a double on its way, which would round it up
  // to 18446744073709551616.
  EXPECT_EQ(json::read<std::uint64_t>(*json::parse_call_document("18446744073709551615")).value(),
            18446744073709551615ull);
}

// In the object form an optional field may be absent or null. In the array form its element must
// be present unless the field is marked as defaulted, so Sample needs at least three elements and
// takes at most five. Defaulted does not mean nullable: port may be left out, but a null for it is
// refused as not being a u16.
TEST(JsonRead, RecordObjectAndArrayForms) {
  // Elements are read from left to right and the surplus is judged last, so 70000 for port is
  // reported before the sixth element. For Gap, one element gives length 2 and not 1: b is missing
  // but has a default, so reading moves on and fails at c, which has index 2.
  run({
      {call_reason<jt::Sample>, "5", "invalid type: integer `5`, expected struct Sample"},
      {call_reason<jt::Sample>, "null", "invalid type: null, expected struct Sample"},
      {call_reason<jt::Sample>, R"("x")", R"(invalid type: string "x", expected struct Sample)"},
      {call_reason<jt::Sample>, "{}", "missing field `name`"},
      {call_reason<jt::Sample>, R"({"name":"a"})", "missing field `amount`"},
      // A faulty value is reported before a missing key.
      {call_reason<jt::Sample>, R"({"amount":"x"})", R"(invalid type: string "x", expected i64)"},
      // Keys of a call are visited in ascending order: amount before name.
      {call_reason<jt::Sample>, R"({"name":1,"amount":"x"})", R"(invalid type: string "x", expected i64)"},
      {call_reason<jt::Sample>, R"({"name":"a","amount":1,"extra":[1,{"y":2}]})", ""},
      {call_reason<jt::Sample>, R"({"name":"a","amount":1,"note":null,"flag":null})", ""},
      {call_reason<jt::Sample>, R"({"name":"a","amount":1,"port":null})", "invalid type: null, expected u16"},
      {call_reason<jt::Sample>, "[]", "invalid length 0, expected struct Sample with 5 elements"},
      {call_reason<jt::Sample>, R"(["a"])", "invalid length 1, expected struct Sample with 5 elements"},
      // An optional element must be there, null or not.
      {call_reason<jt::Sample>, R"(["a",1])", "invalid length 2, expected struct Sample with 5 elements"},
      {call_reason<jt::Sample>, R"(["a",1,null])", ""},
      {call_reason<jt::Sample>, R"(["a",1,null,8])", ""},
      {call_reason<jt::Sample>, R"(["a",1,null,8,true])", ""},
      {call_reason<jt::Sample>, R"(["a",1,null,8,true,0])", "invalid length 6, expected fewer elements in array"},
      {call_reason<jt::Sample>, R"(["a",1,null,70000,true,0])", "invalid value: integer `70000`, expected u16"},
      {call_reason<jt::Sample>, R"([1,1,null])", "invalid type: integer `1`, expected a string"},
      // After a defaulted field the length names the next field without default.
      {call_reason<jt::Gap>, "[]", "invalid length 0, expected struct Gap with 3 elements"},
      {call_reason<jt::Gap>, R"(["x"])", "invalid length 2, expected struct Gap with 3 elements"},
      {call_reason<jt::Gap>, R"(["x",null])", "invalid length 2, expected struct Gap with 3 elements"},
      {call_reason<jt::Gap>, R"(["x",null,1])", ""},
      {call_reason<jt::Gap>, R"({"a":"x","c":1})", ""},
  });
}

// Checks what absent fields hold after a successful read, and that both forms fill the same
// members.
TEST(JsonRead, DefaultsAndOptionalsTakeTheirValues) {
  auto arr = json::read<jt::Sample>(*json::parse_call_document(R"(["a",1,null])")).value();
  // The array ends after note, so port keeps the 7 from its member initializer and flag stays
  // empty.
  EXPECT_EQ(arr, (jt::Sample{"a", 1, std::nullopt, 7, std::nullopt}));
  // The parsed document is a temporary that is gone after this statement. The record holds its own
  // strings, so the result can still be compared below.
  auto obj = json::read<jt::Sample>(*json::parse_call_document(R"({"amount":-3,"name":"b","note":"n","port":9})"));
  EXPECT_EQ(obj.value(), (jt::Sample{"b", -3, "n", 9, std::nullopt}));
  // The array form reads like the object form.
  auto full = json::read<jt::Sample>(*json::parse_call_document(R"(["b",-3,"n",9,false])"));
  EXPECT_EQ(full.value(), (jt::Sample{"b", -3, "n", 9, false}));
}

// A repeated key is an error only when the reader gets to see it. The call parser merges equal
// keys beforehand, so the last value wins silently, while straight text reaches the reader with
// both.
TEST(JsonRead, RepeatedKeysAndSecondKeys) {
  auto last = json::read<jt::Sample>(*json::parse_call_document(R"({"name":"a","amount":1,"amount":2})"));
  EXPECT_EQ(last.value().amount, 2);
  // The two spellings of product_id are different keys to the parser, so merging does not join
  // them, and the reader refuses the pair as one field given twice. Reasons use the first spelling
  // even when only the other could have been meant. The position is the end of the repeated key:
  // in the first row the second "amount" covers columns 24 to 31.
  run({
      {straight_reason<jt::Sample>, R"({"name":"a","amount":1,"amount":2})",
       "duplicate field `amount` at line 1 column 31"},
      {call_reason<jt::Line>, R"({"product_id":"p","productId":"q","quantity":1})", "duplicate field `product_id`"},
      {straight_reason<jt::Line>, R"({"productId":"q","product_id":"p","quantity":1})",
       "duplicate field `product_id` at line 1 column 29"},
      {call_reason<jt::Line>, R"({"productId":"q","quantity":1})", ""},
      {call_reason<jt::Line>, R"({"quantity":1})", "missing field `product_id`"},
      // Unknown keys may repeat.
      {straight_reason<jt::Line>, R"({"x":1,"x":2,"product_id":"a","quantity":2})", ""},
  });
  // Confirms that the value under the second key lands in the same member as the first key would
  // fill.
  EXPECT_EQ(json::read<jt::Line>(*json::parse_call_document(R"({"productId":"q","quantity":1})"))->product_id, "q");
}

// With name and amount both faulty, the call form reports amount, which sorts first, while
// straight text reports name, which is written first.
TEST(JsonRead, StraightTextOrderAndPositions) {
  // A fault in a value is placed at the end of that value, a missing field at the closing brace
  // and a short array at the closing bracket, which is column 5 for ["a"]. White space after the
  // record is accepted.
  run({
      // Text order: name is met before amount.
      {straight_reason<jt::Sample>, R"({"name":1,"amount":"x"})",
       "invalid type: integer `1`, expected a string at line 1 column 9"},
      {straight_reason<jt::Sample>, "{\n  \"name\": \"a\"\n}", "missing field `amount` at line 3 column 1"},
      {straight_reason<jt::Sample>, "[\"a\"]", "invalid length 1, expected struct Sample with 5 elements at line 1 column 5"},
      {straight_reason<jt::Sample>, "{\"name\":\"a\",\"amount\":1} \r\n\t", ""},
  });
  // Malformed text and trailing text: the tokenizer's wording, our position.
  for (std::string_view bad : {R"({"name":"a",})", "[1,2", "{\"name\":\"a\",\"amount\":1} x", "{} {}", ""}) {
    auto r = straight_reason<jt::Sample>(bad);
    EXPECT_NE(r, "") << bad;
    // Only the position is fixed. An input such as {} {} has missing fields as well as trailing
    // text, so the check does not depend on which of them is reported.
    EXPECT_NE(r.find(" at line 1 column "), std::string::npos) << r;
  }
}

// A unit variant is written as a string, or as a map with that single key and a null value. The
// number of keys is judged first, then the name, then the content, so {"x":1} is an unknown
// variant and not a wrong type. Names match by exact case, and the list of expected names has its
// own wording for none, one and three variants.
TEST(JsonRead, UnitEnums) {
  run({
      {call_reason<jt::Colour>, R"("red")", ""},
      {call_reason<jt::Colour>, R"({"blue":null})", ""},
      {call_reason<jt::Colour>, R"("Red")", "unknown variant `Red`, expected one of `red`, `blue`, `green`"},
      {call_reason<jt::Colour>, R"({"x":1})", "unknown variant `x`, expected one of `red`, `blue`, `green`"},
      {call_reason<jt::Colour>, R"({"blue":1})", "invalid type: integer `1`, expected unit"},
      {call_reason<jt::Colour>, R"({})", "invalid value: map, expected map with a single key"},
      {call_reason<jt::Colour>, R"({"red":null,"blue":null})", "invalid value: map, expected map with a single key"},
      {call_reason<jt::Colour>, "5", "invalid type: integer `5`, expected string or map"},
      {call_reason<jt::Colour>, "null", "invalid type: null, expected string or map"},
      {call_reason<jt::Colour>, R"(["red"])", "invalid type: sequence, expected string or map"},
      {call_reason<jt::Single>, R"("x")", "unknown variant `x`, expected `only`"},
      {call_reason<jt::Empty>, R"("x")", "unknown variant `x`, there are no variants"},
  });
  // The map form must give the same value as the plain string.
  EXPECT_EQ(json::read<jt::Colour>(*json::parse_call_document(R"({"green":null})")).value(), jt::Colour::Green);
  // Writing always uses the string form, whichever form was read.
  EXPECT_EQ(json::to_json(jt::Colour::Blue), R"("blue")");
}

// The tag decides how the content is read, so an unknown tag is reported even when the content is
// faulty too. This matters for call documents, where config sorts before kind and is therefore met
// first.
TEST(JsonRead, TaggedEnumsJudgeTheTagFirst) {
  // The object form takes the tag as a string or as a single-key map, but the array form takes a
  // plain string only and says so with "variant identifier". The content must be a map in both
  // forms, unlike a plain record, which may also be an array. An empty map is enough for ball
  // because its one field is optional, while box then misses label.
  run({
      {call_reason<jt::Shape>, R"({"kind":"box","config":{"label":"a","width":3}})", ""},
      {call_reason<jt::Shape>, R"("box")", R"(invalid type: string "box", expected adjacently tagged enum Shape)"},
      {call_reason<jt::Shape>, "null", "invalid type: null, expected adjacently tagged enum Shape"},
      {call_reason<jt::Shape>, R"({"config":{}})", "missing field `kind`"},
      {call_reason<jt::Shape>, R"({})", "missing field `kind`"},
      {call_reason<jt::Shape>, R"({"kind":"box"})", "missing field `config`"},
      {call_reason<jt::Shape>, R"({"kind":"cube","config":5})", "unknown variant `cube`, expected `box` or `ball`"},
      {call_reason<jt::Shape>, R"({"kind":"Box","config":{"label":"a","width":3}})",
       "unknown variant `Box`, expected `box` or `ball`"},
      {call_reason<jt::Shape>, R"({"kind":"box","config":[1,2]})",
       "invalid type: sequence, expected struct variant Shape::Box"},
      {call_reason<jt::Shape>, R"({"kind":"ball","config":null})",
       "invalid type: null, expected struct variant Shape::Ball"},
      {call_reason<jt::Shape>, R"({"kind":"box","config":{"width":"x"}})", R"(invalid type: string "x", expected u32)"},
      {call_reason<jt::Shape>, R"({"kind":"box","config":{}})", "missing field `label`"},
      {call_reason<jt::Shape>, R"({"kind":{"ball":null},"config":{}})", ""},
      {call_reason<jt::Shape>, R"({"kind":{"ball":1},"config":{}})", "invalid type: integer `1`, expected unit"},
      {call_reason<jt::Shape>, R"({"kind":5,"config":{}})", "invalid type: integer `5`, expected string or map"},
      {call_reason<jt::Shape>, R"({"kind":"ball","config":{"z":1},"extra":1})", ""},
      {call_reason<jt::Shape>, R"(["ball",{}])", ""},
      {call_reason<jt::Shape>, "[]", "invalid length 0, expected adjacently tagged enum Shape"},
      {call_reason<jt::Shape>, R"(["ball"])", "invalid length 1, expected adjacently tagged enum Shape"},
      {call_reason<jt::Shape>, R"(["cube"])", "unknown variant `cube`, expected `box` or `ball`"},
      {call_reason<jt::Shape>, R"([5,{}])", "invalid type: integer `5`, expected variant identifier"},
      {call_reason<jt::Shape>, R"([{"ball":null},{}])", "invalid type: map, expected variant identifier"},
      {call_reason<jt::Shape>, R"(["ball",{},1])", "invalid length 3, expected fewer elements in array"},
      {call_reason<jt::Shape>, R"(["box",[]])", "invalid type: sequence, expected struct variant Shape::Box"},
      // Straight text: content first is held back; repeats are refused.
      {straight_reason<jt::Shape>, R"({"config":{"label":1},"kind":"cube"})",
       "unknown variant `cube`, expected `box` or `ball` at line 1 column 35"},
      {straight_reason<jt::Shape>, R"({"config":{},"kind":"ball"})", ""},
      {straight_reason<jt::Shape>, R"({"config":{},"kind":"ball","kind":"box"})", "duplicate field `kind` at line 1 column 33"},
      {straight_reason<jt::Shape>, R"({"kind":"ball","config":{},"config":{}})", "duplicate field `config` at line 1 column 35"},
      {straight_reason<jt::Shape>, R"({"config":{},"config":{}})", "duplicate field `config` at line 1 column 21"},
      {straight_reason<jt::Shape>, R"({"kind":"ball","kind":"box"})", "duplicate field `kind` at line 1 column 21"},
      {straight_reason<jt::Shape>, R"({"kind":"box","config":{"label":"a","label":"b","width":1}})",
       "duplicate field `label` at line 1 column 43"},
  });
  // The content keys are given in the opposite order to the fields, so the comparison below fails
  // if they are taken by position.
  auto shape = json::read<jt::Shape>(*json::parse_call_document(R"(["box",{"width":3,"label":"l"}])")).value();
  EXPECT_EQ(shape, (jt::Shape{jt::Shape::Box{"l", 3}}));
  // The value was read from an array but is written as an object, with the tag before the content.
  EXPECT_EQ(json::to_json(shape), R"({"kind":"box","config":{"label":"l","width":3}})");
}

// Reads single arguments out of one call document. The messages are in Turkish and name the
// argument, so they differ from the plain reasons tested above.
TEST(JsonRead, CommandArguments) {
  // Holds a number, two nulls and a value of the wrong kind, which between them serve the cases
  // below.
  auto args = json::parse_call_document(R"({"amountKurus":150,"mode":null,"uid":null,"name":5})").value();
  EXPECT_EQ(json::read_argument<std::int64_t>(args, "process_card_payment", "amountKurus").value(), 150);
  // The key must match exactly: the document has amountKurus, so amount_kurus counts as missing.
  // This message also names the command.
  EXPECT_EQ(json::read_argument<std::int64_t>(args, "process_card_payment", "amount_kurus").error(),
            "Geçersiz argüman: `amount_kurus` eksik (process_card_payment komutu bu değeri bekliyor)");
  // For an optional argument a null and an absent key give the same empty result.
  EXPECT_EQ(json::read_argument<std::optional<jt::Shape>>(args, "c", "mode").value(), std::nullopt);
  EXPECT_EQ(json::read_argument<std::optional<jt::Shape>>(args, "c", "absent").value(), std::nullopt);
  // The key is present here, so the complaint is about the null and not about a missing argument.
  EXPECT_EQ(json::read_argument<std::string>(args, "bind_local_db_tenant", "uid").error(),
            "Geçersiz argüman: `uid` alanında metin bekleniyordu, boş değer (null) geldi");
  // Needs no document, as it only builds the text from the argument name and the command name, in
  // that order.
  EXPECT_EQ(json::bytes_payload_message("sale", "record_sale"),
            "Geçersiz argüman: `sale` JSON değeri olarak gönderilmeli (record_sale komutu ham bayt aldı)");
  // Being optional excuses null and absence only. The number 5 is still refused, and the expected
  // kind is that of the wrapped string.
  EXPECT_EQ(json::read_argument<std::optional<std::string>>(args, "c", "name").error(),
            "Geçersiz argüman: `name` alanında metin bekleniyordu, sayı geldi");
}
