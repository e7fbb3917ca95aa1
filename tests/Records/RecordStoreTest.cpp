/*
 * Takes records through creation, saving, completion, search and deletion against a SQLite
 * database, and checks what each step leaves in the row. createInspection inserts a row and hands
 * back an object; the tests change that object, pass it to a save or completion call, and then
 * read the row through the store or by plain SQL. The object and the row are separate, so a status
 * changed by the store shows only after loading again. Further tests compare the ways of reading
 * many records, on one connection or shared over several, with loading each record alone.
 */
#include "Platform/Guid.h"
#include "RecordFields.h"
#include "Records/RecordList.h"
#include "Records/RecordStore.h"
#include "Records/Statement.h"
#include "StoreTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace {

using norv::test::fieldCount;
using norv::test::completable;
using norv::test::refusalOf;
using norv::test::StoreFixture;
using pole::Inspection;
using pole::InspectionStatus;

// sys_days counts in UTC, so the moments built here do not depend on the time zone of the machine
// running the tests.
std::chrono::system_clock::time_point utc(int y, unsigned m, unsigned d, int h, int min, int ms = 0) {
    using namespace std::chrono;
    return sys_days(year(y) / month(m) / day(d)) + hours(h) + minutes(min) + milliseconds(ms);
}

TEST(RecordStore, ScenarioCreateSaveCompleteSearchDelete) {
    StoreFixture f;
    // An empty database gives the default header with the assigned inspector.
    auto first = f.db().createInspection();
    EXPECT_EQ(first.id, 1);
    EXPECT_TRUE(pole::platform::isGuidText(first.uuid));
    EXPECT_EQ(first.header.customer, "Wrenholt Electric Cooperative");
    EXPECT_EQ(first.header.inspector, "Pat Lee");
    EXPECT_EQ(first.status, InspectionStatus::Draft);
    EXPECT_EQ(f.query("SELECT uuid,created_local,status,customer,inspector,location FROM inspections"),
              first.uuid + "|" + first.created_local + "|Draft|Wrenholt Electric Cooperative|Pat Lee|\n");

    // A save with problems stays a draft; every column group is written.
    first.header.weather = "Sunny 12mph-NW 45F";
    first.header.map_number = "M-7";
    first.header.location = "Elm St";
    first.header.job_number = "J-9";
    first.header.township = 5;
    first.header.range_number = 12;
    first.header.section = 3;
    first.header.side = "NE";
    first.pole_number = "P-12";
    // The keys of fields are column names. EDM is given as text but lands in the row as an
    // integer, which typeof(EDM) in the query below confirms.
    first.fields = {{"species", "SP"}, {"header_township", "5N"}, {"EDM", "150"}};
    first.construction_codes = {"B2", "A1"};
    first.ext_int[0] = 42;
    first.ext_bool[1] = true;
    first.ext_text[4] = "note";
    first.ext_float[2] = 2.5;
    f.db().saveInspection(first);
    // Array positions start at 0 and column names at 1: ext_int[0] is read from ext_int_1 and
    // ext_text[4] from ext_text_5. The codes given as B2, A1 are stored as "A1,B2", and a column
    // that was never set, such as vintage, stays NULL.
    EXPECT_EQ(f.query("SELECT status,weather,map_number,township,range_number,section,side,job_number,pole_number,"
                      "species,header_township,EDM,typeof(EDM),construction_codes,inspection_methods,ext_int_1,"
                      "ext_bool_2,ext_text_5,ext_float_3,vintage IS NULL FROM inspections WHERE id=1"),
              "Draft|Sunny 12mph-NW 45F|M-7|5|12|3|NE|J-9|P-12|SP|5N|150|integer|A1,B2||42|1|note|2.5|1\n");

    // Completion stores Completed and clears the typed township/range/section.
    auto done = completable(first);
    f.db().completeInspection(done);
    EXPECT_EQ(f.query("SELECT status,pole_number,header_township IS NULL,vintage,inspection_methods FROM inspections"),
              "Completed|P-100|1|1975|Sound & Bore\n");
    EXPECT_EQ(done.status, InspectionStatus::Draft);  // the caller's object is untouched

    // A new record copies the newest header, keeps the weather's condition
    // and clears the location.
    const auto second = f.db().createInspection();
    EXPECT_EQ(second.id, 2);
    // "A-1" came in with the completed copy of record 1 and replaced its earlier "J-9", so the
    // header is taken from the row as last saved. The weather shrinks from "Sunny 12mph-NW 45F" to
    // "Sunny".
    EXPECT_EQ(second.header.job_number, "A-1");
    EXPECT_EQ(second.header.weather, "Sunny");
    EXPECT_EQ(second.header.map_number, "M-7");
    EXPECT_EQ(second.header.township, 5);
    EXPECT_EQ(second.header.location, "");
    EXPECT_EQ(f.query("SELECT customer,weather,map_number,location,township,side,status,pole_number FROM inspections "
                      "WHERE id=2"),
              "Wrenholt Electric Cooperative|Sunny|M-7||5|NE|Draft|\n");

    // Search: the pole-number text anywhere (case-sensitive) or the id.
    for (int i = 3; i <= 13; ++i) {
        // Here i equals the id the record gets. A search for "12" then meets "A-120" at id 5 and
        // "X1200" at id 12, while the other numbers, such as "X1100" and "X1300", do not contain
        // it.
        auto record = f.db().createInspection();
        record.pole_number = i == 5 ? "A-120" : (i == 6 ? "AB-3" : "X" + std::to_string(i * 100));
        f.db().saveInspection(record);
    }
    std::vector<std::int64_t> ids;
    for (const auto& record : f.db().searchInspections("12")) ids.push_back(record.id);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{12, 5}));  // id 1 now holds P-100
    // An empty text matches every record, including record 2, which has no pole number.
    EXPECT_EQ(f.db().searchInspections("").size(), 13u);
    EXPECT_EQ(f.db().searchInspections("").front().id, 13);
    // "AB-3" at id 6 would match if case were ignored.
    EXPECT_TRUE(f.db().searchInspections("ab").empty());

    // Delete needs the right uuid.
    EXPECT_FALSE(f.db().deleteDraft(1, second.uuid));
    EXPECT_EQ(f.query("SELECT count(*) FROM inspections"), "13\n");
    EXPECT_TRUE(f.db().deleteDraft(1, first.uuid));
    EXPECT_EQ(f.query("SELECT count(*) FROM inspections WHERE id=1"), "0\n");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().loadInspection(1); }), "Inspection not found");
    // Saving never brings a deleted row back; an object whose row is gone is refused.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().saveInspection(first); }), "Record no longer exists");
}

