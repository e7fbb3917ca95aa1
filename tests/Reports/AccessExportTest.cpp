/*
 * Runs Access exports against a recording engine, which notes each automation call as a line of
 * text and keeps the bytes of every file it is told to load. A test stores records and photos in
 * the fixture's database, turns them into a table with exportRows, passes that to exportAccess and
 * compares the recorded calls with the expected ones. The calls carry a temporary folder and fresh
 * GUIDs, so they are normalised before exact comparison. Most tests also list the output folder,
 * which must end with the target file alone, whether the export succeeded or failed. The last
 * tests cover a system without an engine and the helpers that turn automation errors into
 * messages.
 */
#include "Reports/AccessExport.h"

#include "RecordingAccessEngine.h"
#include "ReportsTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <system_error>

namespace {

namespace fs = std::filesystem;
using namespace pole::exports;
using norv::test::refusalOf;
using norv::test::exportDefinition;
using norv::test::folderContents;
using norv::test::RecordingAccessEngine;

// GoogleTest builds a new fixture object for each test, so every test starts with an empty
// transcript and no arranged failures. The folder, dir and database members come from the base
// class.
class AccessExportTest : public norv::test::ExportFolderTest {
protected:
    fs::path target = folder / "poles.accdb";
    RecordingAccessEngine engine;

    // The transcript with the output folder written "<out>" and GUIDs "{GUID}".
    std::vector<std::string> transcript() const {
        // Static because compiling a regex is costly and the pattern never changes. It accepts
        // upper-case hex digits only, so a GUID written in lower case would stay in the line and
        // fail the comparison.
        static const std::regex guid(R"(\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\})");
        std::vector<std::string> lines;
        for (std::string line : engine.transcript) {
            // A line may name the folder more than once, so the search starts again after each
            // replacement. The loop ends because the inserted "<out>" does not contain the
            // folder's path.
            for (std::size_t at; (at = line.find(folder.string())) != std::string::npos;)
                line.replace(at, folder.string().size(), "<out>");
            lines.push_back(std::regex_replace(line, guid, "{GUID}"));
        }
        return lines;
    }

