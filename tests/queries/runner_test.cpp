/*
 * Runs the query helpers against a small SQLite table and pins down both the values they return
 * and the exact error texts. Row readers turn one column into a typed result, query_row,
 * query_list and query_collect drive them over a statement, and or_default and or_absent reshape
 * the outcome. The tests share one table of four rows whose columns mix storage classes, so that a
 * single SELECT can hit a readable or an unreadable value at will. The last tests turn to the
 * statement cache on the same connection, where the lifetime of a handle decides whether its
 * statement can be reused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "queries/columns.hpp"
#include "queries/runner.hpp"
#include "support/db_fixture.hpp"

namespace pelvaro::queries {
namespace {

// Drops the value of a successful read, so an expected "ok" proves only that the read worked, not
// what it returned. Failures give the bare message, without the prefix that display() adds.
template <class T>
std::string outcome(const db::DbResult<T>& r) {
  return r ? std::string("ok") : r.error().message;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// connection and a newly filled table t.
class RunnerTest : public test::DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    conn_ = inspect();
    // The columns have no declared type, so SQLite applies no conversion and each value keeps the
    // storage class it is written with: c holds a real 1.5, an integer 2 and a text 'x'. Declaring
    // types here could convert values and change which reads fail.
    ASSERT_TRUE(conn_.exec("CREATE TABLE t (a, b, c);"
                           "INSERT INTO t VALUES (1, 'bir', 1.5), (2, NULL, 2), (3, x'00ff', 'x'), (4, 'dört', 2)"));
  }
  db::Connection conn_;
};

using Reader = std::function<std::string(const Row&)>;
// Wraps a reader of any result type into one signature that gives text, so that text, integer,
// flag and real reads fit in the same case table.
template <class F>
Reader reader(F f) {
  return [f](const Row& r) { return outcome(f(r)); };
}

// The messages name the storage class found, the zero-based index and the column's name as the
// query gives it, alias included. The cases expecting "ok" mark the limits: NULL is fine for an
// optional, an integer 2 can be read as a real, and a lookup by name ignores case.
TEST_F(RunnerTest, EachKindRefusesOtherStorageClassesWithTheExactText) {
  struct Case {
    const char* sql;
    Reader read;
    std::string expected;
  } cases[] = {
      {"SELECT b FROM t WHERE a = 2", reader([](const Row& r) { return r.text(0); }),
       "Invalid column type Null at index: 0, name: b"},
      {"SELECT b FROM t WHERE a = 3", reader([](const Row& r) { return r.opt_text(0); }),
       "Invalid column type Blob at index: 0, name: b"},
      {"SELECT a, c FROM t WHERE a = 1", reader([](const Row& r) { return r.integer(1); }),
       "Invalid column type Real at index: 1, name: c"},
      {"SELECT c AS amount FROM t WHERE a = 3", reader([](const Row& r) { return r.opt_integer(0); }),
       "Invalid column type Text at index: 0, name: amount"},
      {"SELECT b FROM t WHERE a = 1", reader([](const Row& r) { return r.flag(0); }),
       "Invalid column type Text at index: 0, name: b"},
      {"SELECT b FROM t WHERE a = 2", reader([](const Row& r) { return r.real(0); }),
       "Invalid column type Null at index: 0, name: b"},
      {"SELECT b FROM t WHERE a = 2", reader([](const Row& r) { return r.opt_text(0); }), "ok"},
      {"SELECT c FROM t WHERE a = 2", reader([](const Row& r) { return r.real(0); }), "ok"},
      {"SELECT A AS Variant_Id FROM t WHERE a = 1", reader([](const Row& r) { return r.integer("variant_ID"); }),
       "ok"},
      {"SELECT a FROM t WHERE a = 1", reader([](const Row& r) { return r.text("sku"); }),
       "Invalid column name: sku"},
      // A repeated name is its first column, also when it is asked for
      // right after the column before its repetition.
      {"SELECT a AS y, b AS x, c AS Y FROM t WHERE a = 1", reader([](const Row& r) -> db::DbResult<std::int64_t> {
         // In this row column 0 holds the integer 1 and column 2 the real 1.5, so resolving "y" to
         // the later Y would end in a type error instead of "ok".
         if (auto x = r.text("x"); !x) return std::unexpected(x.error());
         return r.integer("y");
       }),
       "ok"},
  };
  for (const auto& c : cases) {
    // The callback hands the reader's text back as a successful value, even when that text is a
    // column error. A failure of r itself therefore means that the statement went wrong, not the
    // column.
    auto r = query_row(conn_, c.sql, [&](const Row& row) -> db::DbResult<std::string> { return c.read(row); });
    ASSERT_TRUE(r) << c.sql << ": " << r.error().message;
    EXPECT_EQ(*r, c.expected) << c.sql;
  }
}

TEST_F(RunnerTest, FlagIsExactlyOneWhileBooleanIsAnythingButZero) {
  struct Case {
    // The values 2 and -1 tell the two readers apart: both are true as a boolean and false as a
    // flag.
    int stored;
    bool flag, boolean;
  } cases[] = {{1, true, true}, {0, false, false}, {2, false, true}, {-1, false, true}};
  for (const auto& c : cases) {
    auto f = query_row(conn_, "SELECT ?1", flag_column, c.stored);
    auto b = query_row(conn_, "SELECT ?1", boolean_column, c.stored);
    ASSERT_TRUE(f && b);
    EXPECT_EQ(*f, c.flag) << c.stored;
    EXPECT_EQ(*b, c.boolean) << c.stored;
  }
}

TEST_F(RunnerTest, ColumnsGoToTheNamedMembersInOrderAndTheFirstUnreadableOneEndsTheRead) {
  struct Three {
    std::int64_t a = 0;
    std::optional<std::string> b;
    double c = 0;
    std::string untouched = "kept";
  };
  // Member pointers pair with columns by position, starting at column 0, so their order must
  // follow the SELECT list. The member's type picks the reader: the NULL in b is accepted because
  // the member is optional.
  auto read = [](const Row& r) { return read_columns(r, &Three::a, &Three::b, &Three::c); };
  auto first = query_row(conn_, "SELECT a, b, c FROM t WHERE a = 2", read);
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(first->a, 2);
  EXPECT_EQ(first->b, std::nullopt);
  EXPECT_EQ(first->c, 2.0);
  EXPECT_EQ(first->untouched, "kept");
  // Row 3 has two unreadable columns, a blob in b and a text in c. The error names index 1, which
  // shows that reading stopped at b.
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a, b, c FROM t WHERE a = 3", read)),
            "Invalid column type Blob at index: 1, name: b");

  // From a later column into an existing record; the members not named stay.
  Three into;
  into.a = 7;
  // Reading starts at column 1, so the 4 in column 0 is never stored and into.a keeps its 7.
  auto tail = query_row(conn_, "SELECT a, b FROM t WHERE a = 4", [&](const Row& r) {
    return read_columns_into(r, 1, into, &Three::b);
  });
  ASSERT_TRUE(tail) << tail.error().message;
  EXPECT_EQ(into.a, 7);
  EXPECT_EQ(into.b, "dört");
}

TEST_F(RunnerTest, StatementErrorsCarryTheAccessLayerTexts) {
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t WHERE a = 9", integer_column)), "Query returned no rows");
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t; SELECT 1", integer_column)), "Multiple statements provided");
  // A trailing semicolon followed by blanks does not count as a second statement.
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t WHERE a = 1;  \n", integer_column)), "ok");
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t WHERE a = ?1 AND b = ?2", integer_column, 1)),
            "Wrong number of parameters passed to query. Got 1, needed 2");
  // With too many values the count stops at the first surplus one: three values for no parameter
  // are reported as 1, not 3.
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t", integer_column, 1, 2, 3)),
            "Wrong number of parameters passed to query. Got 1, needed 0");
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t WHERE a = ?1", integer_column, 1, 2)),
            "Wrong number of parameters passed to query. Got 2, needed 1");
  EXPECT_EQ(outcome(query_row(conn_, "SELECT nope FROM t", integer_column)), "no such column: nope");
}

TEST_F(RunnerTest, StrictListFailsWholeWhileTheCollectorSkipsUnreadableRows) {
  // Column b is NULL for a = 2 and a blob for a = 3. The strict list fails at the first of these,
  // while the collector drops both and keeps rows 1 and 4 in order.
  auto text_b = [](const Row& r) { return r.text(1); };
  auto strict = query_list(conn_, "SELECT a, b FROM t ORDER BY a", text_b);
  ASSERT_FALSE(strict);
  EXPECT_EQ(strict.error().display(), "SQLite Veritabanı Hatası: Invalid column type Null at index: 1, name: b");

  auto lenient = query_collect(conn_, "SELECT a, b FROM t ORDER BY a", text_b);
  ASSERT_TRUE(lenient) << lenient.error().message;
  EXPECT_EQ(*lenient, (std::vector<std::string>{"bir", "dört"}));

  // Leniency covers rows only; a statement that cannot be prepared is still an error.
  auto broken = query_collect(conn_, "SELECT a, b FROM missing_table", text_b);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "no such table: missing_table");
}

TEST_F(RunnerTest, OutcomeHelpersDefaultOnlyAMissingRow) {
  auto missing = or_default(query_row(conn_, "SELECT b FROM t WHERE a = 9", text_column), "yedek");
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, "yedek");
  // The row exists here but its value is NULL, so the fallback must not hide the type error.
  auto unreadable = or_default(query_row(conn_, "SELECT b FROM t WHERE a = 2", text_column), "yedek");
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error().message, "Invalid column type Null at index: 0, name: b");

  auto none = or_absent(query_row(conn_, "SELECT b FROM t WHERE a = 9", text_column));
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
  auto broken = or_absent(query_row(conn_, "SELECT b FROM nowhere", text_column));
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message, "no such table: nowhere");
}

// Reads come from the connection's statement cache, found by their text;
// a text of several statements is refused every time, not only the first.
TEST_F(RunnerTest, ReadsReuseCachedStatementsAndRefuseSeveralStatementsEveryTime) {
  sqlite3_stmt* first = nullptr;
  {
    auto st = prepare_one_cached(conn_, "SELECT a FROM t WHERE a = ?1");
    ASSERT_TRUE(st);
    // The raw pointer is kept only for comparison. The inner block ends the handle's life, which
    // gives the statement back to the cache before the same text is asked for again.
    first = st->raw();
  }
  {
    auto again = prepare_one_cached(conn_, "SELECT a FROM t WHERE a = ?1");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->raw(), first);
    // A second user of the same text while the first holds it gets its own.
    auto other = prepare_one_cached(conn_, "SELECT a FROM t WHERE a = ?1");
    ASSERT_TRUE(other);
    EXPECT_NE(other->raw(), first);
  }
  // The second pass catches a text that was refused once but then accepted from the cache.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t; SELECT 1", integer_column)), "Multiple statements provided");
  }
  // A statement handed back mid-read starts afresh with no values bound.
  auto two = query_list(conn_, "SELECT a FROM t WHERE a >= ?1 ORDER BY a", integer_column, std::int64_t{3});
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, (std::vector<std::int64_t>{3, 4}));
  // This runs without a value for ?1 and must report 0 given, rather than quietly work with a
  // value bound by an earlier read.
  EXPECT_EQ(outcome(query_row(conn_, "SELECT a FROM t WHERE a >= ?1 ORDER BY a", integer_column)),
            "Wrong number of parameters passed to query. Got 0, needed 1");
}

// Texts built at run time fill the cache past both caps: it forgets texts
// and finalizes statements instead of growing, and goes on answering.
TEST_F(RunnerTest, TheStatementCacheKeepsAnsweringPastItsCaps) {
  // The number is part of the text, so each pass asks for a different statement, and comparing the
  // result with i would expose a mix-up between them.
  for (int i = 0; i < 3000; ++i) {
    auto r = query_row(conn_, "SELECT " + std::to_string(i), integer_column);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, i);
  }
  // Still answering, from the cache, after the sweep.
  auto r = query_row(conn_, "SELECT a FROM t WHERE a = 4", integer_column);
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 4);
}

}  // namespace
}  // namespace pelvaro::queries