TEST(RecordStore, RecordRoundTripsThroughItsRow) {
    StoreFixture f;
    auto record = f.db().createInspection();
    record.pole_number = "P-1";
    record.notes = "leaning";
    record.fields = {{"species", "DF"}, {"header_range", "12W"}, {"drawing_strokes", "1,2;3,4"}};
    record.construction_codes = {"C5"};
    record.inspection_methods = {"Visual", "Sound & Bore"};
    // Gaps between values must come back as gaps. In the same way the empty text and the false
    // further down are values of their own and must not turn into nullopt.
    record.ext_int = {1, std::nullopt, -7, std::nullopt, 9};
    // 0.1 has no exact binary form, so the comparison at the end holds only if the very same
    // double comes back.
    record.ext_float[0] = 0.1;
    record.ext_text[2] = "";
    record.ext_bool = {false, true, std::nullopt, std::nullopt, std::nullopt};
    pole::GpsReading gps;
    gps.latitude = 44.5;
    gps.longitude = -93.25;
    gps.dateTimeUtc = "2024-05-01T12:00:00Z";
    gps.horizontalAccuracy = 3.5;
    gps.positionSource = 1;
    gps.satellitesUsed = 9;
    gps.hdop = 0.8;
    gps.fixQuality = 2;
    gps.accuracyMethod = 3;
    record.gps = gps;
    f.db().saveInspection(record);
    // Comparing whole objects also covers what the test never set, such as the uuid and the
    // creation time.
    EXPECT_EQ(f.db().loadInspection(record.id), record);
}