    // A record of the database; photos saved with it go to the database.
    pole::Inspection storedRecord(const std::string& pole, std::optional<pole::Photo> photo = {}, int slot = 1) {
        // The record has to come from the database, since savePhoto files the photo under this
        // record and the export later looks it up there. The pole number is set on the returned
        // object, which is what the tests hand to exportRows.
        pole::Inspection record = database.createInspection();
        record.pole_number = pole;
        if (photo) database.savePhoto(record, slot, *photo);
        return record;
    }
};

TEST_F(AccessExportTest, DrivesTheEngineThroughOneTransaction) {
    // The photo sits in slot 2, so only the image_2 column can find it; the Diagram column stays
    // without an attachment for both records.
    auto first = storedRecord("P1", pole::Photo{"image/png", norv::test::pngBytes(5)}, 2);
    first.fields["EDM"] = " 7x";  // the database keeps EDM a number; the export still reads text
    auto second = storedRecord("P2");
    second.notes = "Leaning \"east\"";
    // The records go in as second, first, while the transcript below expects P1 before P2. The
    // export therefore follows record order and not argument order.
    const auto table = exportRows({second, first}, exportDefinition(accessFormat, {{"pole_number", "Pole"},
                                                                                   {"notes", "Notes"},
                                                                                   {"EDM", "EDM"},
                                                                                   {"decay_diagram", "Diagram"},
                                                                                   {"image_2", "Photo 2"}}));
    exportAccess(target, table, database, engine);

    // The engine never sees the target's own name. It works on a file in the same folder named
    // from the target's stem plus a GUID, and only a finished database appears as poles.accdb.
    const std::string file = "<out>/poles-{GUID}.accdb";
    // The order carries the rules. CREATE TABLE lists only the non-image columns, and the image
    // columns are appended through DAO before the transaction begins. Empty cells get no call at
    // all, as with Notes of P1 and EDM of P2. After AddNew and Update, DAO does not stay on the
    // new row, so LastModified is copied to Bookmark before Edit reopens it for attachments. That
    // second Edit and Update pair runs even for P2, which has no image.
    const std::vector<std::string> expected{
        "create ADOX.Catalog",
        "catalog.Create(\"Provider=Microsoft.ACE.OLEDB.16.0;Data Source=\"" + file + "\";\")",
        "catalog.ActiveConnection",
        "connection.Execute(\"CREATE TABLE [Inspections] ([Pole] LONGTEXT,[Notes] LONGTEXT,[EDM] LONG)\")",
        "connection.Close()",
        "create DAO.DBEngine.120",
        "dao.OpenDatabase(\"" + file + "\", 0, 0)",
        "database.TableDefs",
        "tabledefs.Item[\"Inspections\"]",
        "tabledefs[\"Inspections\"].Fields",
        "tabledefs[\"Inspections\"].CreateField(\"Diagram\", 101)",
        "tabledefs[\"Inspections\"].fields.Append(newfield)",
        "tabledefs[\"Inspections\"].CreateField(\"Photo 2\", 101)",
        "tabledefs[\"Inspections\"].fields.Append(newfield)",
        "dao.Workspaces",
        "workspaces.Item[0]",
        "workspaces[0].BeginTrans()",
        "database.OpenRecordset(\"Inspections\", 2)",
        "recordset.Fields",
        // the first record: EDM " 7x" stored as 7, a PNG photo in slot 2
        "recordset.AddNew()",
        "recordset.fields.Item[\"Pole\"]",
        "recordset.fields[\"Pole\"].Value = \"P1\"",
        "recordset.fields.Item[\"EDM\"]",
        "recordset.fields[\"EDM\"].Value = 7",
        "recordset.Update()",
        "recordset.LastModified",
        "recordset.Bookmark = <bookmark 1>",
        "recordset.Edit()",
        "recordset.fields.Item[\"Photo 2\"]",
        "recordset.fields[\"Photo 2\"].Value",
        "attachments.AddNew()",
        "attachments.Fields",
        "attachments.fields.Item[\"FileData\"]",
        "attachments.fields[\"FileData\"].LoadFromFile(\"<out>/NORV-image-{GUID}.png\")",
        "attachments.fields.Item[\"FileName\"]",
        "attachments.fields[\"FileName\"].Value = \"image_2.png\"",
        "attachments.Update()",
        "attachments.Close()",
        "recordset.Update()",
        // the second record: no EDM, no images
        "recordset.AddNew()",
        "recordset.fields.Item[\"Pole\"]",
        "recordset.fields[\"Pole\"].Value = \"P2\"",
        "recordset.fields.Item[\"Notes\"]",
        "recordset.fields[\"Notes\"].Value = \"Leaning \"east\"\"",
        "recordset.Update()",
        "recordset.LastModified",
        "recordset.Bookmark = <bookmark 2>",
        "recordset.Edit()",
        "recordset.Update()",
        "recordset.Close()",
        "workspaces[0].CommitTrans(1)",
        "database.Close()",
    };
    EXPECT_EQ(transcript(), expected);
    // The recorder holds the bytes as they were when LoadFromFile ran. They cannot be read from
    // disk afterwards, because the temporary image is already gone when the folder is listed
    // below.
    ASSERT_EQ(engine.loadedFiles.size(), 1u);
    EXPECT_EQ(engine.loadedFiles[0].bytes, norv::test::pngBytes(5));
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"poles.accdb"});
}

// The attachment's name is made of the source key and an extension that follows the image's
// content. The drawing is called d.bin on disk, yet its leading "BM" makes it decay_diagram.bmp.
TEST_F(AccessExportTest, AttachmentsAreNamedBySourceAndType) {
    auto record = storedRecord("P1", pole::Photo{"image/jpeg", norv::test::jpegBytes(1)});
    const fs::path drawing = dir / "media" / "d.bin";
    fs::create_directories(drawing.parent_path());
    norv::test::writeFile(drawing, "BMdrawing");
    record.fields["drawing_path"] = drawing.string();
    const auto table = exportRows(
        {record}, exportDefinition(accessFormat, {{"pole_number", "Pole"}, {"decay_diagram", "D"}, {"image_1", "I"}}));
    exportAccess(target, table, database, engine);
    std::vector<std::string> names;
    for (const auto& line : transcript()) {
        // Keeps the two calls per attachment that carry a name and cuts off what precedes it. A
        // LoadFromFile line is cut at its parenthesis, giving ("<out>/NORV-image-{GUID}.bmp"), and
        // a Value line has none, so it is cut at the equals sign, giving = "decay_diagram.bmp".
        // The Item["FileName"] lookup does not match because no .Value follows the bracket.
        if (line.find("LoadFromFile") != std::string::npos || line.find("[\"FileName\"].Value") != std::string::npos)
            names.push_back(line.substr(line.find('(') != std::string::npos ? line.find('(') : line.find('=')));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"(\"<out>/NORV-image-{GUID}.bmp\")", "= \"decay_diagram.bmp\"",
                                               "(\"<out>/NORV-image-{GUID}.jpg\")", "= \"image_1.jpg\""}));
    // Loads follow the column order, so the drawing comes before the photo although the photo was
    // stored first.
    ASSERT_EQ(engine.loadedFiles.size(), 2u);
    EXPECT_EQ(engine.loadedFiles[0].bytes, (std::vector<std::uint8_t>{'B', 'M', 'd', 'r', 'a', 'w', 'i', 'n', 'g'}));
    EXPECT_EQ(engine.loadedFiles[1].bytes, norv::test::jpegBytes(1));
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"poles.accdb"});
}

