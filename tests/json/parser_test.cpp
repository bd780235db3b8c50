// The value tree and its two parsers.
#include <gtest/gtest.h>

#include <string>

#include "json/json.hpp"

using namespace pelvaro;
using Kind = json::Value::Kind;

namespace {

// Checks the value tree that both parsers build: key order, number kinds, end offsets, refusals
// and the compact text written from it. The call parser sorts keys and merges repeats, while the
// straight parser keeps members as the text has them, so several tests feed similar text to each
// and compare the keys collected here. Both must refuse malformed text with a line and column in
// the reason. Members are listed in stored order with repeats included, and the value passed in
// must be an object.
std::vector<std::string> keys_of(const json::Value& v) {
  std::vector<std::string> out;
  for (const auto& m : v.as_object()) out.push_back(m.key);
  return out;
}

}  // namespace

// Keys sort by their bytes, so "A" comes before "a", and "é" comes last because its UTF-8 form
// starts above the ASCII range. Of the two values for b, 1 and 3, the later one stays, and the
// same holds inside the nested object, where z ends as 5.
TEST(JsonParse, CallDocumentSortsKeysAndKeepsTheLastValue) {
  auto doc = json::parse_call_document(R"({"b":1,"a":2,"b":3,"A":0,"é":1,"inner":{"z":1,"y":2,"z":5}})");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(keys_of(*doc), (std::vector<std::string>{"A", "a", "b", "inner", "é"}));
  EXPECT_EQ(doc->find("b")->as_uint(), 3u);
  const auto* inner = doc->find("inner");
  EXPECT_EQ(keys_of(*inner), (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(inner->find("z")->as_uint(), 5u);
}

// All three members stay in the tree, which is what lets a reader of straight text notice a
// repeated key.
TEST(JsonParse, StraightTextKeepsOrderAndDuplicates) {
  auto doc = json::parse_straight(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(keys_of(*doc), (std::vector<std::string>{"b", "a", "b"}));
  EXPECT_EQ(doc->find("b")->as_uint(), 3u);  // the last one
}

// The kind follows from the text and the 64-bit limits. 18446744073709551615 is the largest
// unsigned value and stays UInt, while one more turns into Float; the signed minimum behaves the
// same way. A fraction or an exponent gives Float even for whole values such as 5.0, and -0 counts
// as UInt.
TEST(JsonParse, NumbersKeepTheirKind) {
  struct Case {
    std::string_view text;
    Kind kind;
  };
  for (const auto& c : std::vector<Case>{
           {"5", Kind::UInt},
           {"0", Kind::UInt},
           {"-0", Kind::UInt},
           {"-5", Kind::Int},
           {"18446744073709551615", Kind::UInt},
           {"18446744073709551616", Kind::Float},
           {"-9223372036854775808", Kind::Int},
           {"-9223372036854775809", Kind::Float},
           {"5.0", Kind::Float},
           {"1e3", Kind::Float},
           {"1E-2", Kind::Float},
       }) {
    auto v = json::parse_call_document(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind(), c.kind) << c.text;
  }
}

TEST(JsonParse, RefusesWhatIsNotOneJsonValue) {
  struct Case {
    std::string text;
    std::string error;  // "" = any reason, checked for the position suffix only
  };
  // The rows with a NUL byte pass an explicit length, because a string built from the literal
  // alone would end at the first NUL and lose the byte under test.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBF{}", "unexpected byte order mark at line 1 column 1"},
      {std::string("{}\0", 3), "unexpected NUL byte at line 1 column 3"},
      {std::string("1\0 2", 4), "unexpected NUL byte at line 1 column 2"},
      {"{} x", ""},
      {"{}{}", ""},
      {"1 2", ""},
      {"", ""},
      {"   ", ""},
      {"[1,]", ""},
      {"{\"a\" 1}", ""},
      {"\"\xff\"", ""},         // not UTF-8
      {R"("\ud800")", ""},      // a lone surrogate
      {"\"a\nb\"", ""},         // a raw control character
      {"1e400", ""},            // out of the double range
      {"/* c */ 1", ""},        // no comments
      {"[1,2", ""},
      {"{\n\"a\":\n  tru\n}", ""},
  };
  for (const auto& c : cases) {
    // Each text goes through both parsers, so their refusals and the fixed reasons must agree.
    for (auto parse : {json::parse_call_document, json::parse_straight}) {
      auto r = parse(c.text);
      ASSERT_FALSE(r) << c.text;
      if (!c.error.empty()) {
        EXPECT_EQ(r.error(), c.error);
      } else {
        EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
      }
    }
  }
  // White space after the value is fine.
  EXPECT_TRUE(json::parse_straight(" {} \t\r\n"));
  // The position names the line where reading stopped.
  auto multi = json::parse_straight("{\n\"a\":\n  trux\n}");
  // Two spaces and then t, r and u fill columns 1 to 5, so the x that breaks the word true is at
  // column 6.
  EXPECT_TRUE(multi.error().ends_with(" at line 3 column 6")) << multi.error();
}

// The limit itself is accepted and one level more is refused. The reason names column 129, the
// bracket that goes one too deep, which ties the test to a kMaxDepth of 128.
TEST(JsonParse, NestingDepthIsLimited) {
  auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  EXPECT_TRUE(json::parse_call_document(nested(json::kMaxDepth)));
  auto deeper = json::parse_straight(nested(json::kMaxDepth + 1));
  ASSERT_FALSE(deeper);
  EXPECT_EQ(deeper.error(), "recursion limit exceeded at line 1 column 129");
  // Hostile depth fails cleanly, without exhausting the stack.
  EXPECT_FALSE(json::parse_call_document(std::string(1'000'000, '[')));
  EXPECT_FALSE(json::parse_straight(std::string(500'000, '{').insert(0, "")));
  // Each round opens an object as the value of key a, so the depth grows through objects with
  // valid keys and not only through arrays.
  std::string objects;
  for (int i = 0; i < 200'000; ++i) objects += "{\"a\":";
  EXPECT_FALSE(json::parse_call_document(objects));
}

// An end offset points just past the last byte of the value: "1" sits at offset 7 and ends at 8,
// "22" covers 10 and 11 and ends at 12, and the bracket at 12 closes the array at 13.
TEST(JsonParse, ValuesRememberWhereTheyEnd) {
  const std::string text = "{\"a\": [1, 22],\n \"b\": \"xy\"}";
  auto doc = json::parse_straight(text).value();
  const auto& arr = *doc.find("a");
  EXPECT_EQ(arr.as_array()[0].end(), 8u);   // "1"
  EXPECT_EQ(arr.as_array()[1].end(), 12u);  // "22"
  EXPECT_EQ(arr.end(), 13u);                // "]"
  // The second line starts at offset 15 and the value of b ends at 25, so the column is 10. That
  // is the closing quote, the last character of the value, and not the one after it.
  const auto lc = json::line_column(text, doc.find("b")->end());
  EXPECT_EQ(lc.line, 2u);
  EXPECT_EQ(lc.column, 10u);
  EXPECT_EQ(doc.end(), text.size());
  EXPECT_EQ(json::parse_straight("7").value().end(), 1u);
}

TEST(JsonParse, WritingATreeGivesCompactText) {
  auto doc = json::parse_straight(R"( { "b" : [ 1 , -2 , 2.50 , true , null ] , "a" : "x\/y" } )").value();
  EXPECT_EQ(json::to_json(doc), R"({"b":[1,-2,2.5,true,null],"a":"x/y"})");
  auto sorted = json::parse_call_document(R"({"b":1,"a":{"d":1,"c":2}})").value();
  EXPECT_EQ(json::to_json(sorted), R"({"a":{"c":2,"d":1},"b":1})");
  // The raw text comes from the sorted tree, so it shows a before b although the input had b
  // first.
  EXPECT_EQ(json::read<json::RawJson>(sorted).value().text, R"({"a":{"c":2,"d":1},"b":1})");
}
