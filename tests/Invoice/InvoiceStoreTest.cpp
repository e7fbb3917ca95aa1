/*
 * Exercises the invoice store on a real SQLite file: saving, listing, loading and deleting
 * designs, recording runs, and keeping background images only while something names them. Writes
 * go through the store on the fixture's connection, and results are read back with plain SQL on
 * the file, so the checks do not depend on the store's own reading code. Refused writes are judged
 * by comparing a text dump of the three tables before and after. The last tests break writes with
 * triggers, kill them midway and run them beside another writer, to show that each one happens
 * whole or not at all.
 */
#include "Invoice/InvoiceStore.h"

#include "BackgroundPng.h"
#include "Configuration/Files.h"
#include "Invoice/RunEvidence.h"
#include "InvoiceRules/DesignXml.h"
#include "OtherWriter.h"
#include "Platform/Guid.h"
#include "Records/Database.h"
#include "SampleDesign.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pole::invoice;
using norv::test::backgroundOf;
using norv::test::pngOfSize;
using norv::test::refusalOf;
using norv::test::sqlite;
namespace fs = std::filesystem;

const std::string clash = "A template with this name already exists. Enter a different name.";
const std::string missingBackground = "Invoice background is missing.";

// Each test gets its own directory and database. The directory is declared before the connection,
// so on destruction the database closes before the directory goes.
class InvoiceStoreTest : public ::testing::Test {
protected:
    void open() { database = std::make_unique<pole::Database>(file, "Pat Lee", "Eastern Standard Time", false); }
    // A new store is made for each call, so whatever a test sees later has come through the
    // database and not from state held in the store.
    pole::InvoiceStore store() { return pole::InvoiceStore(*database); }
    std::string query(const std::string& sql) { return sqlite(file, sql); }
    // Every row of the three tables, to tell that a refused write changed nothing.
    std::string tables() {
        // Payloads and images appear by length only, which keeps failure output readable. Empty
        // tables give an empty string.
        return query("SELECT design_id,name_key,label,published,length(payload),background_hash "
                     "FROM invoice_designs ORDER BY design_id; SELECT hash,length(png) FROM invoice_design_assets "
                     "ORDER BY hash; SELECT id,background_hash FROM invoice_runs ORDER BY id;");
    }

    rules::Design design(const std::string& id, const std::string& label,
                         const std::optional<BackgroundAsset>& background = std::nullopt) {
        auto d = norv::test::sampleDesign();
        d.id = id;
        d.label = label;
        d.published = false;
        // Overwrites the sample's own background, so a design made without one names none. Only
        // the hash is set here; the image itself has to be passed to the store separately.
        d.layout.background = background ? background->hash : "";
        return d;
    }

    Calculation calculationOf(const rules::Design& d) {
        Calculation calculation;
        calculation.design = d;
        calculation.customer.name = "Northern & Co";
        // Days counted from 1970-01-01: 19723 days reach 2024-01-01, and 31 for January and 29 for
        // February make 19783.
        calculation.date = 19783;  // 2024-03-01
        calculation.number = "INV-7";
        calculation.total = 123456;
        return calculation;
    }
    // The run evidence of a calculation, however long.
    static std::string evidenceOf(const Calculation& calculation) {
        // The largest possible limit means length cannot be the cause of an empty result; value()
        // would throw if there were one.
        return invoiceRunXmlWithin(calculation, std::numeric_limits<std::size_t>::max()).value();
    }

    norv::test::TempDir dir;
    fs::path file = dir / "inspections.sqlite3";
    std::unique_ptr<pole::Database> database;
    BackgroundAsset blue = backgroundOf(pngOfSize(612, 792, 10));
    // Differs from the blue one only in the last argument, which is enough to give another hash
    // and so a second asset row.
    BackgroundAsset green = backgroundOf(pngOfSize(612, 792, 20));

    void SetUp() override { open(); }
};

