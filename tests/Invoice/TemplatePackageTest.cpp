#include "Invoice/TemplatePackage.h"

#include "BackgroundPng.h"
#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "HostileInput.h"
#include "HostileSchema.h"
#include "InvoiceRules/DesignXml.h"
#include "Platform/Guid.h"
#include "Records/Leftovers.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <sqlite3.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

using namespace pole::invoice;
using norv::test::backgroundOf;
using norv::test::pngOfSize;
using norv::test::readFile;
using norv::test::refusalOf;
using norv::test::sqlite;
namespace fs = std::filesystem;

// Reads every row of a query the way a careless reader would: in place,
// trusting nothing but trusted_schema=OFF.
void readCarelessly(const fs::path& file, const std::string& sql) {
    sqlite3* connection = nullptr;
    ASSERT_EQ(sqlite3_open_v2(file.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_exec(connection, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(connection);
}

std::string blobLiteral(const std::vector<std::uint8_t>& bytes) { return "x'" + pole::toHex(bytes) + "'"; }

std::set<std::string> folderNames(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class TemplatePackageTest : public ::testing::Test {
protected:
    void SetUp() override { design.layout.background = background.hash; }

    norv::test::SideEffects sideEffects;
    norv::test::TempDir dir;
    BackgroundAsset background = backgroundOf(pngOfSize(1836, 2376, 3000));
    BackgroundAsset otherBackground = backgroundOf(pngOfSize(612, 792));
    rules::Design design = norv::test::sampleDesign();
    fs::path package = dir / "Invoice design.norvinvoice";
};

TEST_F(TemplatePackageTest, WrittenPackageHasTheExactTablesAndReadsBackAsANewDraft) {
    writePackage(package, design, background);

    EXPECT_EQ(sqlite(package, ".schema"),
              "CREATE TABLE norv_invoice(application TEXT,format INTEGER,design TEXT);\n"
              "CREATE TABLE norv_invoice_asset(hash TEXT PRIMARY KEY,png BLOB NOT NULL);\n");
    EXPECT_EQ(sqlite(package, "PRAGMA journal_mode; PRAGMA integrity_check;"), "delete\nok\n");
    EXPECT_EQ(sqlite(package, "SELECT application, format, typeof(format) FROM norv_invoice"),
              "DWKS NORV Invoice Design|1|integer\n");
    EXPECT_EQ(sqlite(package, "SELECT design FROM norv_invoice"), writeDesign(design) + "\n");
    const fs::path extracted = dir / "background.png";
    sqlite(package, "SELECT writefile('" + extracted.string() + "', png) FROM norv_invoice_asset");
    const auto sum = norv::test::runCommand("sha256sum " + norv::test::shellQuote(extracted.string()));
    EXPECT_EQ(sum.output.substr(0, 64), background.hash);
    EXPECT_EQ(sqlite(package, "SELECT hash FROM norv_invoice_asset"), background.hash + "\n");
    EXPECT_EQ(folderNames(dir.path()), (std::set<std::string>{"Invoice design.norvinvoice", "background.png"}));

    const auto first = readPackage(package);
    const auto second = readPackage(package);
    EXPECT_TRUE(pole::platform::isGuidText(first.design.id)) << first.design.id;
    EXPECT_TRUE(std::regex_match(first.design.id, std::regex(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})")));
    EXPECT_NE(first.design.id, second.design.id);
    auto expected = design;
    expected.id = first.design.id;
    expected.revision = 0;
    expected.published = false;
    EXPECT_EQ(first.design, expected);
    EXPECT_EQ(first.background, background);
    EXPECT_EQ(second.design.revision, 0);
    EXPECT_FALSE(second.design.published);
}

TEST_F(TemplatePackageTest, DesignWithoutBackgroundHasNoAssetRow) {
    design.layout.background.clear();
    writePackage(package, design, std::nullopt);
    EXPECT_EQ(sqlite(package, "SELECT count(*) FROM norv_invoice_asset"), "0\n");
    const auto read = readPackage(package);
    EXPECT_FALSE(read.background.has_value());
    EXPECT_EQ(read.design.label, design.label);
}

TEST_F(TemplatePackageTest, WriterRefusalsLeaveTheTargetAsItWas) {
    norv::test::writeFile(package, "former content");
    auto unnamed = design;
    unnamed.layout.background.clear();
    auto damaged = background;
    damaged.png[0] = 0;
    auto invalid = design;
    invalid.items.clear();
    struct Case {
        const char* what;
        rules::Design design;
        std::optional<BackgroundAsset> background;
        std::string message;
    };
    const std::vector<Case> cases{
        {"named background not given", design, std::nullopt, "Invoice background is missing."},
        {"background the design does not name", unnamed, background, "Invoice background is missing."},
        {"another background", design, otherBackground, "Background hash does not match the design."},
        {"damaged background", design, damaged, "Invalid or damaged invoice background."},
        {"invalid design", invalid, background, "A named design needs 1-100 invoice items."},
    };
    for (const auto& c : cases) {
        const auto message = [&] {
            try {
                writePackage(package, c.design, c.background);
            } catch (const std::exception& e) {
                return std::string(e.what());
            }
            return std::string("(no error)");
        }();
        EXPECT_EQ(message, c.message) << c.what;
    }
    EXPECT_EQ(readFile(package), "former content");
    EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"Invoice design.norvinvoice"});
}

TEST_F(TemplatePackageTest, TargetThatCannotBeReplacedKeepsNoTemporary) {
    fs::create_directory(package);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { writePackage(package, design, background); }),
              "Cannot save output. Close any viewer using the file and check folder permissions.");
    EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"Invoice design.norvinvoice"});
}

