/*
 * Checks the unit list route: its order, its total and its answer when a row cannot be read.
 */
#include <gtest/gtest.h>

#include "api_fixture.hpp"

namespace pelvaro::test {
namespace {

class UnitsRoute : public ApiFixture {
 protected:
  void SetUp() override {
    ApiFixture::SetUp();
    // Clears the seeded units that no product uses, so the lists below hold just the rows each
    // test inserts.
    exec("DELETE FROM units WHERE id NOT IN (SELECT unit_id FROM products)");
  }
};

TEST_F(UnitsRoute, ListsUnitsByCodeInByteOrder) {
  // Inserted out of order on purpose. Capitals sort before small letters in byte order, so "adet"
  // comes after "KG".
  exec("INSERT INTO units (id, name, code) VALUES ('u3', 'adet küçük', 'adet'), ('u1', 'Adet', 'ADET'), "
       "('u2', 'Kilogram', 'KG')");
  auto a = get("/api/v1/units?ignored=yes");
  EXPECT_EQ(a.status, 200);
  EXPECT_EQ(a.body,
            R"({"data":[{"code":"ADET","id":"u1","name":"Adet"},{"code":"KG","id":"u2","name":"Kilogram"},)"
            R"({"code":"adet","id":"u3","name":"adet küçük"}],"total":3})");
}

TEST_F(UnitsRoute, UnreadableRowFailsTheWholeList) {
  // x'4142' is a blob, not text, so the name of u2 cannot be read. The good row u1 must not be
  // returned as a partial list.
  exec("INSERT INTO units (id, name, code) VALUES ('u1', 'Adet', 'ADET'), ('u2', x'4142', 'KG')");
  auto a = get("/api/v1/units");
  EXPECT_EQ(a.status, 500);
  EXPECT_TRUE(a.body.starts_with(R"({"error":"Internal Database Error","message":"SQLite Veritabanı Hatası: )"))
      << a.body;
}

}  // namespace
}  // namespace pelvaro::test