// Saving trims the label, derives a lower case key from it and resets the revision: 9 goes in and
// 0 comes back. The design returned by the save, not the one passed in, is what later reads must
// equal.
TEST_F(InvoiceStoreTest, SavedDesignsListAndLoadByNameKey) {
    auto beta = design("{B}", "  Beta rates\t", blue);
    beta.revision = 9;
    beta.published = true;
    const auto saved = store().saveInvoiceDesign(beta, blue);
    EXPECT_EQ(saved.label, "Beta rates");
    EXPECT_EQ(saved.revision, 0);
    store().saveInvoiceDesign(design("{A}", "alpha"), std::nullopt);

    EXPECT_EQ(query("SELECT design_id,name_key,label,published,background_hash FROM invoice_designs "
                    "ORDER BY name_key"),
              "{A}|alpha|alpha|0|\n{B}|beta rates|Beta rates|1|" + blue.hash + "\n");
    // The stored payload is exactly the written form of the returned design; the added newline is
    // the end of the row in the query output.
    EXPECT_EQ(query("SELECT payload FROM invoice_designs WHERE design_id='{B}'"), writeDesign(saved) + "\n");
    EXPECT_EQ(query("SELECT hash,length(png) FROM invoice_design_assets"),
              blue.hash + "|" + std::to_string(blue.png.size()) + "\n");

    // alpha was saved last but is listed first, because the order follows the name and not the
    // time of saving.
    const auto listed = store().listInvoiceDesigns();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].label, "alpha");
    EXPECT_EQ(listed[1], saved);
    EXPECT_EQ(store().loadInvoiceDesign(" BETA RATES "), saved);
    EXPECT_EQ(store().loadInvoiceDesign("gamma"), std::nullopt);
    // A name of blanks is refused as invalid input, unlike an unknown name, which simply finds
    // nothing.
    EXPECT_EQ(refusalOf<std::invalid_argument>([&] { store().loadInvoiceDesign("  "); }),
              "Enter a template name (1-80 UTF-8 bytes).");
}

TEST_F(InvoiceStoreTest, ANameAnotherDesignHasIsRefusedWithNothingChanged) {
    store().saveInvoiceDesign(design("{A}", "Pole Rates"), std::nullopt);
    store().saveInvoiceDesign(design("{B}", "Other"), std::nullopt);
    const std::string before = tables();
    // Each spelling is tried with a new design and with a rename of an existing one, since both
    // could take a name that {A} holds.
    for (const char* label : {"pole rates", "  POLE RATES  "}) {
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().saveInvoiceDesign(design("{C}", label), std::nullopt); }),
                  clash)
            << label;
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().saveInvoiceDesign(design("{B}", label), std::nullopt); }),
                  clash)
            << label;
    }
    EXPECT_EQ(tables(), before);

    // A design keeps its own name, in any case, when saved again.
    auto again = design("{A}", "POLE rates");
    again.published = true;
    store().saveInvoiceDesign(again, std::nullopt);
    EXPECT_EQ(query("SELECT design_id,label,published FROM invoice_designs ORDER BY design_id"),
              "{A}|POLE rates|1\n{B}|Other|0\n");
}

TEST_F(InvoiceStoreTest, ABackgroundTheDesignNamesMustBeGiven) {
    store().saveInvoiceDesign(design("{A}", "Rates"), std::nullopt);
    const std::string before = tables();
    auto damaged = blue;
    // Changes one byte of the image while the copied hash stays, so the content no longer matches
    // its name.
    damaged.png[0] = 0;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().saveInvoiceDesign(design("{A}", "Rates", blue), std::nullopt); }),
              missingBackground);
    // Giving some background is not enough: green is intact, but the design names blue, so this
    // counts as missing too.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().saveInvoiceDesign(design("{A}", "Rates", blue), green); }),
              missingBackground);
    damaged.hash = blue.hash;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().saveInvoiceDesign(design("{A}", "Rates", blue), damaged); }),
              "Invalid or damaged invoice background.");
    EXPECT_EQ(tables(), before);
}