TEST_F(TemplatePackageTest, TemporariesOfKilledWritesGoWithTheNextWrite) {
    const auto temporary = [&](const std::string& stem, const std::string& rest) {
        const fs::path path = dir / (stem + pole::platform::newGuid() + rest);
        norv::test::writeFile(path, "partial");
        return path.filename().string();
    };
    // What writes killed on the way leave: the package's temporary and its journal.
    ASSERT_TRUE(norv::test::killedWhileWriting(4096, [&] { writePackage(package, design, background); }));
    const std::set<std::string> killed = folderNames(dir.path());
    ASSERT_FALSE(killed.empty());
    for (const std::string& name : killed) EXPECT_TRUE(pole::isTemporaryNameOf(name, package)) << name;
    temporary("Invoice design-", ".norvinvoice-journal");
    std::set<std::string> staying{"Invoice design.norvinvoice", temporary("Other design-", ".norvinvoice"),
                                  temporary("Invoice design-", ".norvinvoice.bak"),
                                  temporary("Invoice design ", ".norvinvoice")};
    const std::string linked = "Invoice design-" + pole::platform::newGuid() + ".norvinvoice";
    fs::create_symlink(dir / *std::next(staying.begin()), dir / linked);
    staying.insert(linked);
    if (::geteuid() == 0) {  // someone else's file (only root can make one here)
        const std::string foreign = temporary("Invoice design-", ".norvinvoice");
        ASSERT_EQ(::chown((dir / foreign).c_str(), 65534, 65534), 0);
        staying.insert(foreign);
    }
    {
        // Another write still under way in the folder: nothing is swept.
        norv::test::StoppedWriter live(4096, [&] { writePackage(package, design, background); });
        ASSERT_TRUE(live.stopped());
        std::set<std::string> writing;
        for (const std::string& name : folderNames(dir.path()))
            if (pole::isTemporaryNameOf(name, package)) writing.insert(name);
        ASSERT_FALSE(writing.empty());
        writePackage(package, design, background);
        for (const std::string& name : writing) EXPECT_TRUE(fs::exists(dir / name)) << name;
    }  // and then it is killed too
    writePackage(package, design, background);
    EXPECT_EQ(folderNames(dir.path()), staying);
    EXPECT_EQ(readPackage(package).design.label, design.label);
}

