#include "Records/SchemaCatalogue.h"

#include <gtest/gtest.h>

namespace {

// Texts that differ only where SQLite does not look normalise alike; a
// difference SQLite parses differently never does.
TEST(SchemaCatalogue, NormalisedSqlKeepsEveryTokenSQLiteReads) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"CREATE TABLE t(a INTEGER NOT NULL)", "create   table t ( a integer\n not null )", true},
        {"CREATE TABLE t(a /* note */ INT -- to the end\n)", "CREATE TABLE t(a INT)", true},
        {"CHECK(a<=1)", "CHECK(a < = 1)", false},
        {"CHECK(a||b)", "CHECK(a| |b)", false},
        {"DEFAULT 'A'", "DEFAULT 'a'", false},
        {"DEFAULT 'it''s'", "DEFAULT 'it' 's'", false},
        {"CREATE TABLE \"t\"(a)", "CREATE TABLE t(a)", false},
        {"DEFAULT x'00'", "DEFAULT x '00'", false},
        {"DEFAULT X'AB'", "DEFAULT x'ab'", true},
        {"DEFAULT 1.5", "DEFAULT 1 . 5", false},
        {"DEFAULT 1e-5", "DEFAULT 1e - 5", false},
        {"CREATE TABLE ab(x)", "CREATE TABLE a b(x)", false},
        {"CHECK(a IN (0,1))", "CHECK(a IN(0, 1))", true},
    };
    for (const auto& [a, b, same] : cases) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        EXPECT_EQ(pole::normalisedSql(a) == pole::normalisedSql(b), same)
            << pole::normalisedSql(a) << " / " << pole::normalisedSql(b);
    }
}

}  // namespace