// Follows one image through its references. Blue survives while {B} names it and goes with {B};
// green survives the deletion of its last design because a recorded run still needs it.
TEST_F(InvoiceStoreTest, AssetsStayWhileADesignOrARunNamesThem) {
    store().saveInvoiceDesign(design("{A}", "Rates", blue), blue);
    store().saveInvoiceDesign(design("{B}", "Spare", blue), blue);
    store().saveInvoiceDesign(design("{A}", "Rates", green), green);
    EXPECT_EQ(query("SELECT count(*) FROM invoice_design_assets"), "2\n") << "B still names blue";

    store().deleteInvoiceDesign("{B}");
    EXPECT_EQ(query("SELECT hash FROM invoice_design_assets"), green.hash + "\n") << "nothing names blue";

    const Calculation calculation = calculationOf(design("{A}", "Rates", green));
    const std::string run = store().recordInvoiceRun(calculation, green);
    EXPECT_TRUE(pole::platform::isGuidText(run)) << run;
    store().deleteInvoiceDesign("{A}");
    // Deleting an unknown id does nothing and does not throw.
    store().deleteInvoiceDesign("{no such design}");
    EXPECT_EQ(query("SELECT count(*) FROM invoice_designs"), "0\n");
    EXPECT_EQ(query("SELECT hash FROM invoice_design_assets"), green.hash + "\n") << "the run names green";
    // The run keeps its own copy of the design label and evidence, so it can still be read here
    // after the design is gone.
    EXPECT_EQ(query("SELECT id,number,customer,date,design_label,total_cents,evidence,background_hash "
                    "FROM invoice_runs"),
              run + "|INV-7|Northern & Co|2024-03-01|Rates|123456|" + evidenceOf(calculation) + "|" + green.hash +
                  "\n");
}

TEST_F(InvoiceStoreTest, RunsRefuseOversizedEvidenceAndMissingBackgrounds) {
    // Records whose pole names bring the evidence to 64 MiB, then one byte more.
    const std::size_t limit = 67108864;
    auto atLimit = calculationOf(design("{A}", "Rates", blue));
    // Size of the evidence without records; the difference to one empty record then gives the
    // fixed cost of each.
    const std::size_t bare = evidenceOf(atLimit).size();
    atLimit.sources.emplace_back();
    const std::size_t perRecord = evidenceOf(atLimit).size() - bare;
    const std::size_t poleBytes = 1 << 16;
    // Division rounded up, so that full pole names in all records would reach the limit or pass
    // it. If bare were 1000 and perRecord 200, 67107864 / 65736 is a little over 1020, giving 1021
    // records.
    const std::size_t records = (limit - bare + perRecord + poleBytes - 1) / (perRecord + poleBytes);
    // The bytes left for pole names once the fixed cost of all records is paid. In the same
    // example that is 66903664: 1020 names of 65536 bytes and a last one of 56944.
    std::size_t left = limit - bare - records * perRecord;
    atLimit.sources.resize(records);
    for (rules::Source& source : atLimit.sources) {
        // The letter x needs no escaping in XML, so each one adds exactly one byte to the
        // evidence.
        source.pole.assign(std::min(left, poleBytes), 'x');
        left -= source.pole.size();
    }
    // Stops the test if the arithmetic is off, since the checks below mean nothing unless the size
    // is exactly the limit.
    ASSERT_EQ(evidenceOf(atLimit).size(), limit);
    auto overLimit = atLimit;
    overLimit.sources.front().pole += 'x';
    // The background is valid here, so only the extra byte can cause the refusal. The next check
    // turns this round: the size is allowed and only the background is absent.
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().recordInvoiceRun(overLimit, blue); }),
              "Invoice evidence exceeds 64 MB; narrow its scope.");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { store().recordInvoiceRun(atLimit, std::nullopt); }),
              missingBackground);
    // Neither refusal left a run or an image behind.
    EXPECT_EQ(tables(), "");
    store().recordInvoiceRun(atLimit, blue);
    // SQLite counts characters in text but bytes in a blob, and the limit is in bytes.
    EXPECT_EQ(query("SELECT length(CAST(evidence AS BLOB)) FROM invoice_runs"), "67108864\n");
}