// Packages changed after they were written, as someone else might send them.
TEST_F(TemplatePackageTest, HostilePackagesAreRefusedAndNothingInThemRuns) {
    writePackage(package, design, background);
    const std::string good = readFile(package);
    const std::string otherAsset =
        "INSERT INTO norv_invoice_asset VALUES('" + otherBackground.hash + "'," + blobLiteral(otherBackground.png) +
        ")";
    struct Case {
        const char* what;
        std::string sql;     // run on a copy of the package
        std::string reader;  // a query through which the change would run its SQL, if any
        std::string message;
    };
    const std::string structure = "Invalid invoice package structure.";
    const std::string unsupported = "This is not a supported .norvinvoice file.";
    const std::vector<Case> cases{
        {"a trigger", "CREATE TRIGGER hostile AFTER INSERT ON norv_invoice BEGIN SELECT side_effect(); END", "",
         structure},
        {"a view in place of the design table",
         "ALTER TABLE norv_invoice RENAME TO original; CREATE VIEW norv_invoice AS SELECT application, format, "
         "design, side_effect() AS hostile FROM original",
         "SELECT * FROM norv_invoice", structure},
        {"a generated column", "ALTER TABLE norv_invoice ADD COLUMN hostile INTEGER AS (side_effect(format))",
         "SELECT * FROM norv_invoice", structure},
        {"a table of its own with a CHECK constraint",
         "CREATE TABLE hostile(a CHECK(side_effect(a))); INSERT INTO hostile VALUES(1)", "PRAGMA quick_check",
         structure},
        {"a design text over 2 MiB", "UPDATE norv_invoice SET design=printf('%.*c', 2097153, 'x')", "",
         "Invoice text exceeds limit."},
        {"two designs", "INSERT INTO norv_invoice SELECT * FROM norv_invoice", "",
         "Multiple designs in one invoice package."},
        {"a background whose stored hash differs from its bytes",
         "UPDATE norv_invoice_asset SET png=" + blobLiteral(otherBackground.png), "",
         "Invalid or damaged invoice background."},
        {"a sound background the design does not name", "DELETE FROM norv_invoice_asset; " + otherAsset, "",
         "Invalid invoice package assets."},
        {"two backgrounds", otherAsset, "", "Invalid invoice package assets."},
        {"no background for the design", "DELETE FROM norv_invoice_asset", "", "Invoice background is missing."},
        {"an empty background", "UPDATE norv_invoice_asset SET png=x''", "", "Invalid invoice background size."},
        {"another application", "UPDATE norv_invoice SET application='DWKS NORV Invoice Desigm'", "", unsupported},
        {"format 2", "UPDATE norv_invoice SET format=2", "", unsupported},
        {"no design row", "DELETE FROM norv_invoice", "", unsupported},
        {"a WAL-mode file", "PRAGMA journal_mode=WAL", "", unsupported},
    };
    std::vector<Case> all = cases;
    for (const auto& [what, sql] : norv::test::virtualTableCases("hostile")) all.push_back({what, sql, "", structure});
    for (const auto& c : all) {
        SCOPED_TRACE(c.what);
        sideEffects.reset();
        norv::test::writeFile(package, good);
        norv::test::runWithWritableSchema(package, c.sql);
        const std::string hostile = readFile(package);
        if (!c.reader.empty()) {
            readCarelessly(package, c.reader);
            EXPECT_GT(sideEffects.count(), 0) << "the change runs SQL of its own when read";
            sideEffects.reset();
        }
        EXPECT_EQ(norv::test::errorWithinLimit([&] { readPackage(package); }), c.message);
        EXPECT_EQ(sideEffects.count(), 0);
        EXPECT_EQ(readFile(package), hostile) << "the reader never writes";
        EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"Invoice design.norvinvoice"});
    }
}

// The changes a hostile backup is refused for, made to a package.
TEST_F(TemplatePackageTest, HostileSchemasAreRefusedBeforeAnythingInThemRuns) {
    writePackage(package, design, background);
    const std::string good = readFile(package);
    const norv::test::HostileTarget target{"norv_invoice", "design", "norv_invoice"};
    for (const auto& c : norv::test::hostileSchemaCases()) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "elsewhere");
        fs::remove(package);
        norv::test::writeFile(package, good);
        c.change(package, target);
        sideEffects.reset();
        EXPECT_EQ(norv::test::errorWithinLimit([&] { readPackage(package); }),
                  c.journal ? "Cannot read/write invoice package." : "Invalid invoice package structure.");
        EXPECT_EQ(sideEffects.count(), 0);
    }
}