// Every record read in one pass is exactly the record loaded on its own, also
// when a record without optional values follows one with all of them.
TEST(RecordStore, OnePassReadEqualsLoadingEachRecord) {
    StoreFixture f;
    // Records 1 and 3 carry all optional values, 2 and 4 none. Newest first, the order is 4, 3, 2,
    // 1, so anything left over from record 3 would show up in record 2.
    norv::test::insertAlternatingRecords(f);
    // The parts are compared one by one so that a failure names the part that differs; the whole
    // comparison at the end catches a member missing from this list.
    const auto compare = [&](const Inspection& read) {
        SCOPED_TRACE(read.uuid);
        const auto alone = f.db().loadInspection(read.id);
        EXPECT_EQ(read.uuid, alone.uuid);
        EXPECT_EQ(read.created_local, alone.created_local);
        EXPECT_EQ(read.status, alone.status);
        EXPECT_EQ(read.header.township, alone.header.township);
        EXPECT_EQ(read.header.range_number, alone.header.range_number);
        EXPECT_EQ(read.header.section, alone.header.section);
        EXPECT_EQ(read.header, alone.header);
        EXPECT_EQ(read.pole_number, alone.pole_number);
        EXPECT_EQ(read.notes, alone.notes);
        EXPECT_EQ(read.gps, alone.gps);
        EXPECT_EQ(read.fields, alone.fields);
        EXPECT_EQ(read.construction_codes, alone.construction_codes);
        EXPECT_EQ(read.inspection_methods, alone.inspection_methods);
        EXPECT_EQ(read.ext_int, alone.ext_int);
        EXPECT_EQ(read.ext_float, alone.ext_float);
        EXPECT_EQ(read.ext_text, alone.ext_text);
        EXPECT_EQ(read.ext_bool, alone.ext_bool);
        EXPECT_EQ(read, alone);
    };
    const auto records = f.db().searchInspections("");
    std::vector<std::int64_t> ids;
    for (const auto& record : records) {
        ids.push_back(record.id);
        compare(record);
    }
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 3, 2, 1}));
    ids.clear();
    // The same records arrive here one at a time through a callback instead of as a finished
    // vector, and must have the same order and content.
    f.db().forEachInspection("", [&](const Inspection& record) {
        ids.push_back(record.id);
        compare(record);
    });
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 3, 2, 1}));

    // The loaded records themselves hold what their rows hold.
    const auto full = f.db().loadInspection(3);
    const auto empty = f.db().loadInspection(2);
    // Fixed values are needed because two reads that lose the same column would still equal each
    // other.
    EXPECT_EQ(full.header.township, 13);
    EXPECT_EQ(fieldCount(full.fields), 41u);
    ASSERT_TRUE(full.gps);
    // A stored false must stay distinct from a value that is absent.
    EXPECT_EQ(full.ext_bool[1], false);
    EXPECT_EQ(empty.header.township, std::nullopt);
    EXPECT_EQ(empty.header.section, std::nullopt);
    EXPECT_EQ(fieldCount(empty.fields), 0u);
    EXPECT_FALSE(empty.gps);
    EXPECT_EQ(empty.ext_int, (std::array<std::optional<std::int64_t>, 5>{}));
}