TEST_F(InvoiceStoreTest, RunsWriteTheirOwnEvidence) {
    const auto calculation = calculationOf(design("{A}", "Rates", blue));
    const std::string run = store().recordInvoiceRun(calculation, blue);
    EXPECT_EQ(query("SELECT number, evidence FROM invoice_runs WHERE id = '" + run + "'"),
              "INV-7|" + evidenceOf(calculation) + "\n");
}

// Each step of a write fails in turn (a trigger the test adds refuses it):
// whatever had been written before it is gone again.
TEST_F(InvoiceStoreTest, AFailingStepUndoesTheWholeWrite) {
    store().saveInvoiceDesign(design("{A}", "Rates", blue), blue);
    const std::string before = tables();
    struct Case {
        const char* step;
        std::string trigger;
        std::function<void()> write;
    };
    // Each trigger stops the write at a different statement. The first lets green be stored and
    // then refuses the design, so green must vanish again; the second lets the design change too
    // and refuses only the removal of blue, so the old label must return.
    const std::vector<Case> cases{
        {"storing the design after its new background",
         "CREATE TRIGGER refuse BEFORE UPDATE ON invoice_designs BEGIN SELECT RAISE(ABORT,'refused by test'); END",
         [&] { store().saveInvoiceDesign(design("{A}", "New rates", green), green); }},
        {"removing the former background after the design",
         "CREATE TRIGGER refuse BEFORE DELETE ON invoice_design_assets BEGIN SELECT RAISE(ABORT,'refused by test'); "
         "END",
         [&] { store().saveInvoiceDesign(design("{A}", "New rates", green), green); }},
        {"removing the background of a deleted design",
         "CREATE TRIGGER refuse BEFORE DELETE ON invoice_design_assets BEGIN SELECT RAISE(ABORT,'refused by test'); "
         "END",
         [&] { store().deleteInvoiceDesign("{A}"); }},
        {"recording a run after its background",
         "CREATE TRIGGER refuse BEFORE INSERT ON invoice_runs BEGIN SELECT RAISE(ABORT,'refused by test'); END",
         [&] { store().recordInvoiceRun(calculationOf(design("{A}", "Rates", green)), green); }},
    };
    for (const auto& c : cases) {
        query(c.trigger);
        // The text raised by the trigger must reach the caller, which also proves that the write
        // got as far as the intended step.
        EXPECT_EQ(refusalOf<std::runtime_error>(c.write), "refused by test") << c.step;
        // All cases use the same trigger name, so it has to go before the next one can be created.
        query("DROP TRIGGER refuse");
        EXPECT_EQ(tables(), before) << c.step;
    }
    EXPECT_EQ(query("PRAGMA integrity_check"), "ok\n");
    // Nonzero means that the connection is in no transaction, so later writes do not join a half
    // finished one.
    EXPECT_NE(sqlite3_get_autocommit(database->connection()), 0) << "no savepoint left open";
}

