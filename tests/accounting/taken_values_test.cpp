// A value another card or document already holds is refused in the words of
// its field, and the refusal leaves the file as it was.
#include <gtest/gtest.h>

#include "support/core_fixture.hpp"

namespace pelvaro {
namespace {

using TakenValuesTest = test::CoreFixture;

// Stores a cheque and two customer accounts, then tries to take a value in use by creating a
// cheque, creating a bank account and updating an account. The values come with stray spaces or in
// lower case, and the expected messages quote them tidied, so the clash must be found after that
// clean-up.
TEST_F(TakenValuesTest, RefusedInTheFieldsWordsWithNothingChanged) {
  ok("erp_create_cheque", R"({"payload":{"doc_direction":"INCOMING","doc_type":"CHEQUE","portfolio_no":"C-1",)"
                          R"("due_date":1800000000,"amount":25000,"bank_name":"Ziraat"}})");
  ok("erp_create_account", R"({"payload":{"account_type":"CUSTOMER","code":"M-1","name":"Ayşe","credit_limit":0}})");
  // This fixture returns the id as raw JSON text with its quotes, which is why it is joined into
  // the update below without adding any.
  const std::string other =
      ok("erp_create_account", R"({"payload":{"account_type":"CUSTOMER","code":"M-2","name":"Can","credit_limit":0}})");

  const std::string before = dump();
  struct Case {
    const char* command;
    std::string args;
    const char* error;
  };
  // The first row differs from the stored cheque in direction and type, so the portfolio number
  // must be unique across both.
  const Case cases[] = {
      {"erp_create_cheque",
       R"({"payload":{"doc_direction":"OUTGOING","doc_type":"PROMISSORY","portfolio_no":" C-1 ",)"
       R"("due_date":1800000000,"amount":100,"bank_name":"Ziraat"}})",
       "Doğrulama Hatası: Bu portföy numarası başka bir çek/senette kayıtlı: C-1"},
      {"erp_create_cash_bank_account", R"({"payload":{"account_type":"BANK","name":"Yeni Banka","code":"bnk-01"}})",
       "Doğrulama Hatası: Bu hesap kodu başka bir kasa/banka hesabında kayıtlı: BNK-01"},
      {"erp_update_account",
       R"({"payload":{"id":)" + other +
           R"(,"account_type":"CUSTOMER","code":" M-1 ","name":"Can","tax_office":null,"tax_number":null,)"
           R"("phone":null,"email":null,"address":null,"credit_limit":0}})",
       "Doğrulama Hatası: Bu cari kodu başka bir cari hesapta kayıtlı: M-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(fails(c.command, c.args), c.error) << c.command;
  EXPECT_EQ(dump(), before);
}

}  // namespace
}  // namespace pelvaro