// Ids spread wide enough that the whole list, or the records a search text
// matches, is read in runs on several connections: every record still
// equals its own load, newest first. A
// transaction's own changes and another writer's lock leave the read to the
// database's own connection.
TEST(RecordStore, ListReadInRunsEqualsLoadingEachRecord) {
    // The checks below demand that the work is really split, which is not expected of a single
    // processor. hardware_concurrency may also return 0 when the number is unknown, and that skips
    // the test as well.
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    StoreFixture f;
    norv::test::insertAlternatingRecords(f);
    // An empty optional means that the read was not split, not that it failed or found nothing;
    // searchInspections still returns the records in those cases.
    const auto inRuns = [&f] { return pole::readAllRecordsInParallel(f.db().connection(), f.file); };
    EXPECT_FALSE(inRuns()) << "four records are read on one connection";
    // Going through a side table allows id and uuid to be changed before the rows go back in, so
    // no copy collides with its original. Ids 1 to 4 gain the partners 5001 to 5004.
    f.query("CREATE TABLE copied AS SELECT * FROM inspections;"
            "UPDATE copied SET id=id+5000, uuid=uuid||'b';"
            "INSERT INTO inspections SELECT * FROM copied; DROP TABLE copied;");
    const std::vector<std::int64_t> expected = {5004, 5003, 5002, 5001, 4, 3, 2, 1};
    const auto idsOf = [](const std::vector<Inspection>& records) {
        std::vector<std::int64_t> ids;
        for (const auto& record : records) ids.push_back(record.id);
        return ids;
    };

    const auto records = inRuns();
    ASSERT_TRUE(records);
    EXPECT_EQ(idsOf(*records), expected);
    for (const auto& record : *records) EXPECT_EQ(record, f.db().loadInspection(record.id)) << record.id;
    EXPECT_EQ(fieldCount((*records)[1].fields), 41u);  // 5003 copies the full record 3
    // Index 2 is 5002, a copy of the empty record 2, and it follows the full 5003 in the list.
    EXPECT_EQ(fieldCount((*records)[2].fields), 0u);
    EXPECT_EQ(f.db().searchInspections(""), *records);
    // A search text matches in runs as on one connection: the pole numbers
    // "F1" and "F3" of the odd records (case-sensitive) or the id in decimal.
    const std::pair<std::string, std::vector<std::int64_t>> searches[] = {
        {"F", {5003, 5001, 3, 1}}, {"F3", {5003, 3}}, {"3", {5003, 3}}, {"5003", {5003}}, {"f", {}}, {"F35", {}}};
    // "3" finds record 3, and also 5003 through its pole number "F3"; an id counts only when it
    // matches in full, so "5003" finds just one. "f" and "F35" match nothing, yet the result must
    // be present and hold an empty list, which differs from a read that was not split.
    for (const auto& [text, ids] : searches) {
        std::vector<Inspection> alone;
        f.db().forEachInspection(text, [&](const Inspection& record) { alone.push_back(record); });
        const auto matching = pole::readAllRecordsInParallel(f.db().connection(), f.file, text);
        ASSERT_TRUE(matching) << text;
        EXPECT_EQ(idsOf(*matching), ids) << text;
        EXPECT_EQ(*matching, alone) << text;
        EXPECT_EQ(f.db().searchInspections(text), alone) << text;
    }

    {
        // Not yet committed: only this connection sees the new record.
        pole::SavepointGuard open(f.db().connection());
        // Other connections cannot see this row before it is committed, so a split read would miss
        // it. The read has to stay on this connection, where the ninth record comes first.
        const auto added = f.db().createInspection();
        EXPECT_FALSE(inRuns());
        const auto inside = f.db().searchInspections("");
        ASSERT_EQ(inside.size(), expected.size() + 1);
        // The record disappears again when the savepoint's scope ends: the next block expects the
        // original eight.
        EXPECT_EQ(inside.front().id, added.id);
    }
    {
        // Another program holds the write lock and has changed a record.
        pole::Database other(f.file, "Pat Lee", "Eastern Standard Time", false);
        // BEGIN IMMEDIATE takes the write lock at once instead of at the first change.
        pole::execSql(other.connection(), "BEGIN IMMEDIATE");
        pole::execSql(other.connection(), "DELETE FROM inspections WHERE id=1");
        EXPECT_FALSE(inRuns());
        // The other connection's delete is not committed yet, so record 1 must still be listed.
        EXPECT_EQ(idsOf(f.db().searchInspections("")), expected);
        pole::execSql(other.connection(), "COMMIT");
    }
    ASSERT_TRUE(inRuns());
    // After the commit reading in runs works again, and the last expected id, 1, is gone.
    EXPECT_EQ(idsOf(*inRuns()), std::vector<std::int64_t>(expected.begin(), expected.end() - 1));
}