TEST_F(AccessExportTest, FallsBackToTheOlderProvider) {
    // The text includes the provider's version, so the refusal hits the first attempt and leaves
    // the 12.0 attempt to succeed.
    engine.failOn("catalog.Create(\"Provider=Microsoft.ACE.OLEDB.16.0", "Provider cannot be found.");
    const auto table = exportRows({}, exportDefinition(accessFormat, {{"pole_number", "Pole"}, {"image_3", "P3"}}));
    exportAccess(target, table, database, engine);
    const auto lines = transcript();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 52), "catalog.Create(\"Provider=Microsoft.ACE.OLEDB.16.0;Da");
    EXPECT_EQ(lines[2].substr(0, 52), "catalog.Create(\"Provider=Microsoft.ACE.OLEDB.12.0;Da");
    // No records: the table and its attachment column, an empty committed transaction.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 7, lines.end()),
              (std::vector<std::string>{"workspaces.Item[0]", "workspaces[0].BeginTrans()",
                                        "database.OpenRecordset(\"Inspections\", 2)", "recordset.Fields",
                                        "recordset.Close()", "workspaces[0].CommitTrans(1)", "database.Close()"}));
    EXPECT_EQ(folderContents(folder), std::vector<std::string>{"poles.accdb"});
}

// Stops the export at a different stage in each case and checks the message, the last engine call
// and the folder. Because the failing step must also be the last line recorded, the cases show
// that no later call, such as a commit or a close, is sent after a failure.
TEST_F(AccessExportTest, FailuresLeaveTheTargetAndNoFiles) {
    norv::test::writeFile(target, "old");
    auto record = storedRecord("P1", pole::Photo{"image/png", norv::test::pngBytes(1)});
    // This value matters only to edmDefinition. The other definitions have no EDM column, so the
    // same record passes through them without its text being parsed.
    record.fields["EDM"] = "abc";
    const auto definition = exportDefinition(accessFormat, {{"pole_number", "Pole"}, {"image_1", "Photo"}});
    const auto edmDefinition = exportDefinition(accessFormat, {{"pole_number", "Pole"}, {"EDM", "EDM"}});
    const auto imagesOnly = exportDefinition(accessFormat, {{"image_1", "Photo"}});
    // lastCall is only the beginning of the final transcript line. The expected text "stoi"
    // doubles as a switch: it selects std::invalid_argument, whose message is the name of the
    // conversion function, while the other cases expect std::runtime_error.
    struct Case {
        std::string name;
        std::function<void(RecordingAccessEngine&)> arrange;
        pole::exports::ExportDefinition definition;
        std::string expected;
        std::string lastCall;
    };
    // The last calls also show when each check is made. A definition with only image fields is
    // refused once the catalog exists, before any CREATE TABLE with an empty column list. The EDM
    // text is parsed after its field is fetched, and the file size is examined only after
    // database.Close, one byte above the limit being enough to refuse it.
    const Case cases[] = {
        {"both providers fail",
         [](RecordingAccessEngine& e) {
             e.failOn("catalog.Create(", "Provider cannot be found.");
             e.failOn("catalog.Create(", "Class not registered.");
         },
         definition,
         "Cannot create Access database. Install the 64-bit Access Runtime/ACE engine. Class not registered.",
         "catalog.Create"},
        {"only image fields", [](RecordingAccessEngine&) {}, imagesOnly,
         "Access export must enable at least one non-image field.", "catalog.ActiveConnection"},
        {"EDM without a number", [](RecordingAccessEngine&) {}, edmDefinition, "stoi", "recordset.fields.Item"},
        {"attachment not loaded",
         [](RecordingAccessEngine& e) { e.failOn("attachments.fields[\"FileData\"].LoadFromFile", "Disk full."); },
         definition, "Disk full.", "attachments.fields[\"FileData\"].LoadFromFile"},
        {"engine without a description", [](RecordingAccessEngine& e) { e.failOn("workspaces[0].CommitTrans", ""); },
         definition, "Access export operation failed. Check the 64-bit Microsoft Access engine installation.",
         "workspaces[0].CommitTrans"},
        {"database too large", [](RecordingAccessEngine& e) { e.createdFileSize = maxAccessFileBytes + 1; }, definition,
         "Access export exceeds its file size limit.", "database.Close"},
        {"no DAO engine", [](RecordingAccessEngine& e) { e.registered.erase("DAO.DBEngine.120"); }, definition,
         "Microsoft Access data components are unavailable.", "create DAO.DBEngine.120"},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps arranged failures, the erased engine registration and
        // the enlarged file size from reaching the next one.
        RecordingAccessEngine recorder;
        c.arrange(recorder);
        const auto run = [&] { exportAccess(target, exportRows({record}, c.definition), database, recorder); };
        // A number that does not parse is the standard library's invalid argument.
        EXPECT_EQ(c.expected == "stoi" ? refusalOf<std::invalid_argument>(run) : refusalOf<std::runtime_error>(run),
                  c.expected)
            << c.name;
        // Calling back() on an empty vector is undefined, so the case must stop here if nothing
        // was recorded.
        ASSERT_FALSE(recorder.transcript.empty());
        EXPECT_EQ(recorder.transcript.back().substr(0, c.lastCall.size()), c.lastCall) << c.name;
        EXPECT_EQ(norv::test::readFile(target), "old") << c.name;
        EXPECT_EQ(folderContents(folder), std::vector<std::string>{"poles.accdb"}) << c.name;
    }
}

