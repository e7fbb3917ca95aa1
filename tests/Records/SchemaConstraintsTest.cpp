#include "Records/Database.h"
#include "Records/Statement.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

std::string inspection(const std::string& column, const std::string& value) {
    return "INSERT INTO inspections(uuid,created_local,customer," + column + ") VALUES('u','t','c'," + value + ")";
}

std::string text(std::size_t length, const std::string& unit = "a") {
    std::string result;
    for (std::size_t i = 0; i < length; ++i) result += unit;
    return "'" + result + "'";
}

struct Case {
    std::string setup;
    std::string statement;
    std::string error;  // empty: the row is accepted
};

// Each case runs in a savepoint that is rolled back, so cases do not meet.
TEST(SchemaConstraints, AcceptGoodRowsAndRefuseBadOnesWithSqlitesMessage) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    const std::string sectionCheck = "CHECK constraint failed: section BETWEEN 1 AND 36";
    const std::string edmCheck =
        "CHECK constraint failed: EDM IS NULL OR (typeof(EDM)='integer' AND EDM BETWEEN 0 AND 20000)";
    const std::string jobCheck = "CHECK constraint failed: length(job_number)<=16 AND job_number NOT GLOB '*[^A-Za-z0-9-]*'";
    const std::string nameCheck =
        "CHECK constraint failed: length(name) BETWEEN 1 AND 26 AND name NOT GLOB '*[^A-Za-z ]*' AND length(trim(name))>0";
    const std::string employee = "INSERT INTO timesheet_employees(name) VALUES";
    const std::string week = "INSERT INTO timesheet_weeks(ending,inspector,job,customer) VALUES('2024-06-01','P','J','C')";
    const std::string feature =
        "INSERT INTO cadastral_features(set_id,township,township_direction,range_number,range_direction,section,side,"
        "geometry_type) VALUES(1,5,'N',12,'W',";
    const Case cases[] = {
        {"", inspection("section", "1"), ""},
        {"", inspection("section", "36"), ""},
        {"", inspection("section", "NULL"), ""},
        {"", inspection("section", "0"), sectionCheck},
        {"", inspection("section", "37"), sectionCheck},
        {"", inspection("township", "1000"), ""},  // only the rules bound township and range
        {"", inspection("pole_number", text(16)), ""},
        {"", inspection("pole_number", text(17)), "CHECK constraint failed: length(pole_number)<=16"},
        {"", inspection("map_number", text(55)), ""},
        {"", inspection("map_number", text(56)), "CHECK constraint failed: length(map_number)<=55"},
        {"", inspection("notes", text(255, "\xC3\xA9")), ""},  // characters, not bytes
        {"", inspection("notes", text(256)), "CHECK constraint failed: length(notes)<=255"},
        {"", inspection("job_number", "'A-1'"), ""},
        {"", inspection("job_number", text(16)), ""},
        {"", inspection("job_number", "'A 1'"), jobCheck},
        {"", inspection("job_number", "'A_1'"), jobCheck},
        {"", inspection("job_number", text(17)), jobCheck},
        {"", inspection("status", "'Completed'"), ""},
        {"", inspection("status", "'draft'"), "CHECK constraint failed: status IN ('Draft','Completed')"},
        {"", inspection("status", "'Done'"), "CHECK constraint failed: status IN ('Draft','Completed')"},
        {"", inspection("EDM", "NULL"), ""},
        {"", inspection("EDM", "0"), ""},
        {"", inspection("EDM", "20000"), ""},
        {"", inspection("EDM", "'150'"), ""},
        {"", inspection("EDM", "20001"), edmCheck},
        {"", inspection("EDM", "-1"), edmCheck},
        {"", inspection("EDM", "12.5"), edmCheck},
        {"", inspection("EDM", "'abc'"), edmCheck},
        {"", inspection("ext_bool_3", "1"), ""},
        {"", inspection("ext_bool_3", "2"), "CHECK constraint failed: ext_bool_3 IN (0,1)"},
        {inspection("section", "1"), inspection("section", "2"), "UNIQUE constraint failed: inspections.uuid"},
        {"", "INSERT INTO inspections(uuid,created_local) VALUES('u','t')",
         "NOT NULL constraint failed: inspections.customer"},
        {"", employee + "('Ann Lee')", ""},
        {"", employee + "(" + text(26) + ")", ""},
        {employee + "('Ann')", employee + "('ANN')", "UNIQUE constraint failed: timesheet_employees.name"},
        {"", employee + "('Ann2')", nameCheck},
        {"", employee + "('A-n')", nameCheck},
        {"", employee + "('   ')", nameCheck},
        {"", employee + "(" + text(27) + ")", nameCheck},
        {week, "INSERT INTO timesheet_hours(ending,employee_id,day,quarters) VALUES('2024-06-01',0,6,96)", ""},
        {week, "INSERT INTO timesheet_hours(ending,employee_id,day,quarters) VALUES('2024-06-01',0,6,97)",
         "CHECK constraint failed: quarters BETWEEN 0 AND 96"},
        {week, "INSERT INTO timesheet_hours(ending,employee_id,day,quarters) VALUES('2024-06-01',-1,0,1)",
         "CHECK constraint failed: employee_id>=0"},
        {week, "INSERT INTO timesheet_defaults(ending,day,quarters) VALUES('2024-06-01',7,1)",
         "CHECK constraint failed: day BETWEEN 0 AND 6"},
        {"", "INSERT INTO timesheet_defaults(ending,day,quarters) VALUES('2024-06-08',0,1)",
         "FOREIGN KEY constraint failed"},
        {"", "INSERT INTO working_timesheet(id,ending) VALUES(1,'2024-06-01')", ""},
        {"", "INSERT INTO working_timesheet(id,ending) VALUES(2,'2024-06-01')", "CHECK constraint failed: id=1"},
        {"", "INSERT INTO working_timesheet_rows(position,name) VALUES(12,'')", ""},
        {"", "INSERT INTO working_timesheet_rows(position,name) VALUES(13,'')",
         "CHECK constraint failed: position BETWEEN 0 AND 12"},
        {"", feature + "36,'NE','Quarter')", ""},
        {"", feature + "37,'NE','Quarter')", sectionCheck},
        {"", feature + "3,'ne','Quarter')",
         "CHECK constraint failed: side IN ('N','S','E','W','NE','NW','SE','SW')"},
        {"", feature + "3,'N','Line')", "CHECK constraint failed: geometry_type IN ('Edge','Quarter')"},
        {feature + "3,'N','Edge')",
         "INSERT INTO cadastral_vertices(feature_id,sequence,latitude,longitude) VALUES(1,0,90.5,0)",
         "CHECK constraint failed: latitude BETWEEN -90 AND 90"},
        {"", "INSERT INTO reference_sets(category,version,provenance,verification) VALUES('x','1','p','Other')",
         "CHECK constraint failed: verification IN ('Verified','Provisional','Unavailable')"},
        {"", "INSERT INTO reference_sets(category,version,provenance,verification) VALUES('species','initial-1','p','Verified')",
         "UNIQUE constraint failed: reference_sets.category, reference_sets.version"},
        {"", "INSERT INTO pole_species(set_id,code,label) VALUES(99,'XX','XX')", "FOREIGN KEY constraint failed"},
        {"", "INSERT INTO invoice_designs VALUES('d','k','L',2,'<x/>','h')",
         "CHECK constraint failed: published IN(0,1)"},
    };
    sqlite3* connection = database.connection();
    for (const auto& c : cases) {
        pole::SavepointGuard guard(connection);
        if (!c.setup.empty()) pole::execSql(connection, c.setup);
        try {
            pole::execSql(connection, c.statement);
            EXPECT_EQ(c.error, "") << c.statement;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.error) << c.statement;
        }
    }
    pole::Statement rows(connection, "SELECT count(*) FROM inspections");
    ASSERT_TRUE(rows.stepRow());
    EXPECT_EQ(rows.columnInt64(0), 0);
}

