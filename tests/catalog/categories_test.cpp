/*
 * Checks creating and deleting categories by calling the functions on the fixture's database, then
 * reading the tables back with SQL. The answer alone is not enough: a refused call must also leave
 * the rows as they were. Products are seeded directly, with a known time, so that a side effect on
 * them shows.
 */
#include "catalog/catalog_fixture.hpp"
#include "catalog/categories.hpp"

namespace pelvaro::catalog {
namespace {

using testing::matches;

class CategoriesTest : public testing::CatalogFixture {};

TEST_F(CategoriesTest, CreateTrimsAndTakesTheParentAsGiven) {
  auto top = create_category(state(), "  Gömlek  ", std::nullopt);
  ASSERT_TRUE(top) << top.error().display();
  EXPECT_TRUE(matches(top->id, "cat-[0-9]+-[0-9a-f]{8}")) << top->id;
  EXPECT_EQ(top->name, "Gömlek");
  EXPECT_FALSE(top->parent_id);

  auto child = create_category(state(), "Keten", top->id);
  ASSERT_TRUE(child);
  EXPECT_EQ(child->parent_id, top->id);
  EXPECT_EQ(query_text("SELECT parent_id FROM categories WHERE id = '" + child->id + "'"), top->id);

  // A name of blanks is trimmed to nothing and still accepted.
  auto blank = create_category(state(), "   ", std::nullopt);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->name, "");

  // An empty parent id is not taken as "no parent": it is looked up like an unknown one and
  // refused.
  for (const std::string parent : {"cat-yok", ""}) {
    auto orphan = create_category(state(), "Yetim", parent);
    ASSERT_FALSE(orphan);
    EXPECT_EQ(orphan.error().display(), "Kayıt Bulunamadı: Üst kategori bulunamadı: " + parent);
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE name = 'Yetim'"), 0);
}

TEST_F(CategoriesTest, DeleteDetachesProductsAndRefusesAParent) {
  for (const char* id : {"p1", "p2", "p3"}) {
    seed_product(id, std::string("K-") + id);
    exec(std::string("UPDATE products SET category_id = 'cat-gida' WHERE id = '") + id + "'");
  }
  ASSERT_TRUE(delete_category(state(), "cat-gida"));
  // The products stay and lose their category, and updated_at is still the seeded 100, so
  // detaching does not count as an edit.
  EXPECT_EQ(count("SELECT COUNT(*) FROM products WHERE category_id IS NULL AND updated_at = 100"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE id = 'cat-gida'"), 0);
  // Deleting an id that does not exist succeeds.
  ASSERT_TRUE(delete_category(state(), "cat-yok"));

  exec("INSERT INTO categories (id, name, parent_id) VALUES ('cat-alt', 'Alt', 'cat-tekstil')");
  exec("UPDATE products SET category_id = 'cat-tekstil' WHERE id = 'p1'");
  auto refused = delete_category(state(), "cat-tekstil");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "SQLite Veritabanı Hatası: Kayıt, bulunmayan bir kayda bağlanıyor ya da başka kayıtlar ona bağlı. Seçilen kayıtların hâlâ var olduğunu kontrol edip yeniden deneyin.");
  // A refused delete must not leave p1 detached either.
  EXPECT_EQ(query_text("SELECT category_id FROM products WHERE id = 'p1'"), "cat-tekstil");
  EXPECT_EQ(count("SELECT COUNT(*) FROM categories WHERE id = 'cat-tekstil'"), 1);
}

}  // namespace
}  // namespace pelvaro::catalog
