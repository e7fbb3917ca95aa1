#include "Records/RecordList.h"
#include "Records/RecordSearch.h"
#include "Records/Statement.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using norv::test::StoreFixture;
using pole::Inspection;

// Ids 1-4, 51-54, ..., 20001-20004; the odd ones have the pole numbers "F1"
// and "F3", the even ones none.
void insertManyRecords(StoreFixture& f) {
    norv::test::insertAlternatingRecords(f);
    std::string copies = "BEGIN; CREATE TABLE copied AS SELECT * FROM inspections;";
    for (int copy = 0; copy < 400; ++copy)
        copies += "UPDATE copied SET id=id+50, uuid=uuid||'c'; INSERT INTO inspections SELECT * FROM copied;";
    f.query(copies + "DROP TABLE copied; COMMIT;");
}

std::vector<Inspection> incremental(pole::RecordSearch& search) {
    std::vector<Inspection> records = search.first();
    for (auto& record : search.takeRest()) records.push_back(std::move(record));
    return records;
}

// The first screenful and the rest read behind it make up exactly the list
// the search gives at once, whatever the screenful's size, the text, or the
// state of the connection.
TEST(RecordSearch, FirstAndRestEqualTheWholeSearch) {
    StoreFixture f;
    insertManyRecords(f);
    const std::pair<std::string, std::size_t> texts[] = {{"", 1604}, {"F", 802}, {"F3", 401}, {"1", 401},
                                                         {"20003", 1},  {"f", 0}};
    const auto check = [&f, &texts](const std::string& state) {
        for (const auto& [text, listed] : texts) {
            const auto whole = f.db().searchInspections(text);
            if (state != "inside a transaction") {
                EXPECT_EQ(whole.size(), listed) << state << " " << text;
            }
            const std::size_t count = whole.size();
            for (const std::size_t firstCount : {std::size_t{0}, std::size_t{1}, std::size_t{20}, count, count + 1}) {
                pole::RecordSearch search(f.db(), text, firstCount);
                EXPECT_EQ(search.first().size(), std::min(firstCount, count)) << state << " " << text;
                EXPECT_EQ(incremental(search), whole) << state << " " << text << " first " << firstCount;
                EXPECT_TRUE(search.takeRest().empty()) << "the rest is handed over once";
            }
        }
    };
    check("alone");
    {
        // Another program holds the write lock: the search reads on the
        // store's connection.
        pole::Database other(f.file, "Pat Lee", "Eastern Standard Time", false);
        pole::execSql(other.connection(), "BEGIN IMMEDIATE");
        check("beside a writer");
        pole::execSql(other.connection(), "COMMIT");
    }
    {
        // Changes not yet committed are found as the store's own read finds them.
        pole::SavepointGuard open(f.db().connection());
        pole::execSql(f.db().connection(), "UPDATE inspections SET pole_number='F9' WHERE id=20002");
        pole::RecordSearch search(f.db(), "F9", 20);
        ASSERT_EQ(search.first().size(), 1u);
        EXPECT_EQ(search.first().front().id, 20002);
        check("inside a transaction");
    }
}

// A search given up before its rest is read stops without waiting for it;
// records committed after it began are not among its rest.
TEST(RecordSearch, RestComesFromTheSnapshotOfTheFirstScreenful) {
    StoreFixture f;
    insertManyRecords(f);
    const auto before = f.db().searchInspections("F");
    {
        pole::RecordSearch abandoned(f.db(), "", 1);
        EXPECT_EQ(abandoned.first().size(), 1u);
    }
    pole::RecordSearch search(f.db(), "F", 10);
    f.query("DELETE FROM inspections WHERE id<1000");
    EXPECT_EQ(incremental(search), before);
    EXPECT_LT(f.db().searchInspections("F").size(), before.size());
}

// A record at the largest id SQLite stores is listed and found like any
// other, by the whole search, its first screenful and its rest.
TEST(RecordSearch, ARecordAtTheHighestIdIsListedAndFound) {
    StoreFixture f;
    norv::test::insertAlternatingRecords(f);
    const std::string highest = "9223372036854775807";
    f.query("UPDATE inspections SET id=" + highest + " WHERE id=4");
    ASSERT_EQ(f.query("SELECT count(*), max(id) FROM inspections"), "4|" + highest + "\n");
    const auto ids = [](const std::vector<Inspection>& records) {
        std::string text;
        for (const auto& record : records) text += std::to_string(record.id) + " ";
        return text;
    };
    const std::string newestFirst = highest + " 3 2 1 ";
    EXPECT_EQ(ids(f.db().searchInspections("")), newestFirst);
    EXPECT_EQ(ids(f.db().searchInspections(highest)), highest + " ");
    EXPECT_EQ(pole::listRecords(f.db().connection()).front().id, std::numeric_limits<std::int64_t>::max());
    for (const std::size_t firstCount : {std::size_t{0}, std::size_t{1}, std::size_t{4}}) {
        pole::RecordSearch search(f.db(), "", firstCount);
        EXPECT_EQ(ids(incremental(search)), newestFirst) << "first " << firstCount;
        pole::RecordSearch byId(f.db(), highest, firstCount);
        EXPECT_EQ(ids(incremental(byId)), highest + " ") << "first " << firstCount;
    }
}

TEST(RecordSearch, ListingHoldsEachRecordsIdAndStatusNewestFirst) {
    StoreFixture f;
    norv::test::insertAlternatingRecords(f);
    f.query("UPDATE inspections SET status='Completed' WHERE id % 3 = 0");
    std::vector<pole::RecordListing> expected;
    for (const auto& record : f.db().searchInspections("")) expected.push_back({record.id, record.status});
    EXPECT_EQ(pole::listRecords(f.db().connection()), expected);
    f.query("DELETE FROM inspections");
    EXPECT_TRUE(pole::listRecords(f.db().connection()).empty());
}

}  // namespace