// The limit is inclusive: c0 to c254 make 255 columns and are exported, which refusalOf reports as
// "(no error)", and adding c255 makes 256 and is refused. All columns read the same source, so
// only their captions have to differ.
TEST_F(AccessExportTest, RefusesTablesBeforeTheEngine) {
    pole::exports::ExportDefinition wide;
    wide.format = accessFormat;
    for (int i = 0; i < 255; ++i) wide.fields.push_back({"notes", "c" + std::to_string(i), 22});
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportAccess(target, exportRows({}, wide), database, engine); }), "(no error)");
    wide.fields.push_back({"notes", "c255", 22});
    // The accepted export has already filled the fixture's engine, so the refusals need a recorder
    // of their own to prove that no call was made.
    RecordingAccessEngine unused;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportAccess(target, exportRows({}, wide), database, unused); }),
              "Data exceeds Access's 255-column table limit.");
    auto excel = exportDefinition(excelFormat, {{"notes", "N"}});
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportAccess(target, exportRows({}, excel), database, unused); }),
              "Access export needs AccessExportFields.xml.");
    EXPECT_TRUE(unused.transcript.empty());
}

TEST_F(AccessExportTest, ThisSystemHasNoEngine) {
    // Leaves out the engine argument, so the export uses what the platform offers. The expected
    // refusal holds only where the Access components are absent.
    const auto table = exportRows({storedRecord("P1")}, exportDefinition(accessFormat, {{"pole_number", "Pole"}}));
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { exportAccess(target, table, database); }),
              "Microsoft Access data components are unavailable.");
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(AccessExportTest, AutomationFailuresBecomeSentences) {
    // Imitates a platform without automation by throwing std::system_error. That class derives
    // from std::runtime_error, so the exception type alone would not show a translation; the exact
    // message compared below does.
    struct Unavailable : pole::platform::AccessEngine {
        pole::platform::AutomationObjectPtr create(std::string_view) override {
            throw std::system_error(std::make_error_code(std::errc::not_supported));
        }
    } unavailable;
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { createComObject(unavailable, "ADOX.Catalog"); }),
              "Microsoft Access data components are unavailable. Install the 64-bit Microsoft Access "
              "Runtime/Database Engine.");
    // Creation succeeds with the recorder, so the next refusal comes from the method name, which
    // the recorded catalog does not offer.
    const auto catalog = createComObject(engine, "ADOX.Catalog");
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { comInvoke(catalog, "Compact", pole::platform::InvokeKind::Method); }),
              "Access method is unavailable.");
    // A value of another type and an empty object pointer are both refused with the same message,
    // so code after requireDispatch can use the object without testing it for null.
    EXPECT_EQ(refusalOf<std::runtime_error>([] { requireDispatch(std::int32_t{1}); }), "Access engine returned an unexpected object.");
    EXPECT_EQ(refusalOf<std::runtime_error>([] { requireDispatch(pole::platform::AutomationObjectPtr{}); }),
              "Access engine returned an unexpected object.");
    // The byte C3 opens a two-byte UTF-8 sequence and the text ends before the second byte, so the
    // conversion must refuse it instead of passing on a damaged string.
    EXPECT_EQ(refusalOf<std::runtime_error>([] { bstrVariant("bad\xC3"); }), "Invalid UTF-8 export text.");
}

}  // namespace