// A save killed at any point of its write leaves the former design or the
// new one, never a mix.
TEST_F(InvoiceStoreTest, ASaveKilledWhileWritingLeavesTheOldOrTheNewDesign) {
    store().saveInvoiceDesign(design("{A}", "Rates", blue), blue);
    // Only the main file is copied next, so the connection is closed first and nothing is left
    // waiting in a sidecar file.
    database.reset();
    const auto pristine = dir / "pristine.sqlite3";
    fs::copy_file(file, pristine);
    const auto large = backgroundOf(pngOfSize(2000, 2000, 3 * 1024 * 1024));
    // Label, hash named by the design and hash of the stored image, as the query in the loop
    // returns them. A mix of old and new would match neither text.
    const std::string oldState = "Rates|" + blue.hash + "|" + blue.hash + "\n";
    const std::string newState = "Large rates|" + large.hash + "|" + large.hash + "\n";
    int killed = 0;
    // Rising limits move the kill to later points of the write. The last one has to let the save
    // finish, because the load after the loop expects the new design.
    for (const std::uint64_t limit : {64u << 10, 512u << 10, 1u << 20, 2u << 20, 3u << 20, 64u << 20}) {
        SCOPED_TRACE(limit);
        // Sidecars must go as well: a journal left by the killed save could otherwise be applied
        // to the fresh copy.
        pole::removeFileAndSidecars(file);
        fs::copy_file(pristine, file);
        const bool died = norv::test::killedWhileWriting(limit, [&] {
            // The save opens a connection of its own, since the fixture's stays closed until the
            // loop is over.
            pole::Database child(file, "Pat Lee", "Eastern Standard Time", false);
            pole::InvoiceStore(child).saveInvoiceDesign(design("{A}", "Large rates", large), large);
        });
        killed += died;
        EXPECT_EQ(query("PRAGMA integrity_check"), "ok\n");
        // The join has no condition on purpose. One design and one image give one row, so a
        // leftover image from the killed save would show up as a second row.
        EXPECT_EQ(query("SELECT d.label, d.background_hash, a.hash FROM invoice_designs d, invoice_design_assets a"),
                  died ? oldState : newState);
        if (!died) {
            EXPECT_EQ(query("SELECT length(png) FROM invoice_design_assets"), std::to_string(large.png.size()) + "\n");
        }
    }
    // If all saves finished, the loop would only prove that saving works, so at least three of the
    // six limits must have cut one short.
    EXPECT_GE(killed, 3) << "the kill came in the middle of the write";
    open();
    // The loop ends with the file of the last pass, so this also shows that the store can open and
    // read it normally.
    EXPECT_EQ(store().loadInvoiceDesign("large rates").value().layout.background, large.hash);
}

// Each write of the store waits for another program's write lock and is
// never refused with "database is locked", even when that program commits
// right after the write's first read.
TEST_F(InvoiceStoreTest, WritesWaitForAnotherProcessCommitting) {
    struct Case {
        const char* name;
        std::function<void(int run)> run;
    };
    // The order matters for the final count: the designs saved under {S} are removed by the last
    // case. The run number in the label makes saves with different numbers write different
    // content.
    const std::vector<Case> cases = {
        {"saving a design",
         [&](int run) { store().saveInvoiceDesign(design("{S}", "Rates " + std::to_string(run), blue), blue); }},
        {"recording a run", [&](int) { store().recordInvoiceRun(calculationOf(design("{R}", "Runs", green)), green); }},
        {"deleting a design", [&](int) { store().deleteInvoiceDesign("{S}"); }},
    };
    constexpr int runs = 3;
    for (const auto& c : cases) {
        const auto result = norv::test::runBesideOtherWriter(database->connection(), file, runs, c.run);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(result.failures.empty())
            << c.name << ": " << result.failures.size() << " of " << runs << " runs failed, the first with \""
            << result.failures.front() << "\"";
        EXPECT_FALSE(result.missedCommit) << c.name;
        // Without a commit by the other program there would have been nothing to wait for, and the
        // case would prove nothing.
        EXPECT_GT(result.commits, 0) << c.name;
    }
    // Recording a run stores no design, so {R} never appears among them. Exactly three runs means
    // that none was lost or recorded twice while waiting.
    EXPECT_EQ(query("SELECT count(*) FROM invoice_designs; SELECT count(*) FROM invoice_runs"), "0\n3\n");
}

}  // namespace