// Many matches are shared out over several connections, a few read on the
// store's own: either way the records equal those read on one connection.
TEST(RecordStore, ManyMatchesReadInRunsEqualTheOneConnectionRead) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor";
    StoreFixture f;
    norv::test::insertAlternatingRecords(f);
    // Ids 1-4, 51-54, ..., 20001-20004; the odd ones "F1" and "F3".
    f.query("CREATE TABLE copied AS SELECT * FROM inspections");
    // Each round moves the side table on by 50 ids and lengthens the uuids by one letter, so that
    // ids and uuids stay unique. With the originals that makes 401 groups of four, or 1604
    // records.
    for (int copy = 0; copy < 400; ++copy)
        f.query("UPDATE copied SET id=id+50, uuid=uuid||'c'; INSERT INTO inspections SELECT * FROM copied");
    f.query("DROP TABLE copied");
    // Every group has one "F1" and one "F3", hence 802 matches for "F" and 401 for "F3". Searching
    // "1" also matches the id of record 1, but that record already counts through its "F1", so the
    // number stays 401.
    const std::pair<std::string, std::size_t> searches[] = {{"", 1604}, {"F", 802}, {"F3", 401}, {"1", 401}};
    for (const auto& [text, count] : searches) {
        std::vector<Inspection> alone;
        f.db().forEachInspection(text, [&](const Inspection& record) { alone.push_back(record); });
        const auto matching = pole::readAllRecordsInParallel(f.db().connection(), f.file, text);
        ASSERT_TRUE(matching) << text;
        EXPECT_EQ(matching->size(), count) << text;
        EXPECT_EQ(*matching, alone) << text;
    }
}

TEST(RecordStore, CreatedLocalIsTheConfiguredZonesTime) {
    // Eastern time is five hours behind in January, so 03:30 falls on the previous day and year.
    // The 7 is in milliseconds and must be padded to ".007".
    EXPECT_EQ(pole::formatCreatedLocal("Eastern Standard Time", utc(2024, 1, 1, 3, 30, 7)), "2023-12-31T22:30:00.007");
    EXPECT_EQ(pole::formatCreatedLocal("Hawaiian Standard Time", utc(2024, 12, 31, 23, 59, 999)),
              "2024-12-31T13:59:00.999");
    EXPECT_EQ(refusalOf<std::runtime_error>([] { pole::formatCreatedLocal("Nowhere", utc(2024, 1, 1, 0, 0)); }),
              "Select a supported US time zone.");

    StoreFixture f;
    // The text has fixed widths and puts the year first, so within one zone offset its
    // alphabetical order is its order in time, and two readings around the call bound the creation
    // time.
    const auto before = pole::formatCreatedLocal("Eastern Standard Time", std::chrono::system_clock::now());
    const auto record = f.db().createInspection();
    const auto after = pole::formatCreatedLocal("Eastern Standard Time", std::chrono::system_clock::now());
    EXPECT_LE(before, record.created_local);
    EXPECT_LE(record.created_local, after);
}

