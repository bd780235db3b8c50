// Searches meet a name however its i's are typed: i, ı, İ and I are one
// letter in the search keys of both sides; the answers show the names as
// stored.
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace pelvaro::test {
namespace {

// "İsmail Işık" holds all four forms of the letter. Beside each name to be found stands one that
// no term of the first test may bring up.
class SearchFolding : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    // The products name unit-adet, which this script does not insert; with foreign keys off they
    // are accepted whether or not it exists.
    exec("PRAGMA foreign_keys = OFF;"
         "INSERT INTO products (id, code, name, unit_id, is_active, created_at) VALUES "
         "('p1', 'AK-1', 'IPHONE KILIF', 'unit-adet', 1, 1), ('p2', 'AK-2', 'Çorap', 'unit-adet', 1, 1);"
         "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES "
         "('c1', 'CUSTOMER', 'M-1', 'İsmail Işık', 1), ('c2', 'CUSTOMER', 'M-2', 'Öztürk Tekstil', 1);");
  }
};

TEST_F(SearchFolding, EverySpellingOfIFindsTheName) {
  struct Case {
    std::string route;
    std::string term;  // percent-encoded
    std::string shown;
    // Without this name, a route that ignored q and listed everything would pass.
    std::string other;
  };
  // Letters beyond ASCII are sent as percent-encoded UTF-8: %C4%B1 is ı, %C4%B0 is İ and %C5%9F is
  // ş.
  const Case cases[] = {
      {"/api/v1/products", "iphone", "IPHONE KILIF", "Çorap"},
      {"/api/v1/products", "IPHONE", "IPHONE KILIF", "Çorap"},
      {"/api/v1/products", "%C4%B1phone", "IPHONE KILIF", "Çorap"},       // ıphone
      {"/api/v1/products", "k%C4%B1l%C4%B1f", "IPHONE KILIF", "Çorap"},   // kılıf
      {"/api/v1/products", "KILIF", "IPHONE KILIF", "Çorap"},
      {"/api/v1/products", "kilif", "IPHONE KILIF", "Çorap"},
      {"/api/v1/warehouse/wh-01/stock", "kilif", "IPHONE KILIF", "Çorap"},
      {"/api/v1/accounts", "ismail", "İsmail Işık", "Öztürk"},
      {"/api/v1/accounts", "ISMAIL", "İsmail Işık", "Öztürk"},
      {"/api/v1/accounts", "%C4%B0smail", "İsmail Işık", "Öztürk"},      // İsmail
      {"/api/v1/accounts", "i%C5%9F%C4%B1k", "İsmail Işık", "Öztürk"},   // işık
  };
  for (const auto& c : cases) {
    auto a = get(c.route + "?q=" + c.term);
    EXPECT_EQ(a.status, 200) << c.route << " " << c.term;
    EXPECT_NE(a.body.find(c.shown), std::string::npos) << c.route << " " << c.term << "\n" << a.body;
    EXPECT_EQ(a.body.find(c.other), std::string::npos) << c.route << " " << c.term << "\n" << a.body;
  }
  // The other Turkish letters stay apart from their plain ones.
  auto a = get("/api/v1/accounts?q=isik");
  // "isik" differs from "Işık" in having s for ş, so folding the i's must not make them meet. The
  // status check keeps an error answer from passing as an empty list.
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body.find("İsmail"), std::string::npos) << a.body;
}

// "%", "_" and "\\" in a search are the characters themselves, in every
// list that searches, with the search keys kept or stale alike.
TEST_F(SearchFolding, WildcardCharactersMatchOnlyThemselves) {
  // These rows join the fixture's own. The doubled backslash is a single one in the SQL, so w3 is
  // stored as Yol\Çanta. w4 is a decoy: with % as a wildcard, "%50" would also find "Pantolon 50
  // beden".
  exec("INSERT INTO products (id, code, name, unit_id, is_active, created_at) VALUES "
       "('w1', 'IND-1', 'Gömlek %50 indirim', 'unit-adet', 1, 1), ('w2', 'KOD_7', 'Kemer', 'unit-adet', 1, 1), "
       "('w3', 'YOL-3', 'Yol\\Çanta', 'unit-adet', 1, 1), ('w4', 'P-50', 'Pantolon 50 beden', 'unit-adet', 1, 1);"
       "INSERT INTO accounts (id, account_type, code, name, created_at) VALUES "
       "('c3', 'CUSTOMER', 'M_3', 'Yüzde %10 Ltd', 1), ('c4', 'CUSTOMER', 'M-4', 'Ahmet 10 Ltd', 1);");
  struct Case {
    std::string route;
    std::string term;  // percent-encoded
    std::vector<std::string> shown;
    std::vector<std::string> left_out;
  };
  // %25 decodes to %, so %2550 is the term "%50". The underscore terms match codes, KOD_7 and M_3,
  // while the checks look for the names on those rows. The stock case expects no name to be shown
  // and so checks absences alone.
  const Case cases[] = {
      {"/api/v1/products", "%25", {"Gömlek %50"}, {"Kemer", "Pantolon", "Çorap", "IPHONE"}},
      {"/api/v1/products", "%2550", {"Gömlek %50"}, {"Pantolon", "Kemer"}},
      {"/api/v1/products", "_", {"Kemer"}, {"Gömlek", "Pantolon", "Çorap"}},
      {"/api/v1/products", "d_7", {"Kemer"}, {"Gömlek", "Pantolon"}},
      {"/api/v1/products", "%5C", {"Yol"}, {"Kemer", "Gömlek", "Pantolon"}},
      {"/api/v1/products", "%2550%20indirim", {"Gömlek %50"}, {"Pantolon"}},
      {"/api/v1/warehouse/wh-01/stock", "%25", {}, {"Kemer", "Pantolon", "Çorap"}},
      {"/api/v1/accounts", "%25", {"Yüzde %10"}, {"Ahmet", "Öztürk"}},
      {"/api/v1/accounts", "_", {"Yüzde %10"}, {"Ahmet", "Öztürk"}},
  };
  for (const auto& c : cases) {
    auto a = get(c.route + "?q=" + c.term);
    EXPECT_EQ(a.status, 200) << c.route << " " << c.term;
    for (const auto& s : c.shown) EXPECT_NE(a.body.find(s), std::string::npos) << c.route << " " << c.term << "\n" << a.body;
    for (const auto& s : c.left_out) {
      EXPECT_EQ(a.body.find(s), std::string::npos) << c.route << " " << c.term << "\n" << a.body;
    }
  }
}

}  // namespace
}  // namespace pelvaro::test