TEST(SchemaConstraints, EdmStoresAWholeNumberTextAsAnInteger) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    pole::execSql(database.connection(), inspection("EDM", "'150'"));
    pole::Statement statement(database.connection(), "SELECT typeof(EDM), EDM FROM inspections");
    ASSERT_TRUE(statement.stepRow());
    EXPECT_EQ(statement.columnText(0), "integer");
    EXPECT_EQ(statement.columnInt64(1), 150);
}

TEST(SchemaConstraints, DeletingAWeekDeletesItsDefaultsAndHours) {
    norv::test::TempDir dir;
    pole::Database database(dir / "inspections.sqlite3", "Pat", "Eastern Standard Time", false);
    sqlite3* connection = database.connection();
    pole::execSql(connection, "INSERT INTO timesheet_weeks(ending,inspector,job,customer) VALUES('2024-06-01','P','J','C')");
    pole::execSql(connection, "INSERT INTO timesheet_defaults(ending,day,quarters) VALUES('2024-06-01',1,32)");
    pole::execSql(connection, "INSERT INTO timesheet_hours(ending,employee_id,day,quarters) VALUES('2024-06-01',0,1,32)");
    pole::execSql(connection, "DELETE FROM timesheet_weeks");
    pole::Statement statement(connection,
                              "SELECT (SELECT count(*) FROM timesheet_defaults)+(SELECT count(*) FROM timesheet_hours)");
    ASSERT_TRUE(statement.stepRow());
    EXPECT_EQ(statement.columnInt64(0), 0);
}

}  // namespace