TEST(RecordStore, WeatherProviderResultReplacesTheCopiedWeather) {
    StoreFixture f;
    auto first = f.db().createInspection();
    first.header.weather = "Rain";
    first.header.location = "Oak Rd";
    f.db().saveInspection(first);
    std::string seenLocation;
    // The provider returns an empty text on purpose: even that must replace the "Rain" that would
    // otherwise be carried over.
    f.db().setWeatherProvider([&](const pole::Header& header) {
        seenLocation = header.location;
        return std::string{};
    });
    EXPECT_EQ(f.db().createInspection().header.weather, "");
    EXPECT_EQ(seenLocation, "Oak Rd");  // the provider sees the copied location
}

TEST(RecordStore, GpsColumnsFollowTheSwitch) {
    StoreFixture f;
    auto record = f.db().createInspection();
    pole::GpsReading gps;
    gps.latitude = 10.0;
    gps.longitude = 20.0;
    record.gps = gps;
    f.db().saveInspection(record);

    // With the switch off a save goes through but leaves the coordinates alone, so the 11.0 set
    // next never reaches the row.
    f.db().setGpsEnabled(false);
    record.gps->latitude = 11.0;
    f.db().saveInspection(record);
    f.db().setGpsEnabled(true);
    // With the switch on again, a record without a reading does not clear the stored position:
    // 10.0 and 20.0 stay.
    record.gps.reset();
    f.db().saveInspection(record);
    EXPECT_EQ(f.query("SELECT latitude,longitude,GPSPositionSource IS NULL FROM inspections"), "10.0|20.0|1\n");

    struct Case {
        double latitude, longitude;
        std::string error;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The limits of 90 and 180 degrees are themselves allowed. NaN needs its own row because every
    // ordering comparison with it is false, so a test for "too small or too large" alone would let
    // it pass.
    const std::vector<Case> cases = {
        {90.0, -180.0, "(no error)"},
        {-90.0, 180.0, "(no error)"},
        {90.0001, 0.0, "Invalid longitude or latitude."},
        {0.0, -180.0001, "Invalid longitude or latitude."},
        {0.0, nan, "Invalid longitude or latitude."},
        {std::numeric_limits<double>::infinity(), 0.0, "Invalid longitude or latitude."},
    };
    for (const auto& c : cases) {
        pole::GpsReading reading;
        reading.latitude = c.latitude;
        reading.longitude = c.longitude;
        EXPECT_EQ(refusalOf<std::invalid_argument>([&] { f.db().setGpsPosition(record.id, reading); }), c.error) << c.latitude;
    }
    // These are the values of the second row, the last one accepted; the four refused readings
    // after it changed nothing.
    EXPECT_EQ(f.query("SELECT latitude,longitude FROM inspections"), "-90.0|180.0\n");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().setGpsPosition(99, gps); }), "Record no longer exists.");
    f.db().setGpsEnabled(false);
    // Setting a position directly while the switch is off is an error, whereas saving a whole
    // record quietly skips the coordinates.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().setGpsPosition(record.id, gps); }),
              "GPS is disabled; coordinates were not changed.");
}

TEST(RecordStore, LegacyTreatmentFlagIsStoredOnlyWithoutACount) {
    struct Case {
        pole::FieldMap fields;
        std::string stored;
    };
    // A count that is filled in wins and the flag is dropped; an empty count is treated as none. A
    // flag of "yes" is not stored at all.
    const std::vector<Case> cases = {
        {{{"boron", "1"}, {"boron_count", "2"}}, "|2\n"},
        {{{"boron", "1"}}, "1|\n"},
        {{{"boron", "1"}, {"boron_count", ""}}, "1|\n"},
        {{{"boron", "yes"}}, "|\n"},
    };
    StoreFixture f;
    auto record = f.db().createInspection();
    for (const auto& c : cases) {
        // All cases go to the same row, so each save must also clear what the one before it left:
        // the 2 from the first case has to be gone in the second.
        record.fields = c.fields;
        f.db().saveInspection(record);
        EXPECT_EQ(f.query("SELECT boron,boron_count FROM inspections"), c.stored);
    }
}