// A package caught in the middle of a write: its file holds pages of a
// transaction that was never committed, the journal beside it the originals.
TEST_F(TemplatePackageTest, APackageWithAHotJournalIsRefusedAndLeftAsItIs) {
    writePackage(package, design, background);
    rules::Design uncommitted = design;
    uncommitted.label = "Uncommitted";
    const fs::path hot = dir / "hot.norvinvoice";
    const fs::path hotJournal = dir / "hot.norvinvoice-journal";
    {
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open_v2(package.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_stmt* update = nullptr;
        // A one-page cache spills the changed pages into the file before COMMIT.
        ASSERT_EQ(sqlite3_exec(writer, "PRAGMA cache_size=1; BEGIN", nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_prepare_v2(writer, "UPDATE norv_invoice SET design=?", -1, &update, nullptr), SQLITE_OK);
        const std::string xml = writeDesign(uncommitted);
        sqlite3_bind_text(update, 1, xml.c_str(), static_cast<int>(xml.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
        sqlite3_finalize(update);
        ASSERT_EQ(sqlite3_exec(writer,
                               "CREATE TABLE pad(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                               "WHERE i<64) INSERT INTO pad SELECT zeroblob(4000) FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The writer's files as a kill would leave them.
        fs::copy_file(package, hot);
        fs::copy_file(package.string() + "-journal", hotJournal);
        sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(writer);
    }
    const std::string file = readFile(hot), journal = readFile(hotJournal);
    ASSERT_FALSE(journal.empty());
    ASSERT_NE(journal[0], '\0') << "the journal is hot";

    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readPackage(hot); }), "Cannot read/write invoice package.");
    EXPECT_EQ(readFile(hot), file);
    EXPECT_EQ(readFile(hotJournal), journal);

    // SQLite itself rolls the journal back and reads the committed design.
    const fs::path rolledBack = dir / "rolled-back.norvinvoice";
    fs::copy_file(hot, rolledBack);
    fs::copy_file(hotJournal, rolledBack.string() + "-journal");
    EXPECT_EQ(sqlite(rolledBack, "SELECT design FROM norv_invoice"), writeDesign(design) + "\n");

    // A journal whose header was zeroed after its commit is no hot journal.
    fs::remove(rolledBack.string() + "-journal");
    norv::test::writeFile(rolledBack.string() + "-journal", std::string(512, '\0'));
    EXPECT_EQ(readPackage(rolledBack).design.label, design.label);
}

TEST_F(TemplatePackageTest, FilesThatAreNoPackageAreRefusedBeforeSQLiteSeesThem) {
    writePackage(package, design, background);
    fs::resize_file(package, maxPackageBytes);
    EXPECT_EQ(readPackage(package).background, background) << "a package may fill the limit";
    fs::resize_file(package, maxPackageBytes + 1);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readPackage(package); }), "Invoice package exceeds 40 MB.");

    const std::string unsupported = "This is not a supported .norvinvoice file.";
    for (const std::string& content : {std::string(), std::string("PK\3\4 not a database") + std::string(200, 'x'),
                                       std::string("SQLite format 3")}) {
        norv::test::writeFile(package, content);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { readPackage(package); }), unsupported) << content;
    }
    EXPECT_THROW(readPackage(dir / "missing.norvinvoice"), fs::filesystem_error);
    EXPECT_EQ(folderNames(dir.path()), std::set<std::string>{"Invoice design.norvinvoice"});
}

TEST_F(TemplatePackageTest, DamagedPagesAreReported) {
    writePackage(package, design, background);
    const auto root = std::stoi(sqlite(package, "SELECT rootpage FROM sqlite_master WHERE name='norv_invoice'"));
    const auto pageSize = std::stoi(sqlite(package, "PRAGMA page_size"));
    std::string bytes = readFile(package);
    bytes.replace(static_cast<std::size_t>((root - 1) * pageSize), 16, 16, '\xFF');
    norv::test::writeFile(package, bytes);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { readPackage(package); }), "Damaged invoice package.");
}

}  // namespace
