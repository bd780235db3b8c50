/*
 * Pins the JSON text of the accounting results and payloads, down to key order and error wording.
 * Results are only written, and compared with literal strings; payloads are also read, from an
 * object with named keys or from an array by position. The helper templates carry a text through
 * parse_call_document and json::read and hand back the error or the value, so that tables of cases
 * can cover several payload types. The last test goes through json::read_argument, which wraps a
 * reading error in the Turkish message for a command's argument.
 */
#include "json/types/accounting_types.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "json/json.hpp"

namespace pelvaro {
namespace {

// Reads `text` as a command argument document would hold it; the error
// string on failure, "" on success.
template <class T>
std::string read_error(std::string_view text) {
  // Parsing and reading fail apart from each other: the "parse: " prefix marks text that is not
  // acceptable JSON, so an expected message without it also proves that the text got as far as the
  // typed reading.
  auto doc = json::parse_call_document(text);
  if (!doc) return "parse: " + doc.error();
  auto r = json::read<T>(*doc);
  return r ? std::string() : r.error();
}

template <class T>
T read_ok(std::string_view text) {
  auto doc = json::parse_call_document(text);
  EXPECT_TRUE(doc) << text;
  auto r = json::read<T>(*doc);
  EXPECT_TRUE(r) << text << " -> " << (r ? "" : r.error());
  // On a failed read the caller gets a default value, so its own comparisons still run and report
  // beside the failure noted above.
  return r ? *r : T{};
}

template <class T>
void expect_round_trip(const T& x) {
  // Shows that writer and reader agree with each other, not that the key names are right: a name
  // misspelt in the same way on both sides would pass. The literal texts in the other tests hold
  // the names.
  const std::string text = json::to_json(x);
  EXPECT_EQ(read_ok<T>(text), x) << text;
}

TEST(AccountingTypes, ResultsWriteEveryKeyInOrder) {
  // The contact fields and updated_at are not named here, so they stay empty and must come out as
  // null; a key is never left out of a result.
  AccountRow bare{.id = "acc-1", .account_type = "CUSTOMER", .code = "C001", .name = "Ayşe Yılmaz",
                  .credit_limit = 500000, .current_balance = -1250, .is_active = false, .created_at = 1700000000};
  AccountRow full = bare;
  full.tax_office = "Kadıköy";
  full.tax_number = "1234567890";
  full.phone = "0555";
  full.email = "a@b.c";
  full.address = "Moda\nİstanbul";
  full.updated_at = 1700000500;
  // No two figures are alike, so two keys that trade places or values show up in the comparison.
  // The negative cash balance shows that the sign is kept.
  DashboardMetrics metrics{.total_products = 3, .total_stock_quantity = 12.5, .critical_stock_count = 1,
                           .total_stock_cost_kurus = 4, .total_customer_receivables_kurus = 5,
                           .total_supplier_payables_kurus = 6, .total_cash_bank_kurus = -7,
                           .monthly_sales_kurus = 8, .monthly_purchases_kurus = 9, .monthly_expenses_kurus = 10,
                           .monthly_sales_vat_kurus = 11, .monthly_purchases_vat_kurus = 12};
  DashboardMetrics not_finite{};
  // JSON has no NaN, so the writer puts null in its place and the document stays readable.
  not_finite.total_stock_quantity = std::numeric_limits<double>::quiet_NaN();

  struct Case {
    const char* what;
    std::string written;
    std::string expected;
  };
  // Whole strings are compared, so a changed key order fails as surely as a changed value. The
  // stock quantity is a double and keeps a decimal point even when whole: 0 is written as 0.0,
  // while the integer amounts have none.
  const Case cases[] = {
      {"AccountRow without contact data", json::to_json(bare),
       R"({"id":"acc-1","account_type":"CUSTOMER","code":"C001","name":"Ayşe Yılmaz","tax_office":null,)"
       R"("tax_number":null,"phone":null,"email":null,"address":null,"credit_limit":500000,)"
       R"("current_balance":-1250,"is_active":false,"created_at":1700000000,"updated_at":null})"},
      {"AccountRow full", json::to_json(full),
       R"({"id":"acc-1","account_type":"CUSTOMER","code":"C001","name":"Ayşe Yılmaz","tax_office":"Kadıköy",)"
       R"("tax_number":"1234567890","phone":"0555","email":"a@b.c","address":"Moda\nİstanbul",)"
       R"("credit_limit":500000,"current_balance":-1250,"is_active":false,"created_at":1700000000,)"
       R"("updated_at":1700000500})"},
      {"AccountTransactionRow",
       json::to_json(AccountTransactionRow{.id = "tx-1", .account_id = "acc-1", .date = 1700000001,
                                           .doc_type = "TAHSİLAT", .debit = 0, .credit = 2500,
                                           .balance_after = -2500, .reference_id = "cbm-9"}),
       R"({"id":"tx-1","account_id":"acc-1","date":1700000001,"doc_type":"TAHSİLAT","debit":0,"credit":2500,)"
       R"("balance_after":-2500,"description":null,"reference_id":"cbm-9"})"},
      {"CashBankAccountRow",
       json::to_json(CashBankAccountRow{.id = "cb-01", .account_type = "CASH", .code = "KASA-01",
                                        .name = "Merkez Kasa", .currency = "TRY", .balance = 100,
                                        .is_default = true}),
       R"({"id":"cb-01","account_type":"CASH","code":"KASA-01","name":"Merkez Kasa","currency":"TRY",)"
       R"("balance":100,"is_default":true})"},
      {"ExpenseRow",
       json::to_json(ExpenseRow{.id = "exp-1", .category_id = "cat-x", .category_name = "Genel Gider",
                                .cash_bank_account_id = "cb-01", .account_name = "Kasa", .amount = 9900,
                                .expense_date = 1700000002, .receipt_no = "F-12"}),
       R"({"id":"exp-1","category_id":"cat-x","category_name":"Genel Gider","cash_bank_account_id":"cb-01",)"
       R"("account_name":"Kasa","amount":9900,"expense_date":1700000002,"receipt_no":"F-12","description":null})"},
      {"ExpenseCategoryRow", json::to_json(ExpenseCategoryRow{.id = "ec-1", .name = "Kira"}),
       R"({"id":"ec-1","name":"Kira","code":null})"},
      {"DashboardMetrics", json::to_json(metrics),
       R"({"total_products":3,"total_stock_quantity":12.5,"critical_stock_count":1,"total_stock_cost_kurus":4,)"
       R"("total_customer_receivables_kurus":5,"total_supplier_payables_kurus":6,"total_cash_bank_kurus":-7,)"
       R"("monthly_sales_kurus":8,"monthly_purchases_kurus":9,"monthly_expenses_kurus":10,)"
       R"("monthly_sales_vat_kurus":11,"monthly_purchases_vat_kurus":12})"},
      {"DashboardMetrics of an empty database", json::to_json(DashboardMetrics{}),
       R"({"total_products":0,"total_stock_quantity":0.0,"critical_stock_count":0,"total_stock_cost_kurus":0,)"
       R"("total_customer_receivables_kurus":0,"total_supplier_payables_kurus":0,"total_cash_bank_kurus":0,)"
       R"("monthly_sales_kurus":0,"monthly_purchases_kurus":0,"monthly_expenses_kurus":0,)"
       R"("monthly_sales_vat_kurus":0,"monthly_purchases_vat_kurus":0})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected) << c.what;
  EXPECT_NE(json::to_json(not_finite).find(R"("total_stock_quantity":null,)"), std::string::npos);
}

TEST(AccountingTypes, PayloadsReadBackWhatTheyWrite) {
  // Reading takes values as they stand: "supplier" and "eur" keep their lower case, the code may
  // be empty and the limits negative. Rules about such values do not belong to this layer.
  expect_round_trip(CreateAccountPayload{.id = "acc-9", .account_type = "supplier", .code = "", .name = "Tedarik",
                                         .tax_office = "Şişli", .tax_number = "1", .phone = "2", .email = "3",
                                         .address = "4", .credit_limit = -5, .initial_balance = -100});
  // The optional fields are left empty, so the reader has to bring them back as empty and not as
  // "" or 0.
  expect_round_trip(CreateAccountPayload{.account_type = "CUSTOMER", .code = "C", .name = "N"});
  expect_round_trip(UpdateAccountPayload{.id = "acc-9", .account_type = "CUSTOMER", .code = "C", .name = "N",
                                         .phone = "0555", .credit_limit = 7});
  expect_round_trip(CreateCashBankAccountPayload{.account_type = "BANK", .name = "Banka", .code = "B1",
                                                 .currency = "eur", .initial_balance = 1});
  expect_round_trip(CreateCashBankAccountPayload{.account_type = "POS", .name = "Terminal"});
  expect_round_trip(ExecuteVirmanPayload{.from_account_id = "cb-01", .to_account_id = "cb-02", .amount = 0});
  // affect_cash is false here and not set in the second payment below; the two must stay distinct
  // on the way through JSON.
  expect_round_trip(AccountPaymentPayload{.account_id = "acc-1", .payment_type = "COLLECTION", .amount = 1,
                                          .cash_bank_account_id = "cb-01", .bank_account_id = "cb-02",
                                          .affect_cash = false, .description = "açıklama"});
  expect_round_trip(AccountPaymentPayload{.account_id = "acc-1", .payment_type = "PAYMENT", .amount = 2});
}

TEST(AccountingTypes, ObjectFormAbsentNullAndUnknownKeys) {
  auto create = read_ok<CreateAccountPayload>(
      R"({"id":null,"account_type":"CUSTOMER","code":"","name":"N","credit_limit":-5,"extra":[{"x":1.5}]})");
  // null and an absent key both read as none, as id and initial_balance show, while the empty code
  // stays an empty string. The unknown key is skipped together with its nested value, whose
  // contents are not checked against a type.
  EXPECT_EQ(create.id, std::nullopt);
  EXPECT_EQ(create.code, "");
  EXPECT_EQ(create.credit_limit, -5);
  EXPECT_EQ(create.initial_balance, std::nullopt);

  auto pay = read_ok<AccountPaymentPayload>(R"({"account_id":"a","payment_type":"x","amount":1,"affect_cash":null})");
  // A null flag is none and not false, so the code that uses the payload can still tell that
  // nothing was chosen.
  EXPECT_EQ(pay.affect_cash, std::nullopt);
  EXPECT_EQ(pay.cash_bank_account_id, std::nullopt);

  auto cash = read_ok<CreateCashBankAccountPayload>(R"({"account_type":"CASH","name":"K"})");
  EXPECT_EQ(cash.currency, std::nullopt);
  auto virman = read_ok<ExecuteVirmanPayload>(R"({"from_account_id":"a","to_account_id":"b","amount":0})");
  EXPECT_EQ(virman.notes, std::nullopt);
}

TEST(AccountingTypes, ArrayFormLengths) {
  // A CreateAccountPayload of ten elements leaves initial_balance none.
  auto ten = read_ok<CreateAccountPayload>(R"([null,"CUSTOMER","C","N",null,null,null,null,null,0])");
  // initial_balance is the eleventh and last element and the only one missing here. The message
  // for shorter arrays still speaks of 11 elements.
  EXPECT_EQ(ten.initial_balance, std::nullopt);
  EXPECT_EQ(ten.name, "N");
  // The optional places are filled with null to reach the seventh element, because the array form
  // does not let description fall away as the object form does.
  auto seven = read_ok<AccountPaymentPayload>(R"(["a","PAYMENT",3,null,null,true,null])");
  EXPECT_EQ(seven.affect_cash, true);
  EXPECT_EQ(seven.description, std::nullopt);

  struct Case {
    std::function<std::string(std::string_view)> read;
    const char* text;
    const char* error;
  };
  // The length in a message is the position of the first missing element that has no default, not
  // always the length of the array. An empty CreateAccountPayload reports 1, since id at position
  // 0 may be missing and account_type at 1 may not. A payment of three elements reports 6:
  // positions 3 to 5 are filled with defaults and description at 6 is not. An array that is too
  // long reports its full length with another text.
  const Case cases[] = {
      {read_error<CreateAccountPayload>, "[]",
       "invalid length 1, expected struct CreateAccountPayload with 11 elements"},
      {read_error<CreateAccountPayload>, R"([null,"CUSTOMER","C","N",null,null,null,null,null])",
       "invalid length 9, expected struct CreateAccountPayload with 11 elements"},
      {read_error<CreateAccountPayload>, R"([null,"CUSTOMER","C","N",null,null,null,null,null,0,1,2])",
       "invalid length 12, expected fewer elements in array"},
      {read_error<UpdateAccountPayload>, R"(["i","CUSTOMER","C","N",null,null,null,null,null])",
       "invalid length 9, expected struct UpdateAccountPayload with 11 elements"},
      {read_error<UpdateAccountPayload>, R"(["i","CUSTOMER","C","N",null,null,null,null,null,0,null])", ""},
      {read_error<UpdateAccountPayload>, R"(["i","CUSTOMER","C","N",null,null,null,null,null,0,null,1])",
       "invalid length 12, expected fewer elements in array"},
      {read_error<AccountPaymentPayload>, R"(["a","PAYMENT"])",
       "invalid length 2, expected struct AccountPaymentPayload with 7 elements"},
      {read_error<AccountPaymentPayload>, R"(["a","PAYMENT",1])",
       "invalid length 6, expected struct AccountPaymentPayload with 7 elements"},
      {read_error<AccountPaymentPayload>, R"(["a","PAYMENT",1,"cb"])",
       "invalid length 6, expected struct AccountPaymentPayload with 7 elements"},
      {read_error<AccountPaymentPayload>, R"(["a","PAYMENT",1,"cb",null])",
       "invalid length 6, expected struct AccountPaymentPayload with 7 elements"},
      {read_error<AccountPaymentPayload>, R"(["a","PAYMENT",1,"cb",null,false])",
       "invalid length 6, expected struct AccountPaymentPayload with 7 elements"},
      {read_error<CreateCashBankAccountPayload>, R"(["CASH","K",null,null])",
       "invalid length 4, expected struct CreateCashBankAccountPayload with 5 elements"},
      {read_error<ExecuteVirmanPayload>, R"(["a","b",1])",
       "invalid length 3, expected struct ExecuteVirmanPayload with 4 elements"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.error) << c.text;
}

TEST(AccountingTypes, ReadingErrors) {
  // The reader is stored with each case, so one table can mix payload types that share no base.
  struct Case {
    std::function<std::string(std::string_view)> read;
    const char* text;
    const char* error;
  };
  // Values are not converted: 1.5 is no integer, and neither "100" nor 1 and "true" pass for a
  // number or a flag. 9223372036854775808 is one more than an i64 can hold and is refused, not
  // wrapped round. A null is an error where the field is required. In the credit_limit cases the
  // required keys are missing too, yet the bad value is what gets reported. id is required for an
  // update but may be left out when creating.
  const Case cases[] = {
      // Naming texts: what a wrong kind expects, and the counted text of a short array.
      {read_error<CreateAccountPayload>, "5", "invalid type: integer `5`, expected struct CreateAccountPayload"},
      {read_error<UpdateAccountPayload>, "[]", "invalid length 0, expected struct UpdateAccountPayload with 11 elements"},
      {read_error<CreateCashBankAccountPayload>, "[]",
       "invalid length 0, expected struct CreateCashBankAccountPayload with 5 elements"},
      {read_error<ExecuteVirmanPayload>, R"("x")", R"(invalid type: string "x", expected struct ExecuteVirmanPayload)"},
      {read_error<ExecuteVirmanPayload>, "null", "invalid type: null, expected struct ExecuteVirmanPayload"},
      {read_error<AccountPaymentPayload>, "[]", "invalid length 0, expected struct AccountPaymentPayload with 7 elements"},
      // Missing keys: the first required one in declaration order.
      {read_error<CreateAccountPayload>, R"({"account_type":"C","code":"c"})", "missing field `name`"},
      {read_error<CreateAccountPayload>, R"({"account_type":"C","name":"n","credit_limit":0})", "missing field `code`"},
      {read_error<UpdateAccountPayload>, R"({"account_type":"C","code":"c","name":"n","credit_limit":0})",
       "missing field `id`"},
      // Wrong kinds and ranges; a faulty value comes before a missing key.
      {read_error<CreateAccountPayload>, R"({"credit_limit":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {read_error<CreateAccountPayload>, R"({"credit_limit":"100"})", R"(invalid type: string "100", expected i64)"},
      {read_error<ExecuteVirmanPayload>, R"({"from_account_id":"a","to_account_id":"b","amount":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {read_error<AccountPaymentPayload>, R"({"account_id":"a","payment_type":"P","amount":1,"affect_cash":"true"})",
       R"(invalid type: string "true", expected a boolean)"},
      {read_error<AccountPaymentPayload>, R"({"account_id":"a","payment_type":"P","amount":1,"affect_cash":1})",
       "invalid type: integer `1`, expected a boolean"},
      {read_error<CreateCashBankAccountPayload>, R"({"account_type":null,"name":"K"})",
       "invalid type: null, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.error) << c.text;
}

TEST(AccountingTypes, PayloadArgumentErrorNamesCommandAndArgument) {
  // The payload is there but lacks to_account_id, so the message names the argument and the key
  // inside it. The command name passed in does not appear in this text.
  auto doc = json::parse_call_document(R"({"payload":{"from_account_id":"a","amount":5}})");
  ASSERT_TRUE(doc);
  auto r = json::read_argument<ExecuteVirmanPayload>(*doc, "erp_execute_virman", "payload");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Geçersiz argüman: `payload` alanında `to_account_id` eksik");

  // Here the argument itself is missing, which is a different message: it names the command that
  // expects it and no key.
  auto empty = json::parse_call_document("{}");
  ASSERT_TRUE(empty);
  auto m = json::read_argument<CreateAccountPayload>(*empty, "erp_create_account", "payload");
  ASSERT_FALSE(m);
  EXPECT_EQ(m.error(),
            "Geçersiz argüman: `payload` eksik (erp_create_account komutu bu değeri bekliyor)");
}

}  // namespace
}  // namespace pelvaro