TEST(RecordStore, CompletionRefusalJoinsEveryMessageAndWritesNothing) {
    StoreFixture f;
    // completable fills only the object. The row stays as created, so an empty pole number at the
    // end proves that the refused completions wrote nothing.
    auto record = completable(f.db().createInspection());
    record.fields.erase("species");
    record.fields.erase("preservative");
    record.fields.erase("class");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().completeInspection(record); }),
              "species is required. preservative is required. class is required. ");
    record.header.weather.clear();
    // rfind with position 0 tests for a prefix: the weather message must come ahead of those for
    // the three missing fields.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().completeInspection(record); }).rfind("Weather", 0), 0u);
    EXPECT_EQ(f.query("SELECT status,pole_number FROM inspections"), "Draft|\n");
}

TEST(RecordStore, SavingAFailingCompletedRecordMakesItADraftAgain) {
    StoreFixture f;
    auto record = completable(f.db().createInspection());
    f.db().completeInspection(record);
    record = f.db().loadInspection(record.id);
    ASSERT_EQ(record.status, InspectionStatus::Completed);
    record.fields["header_section"] = "7";
    f.db().saveInspection(record);  // passes: the typed section is not kept
    EXPECT_EQ(f.query("SELECT status,header_section IS NULL FROM inspections"), "Completed|1\n");
    // The object still has the typed section "7", which the last save left out of the row. Now
    // that the record fails the completion rules it is stored as a draft, and a draft keeps that
    // value.
    record.fields.erase("species");
    f.db().saveInspection(record);
    EXPECT_EQ(f.query("SELECT status,header_section,species IS NULL FROM inspections"), "Draft|7|1\n");
    EXPECT_EQ(record.status, InspectionStatus::Completed);
    // The row is a draft by now, but the object still says Completed, and saveDraft goes by the
    // object it is given.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().saveDraft(record, {}); }),
              "Only a draft can be saved without completion validation.");
}

TEST(RecordStore, FailedSaveLeavesTheStoredRecordAsItWas) {
    StoreFixture f;
    auto record = f.db().createInspection();
    record.pole_number = "P-1";
    record.header.map_number = "M-1";
    f.db().saveInspection(record);
    // The entire row is kept as text so that a change in any column would show at the end.
    const auto stored = f.query("SELECT * FROM inspections");

    auto broken = record;
    broken.pole_number = "P-2";
    broken.header.map_number = "M-2";
    // "P-2" and "M-2" are acceptable on their own, so they would reach the row if a save could
    // succeed in part.
    broken.fields["EDM"] = "12.5";  // refused by the column's check
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().saveInspection(broken); }).rfind("CHECK constraint failed", 0), 0u);
    // EDM is made valid again so that the length of the pole number is the only thing left to
    // refuse.
    broken.fields["EDM"] = "1";
    broken.pole_number = "12345678901234567";  // 17 characters
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { f.db().saveInspection(broken); }).rfind("CHECK constraint failed", 0), 0u);
    EXPECT_EQ(f.query("SELECT * FROM inspections"), stored);
}

TEST(RecordStore, NeighboursAreChosenById) {
    StoreFixture f;
    // With no records at all the answer is empty, not an exception.
    EXPECT_FALSE(f.db().latestDraft());
    const auto a = f.db().createInspection();
    // The later record is completed, so latestDraft has to pass over it and return the older one.
    const auto b = completable(f.db().createInspection());
    f.db().completeInspection(b);
    EXPECT_FALSE(f.db().previousInspection(a.id));
    EXPECT_EQ(f.db().previousInspection(b.id)->id, a.id);
    EXPECT_EQ(f.db().latestDraft()->id, a.id);
    // Given an id, the new record copies that record's header. Without one it would start from the
    // newest record, b, whose header completable has filled in.
    EXPECT_EQ(f.db().createInspection(a.id).header, f.db().loadInspection(a.id).header);
}

}  // namespace
