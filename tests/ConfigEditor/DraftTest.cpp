/*
 * Edits a draft of the configuration set and saves it as a new version. The fixture loads the
 * draft; a test then reads a document, changes it and hands it back, and an entry is accepted only
 * when the set still passes its check. A refusal must leave the files and the dirty mark alone,
 * and a save clears the mark. The last test stands apart and covers the command line form that
 * names a data folder.
 */
#include "ConfigEditor/Draft.h"
#include "ConfigEditor/EditorCommand.h"
#include "ConfigEditor/Sections.h"
#include "Configuration/Catalogs.h"
#include "EditorDataFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::readFile;
using norv::test::refusalOf;
using norv::test::textOf;

class DraftTest : public ::testing::Test, protected norv::test::EditorDataFixture {
protected:
    DraftTest() {
        fs::create_directories(scratch());
        // The listener is in place before load(), so the test that counts one call after its first
        // change also shows that loading is not reported as a change.
        draft.setDirtyListener([this] { ++dirtyCalls; });
        draft.load();
    }
    fs::path scratch() const { return configuration() / "editor-0123456789abcdef"; }
    std::string file(const std::string& name) const { return textOf(draft.files().at(name)); }

    // Members are built before the constructor's body runs, so the draft gets the scratch path
    // before that folder exists; load() comes after it is made.
    Draft draft{locations(), scratch()};
    int dirtyCalls = 0;
};

XmlEntry customer(const std::string& name) {
    XmlEntry entry{"Customer", "", {}};
    const ListFile& layout = listFile("Customers.xml");
    // Values stand in the order of the layout's fields, name first, as the loop pairs them by
    // index. The layout must not have more fields than the six values here.
    const std::string values[] = {name, "5 Ridge Rd", "", "Ord", "NE", "68862"};
    for (std::size_t i = 0; i < layout.fields.size(); ++i) setFieldValue(entry, layout.fields[i], values[i]);
    return entry;
}

TEST_F(DraftTest, AddsReplacesAndRemovesEntriesThroughTheWholeSetCheck) {
    // Without an index the entry is appended; with one it replaces the entry there. The document
    // is read again for each change, so it carries the earlier ones.
    draft.putEntry("Customers.xml", draft.readXml("Customers.xml"), std::nullopt, customer("Ridge Power"));
    EXPECT_TRUE(draft.isDirty());
    EXPECT_EQ(dirtyCalls, 1);
    // All six attributes, empty ones too, in name order; the root keeps its version.
    EXPECT_NE(file("Customers.xml").find("<Customers version=\"1\">\n"), std::string::npos);
    EXPECT_NE(file("Customers.xml").find("  <Customer addressLine1=\"5 Ridge Rd\" addressLine2=\"\" city=\"Ord\" "
                                         "name=\"Ridge Power\" state=\"NE\" zipCode=\"68862\"/>\n"),
              std::string::npos);

    // Entry 0 is the shipped customer, entry 1 the one just added.
    XmlEntry edited = draft.readXml("Customers.xml").entries.at(1);
    edited.attributes["region"] = "north";
    setFieldValue(edited, listFile("Customers.xml").fields[0], "Ridge Line Power");
    // An attribute the list does not edit stays.
    draft.putEntry("Customers.xml", draft.readXml("Customers.xml"), 1, edited);
    const XmlEntry stored = draft.readXml("Customers.xml").entries.at(1);
    EXPECT_EQ(stored.attributes.at("name"), "Ridge Line Power");
    EXPECT_EQ(stored.attributes.at("region"), "north");

    draft.removeEntry("Customers.xml", draft.readXml("Customers.xml"), 0);
    const XmlElement left = draft.readXml("Customers.xml");
    ASSERT_EQ(left.entries.size(), 1u);
    EXPECT_EQ(left.entries[0].attributes.at("name"), "Ridge Line Power");
}

TEST_F(DraftTest, RefusedEntriesLeaveTheDraftAsItWas) {
    const FileSet before = draft.files();
    XmlEntry longWeather{"Condition", "", {{"name", std::string(65, 'w')}}};
    XmlEntry badCode{"Species", "", {{"code", "sp"}, {"name", "Spruce"}}};
    XmlEntry duplicateCode{"Code", "Again", {{"id", "WP"}}};
    XmlEntry control{"Condition", "", {{"name", "Hail\x1b"}}};
    const struct {
        const char* file;
        XmlEntry entry;
        const char* refusal;
    } cases[] = {
        {"Customers.xml", customer("Wrenholt Electric Cooperative"),
         "Cannot read Customers.xml. Check the Customers root, unique customer names and contact attributes."},
        {"Weather.xml", longWeather, "Weather choices must be unique nonempty names (up to 64 characters)."},
        {"SpeciesBrands.xml", badCode,
         "Cannot load SpeciesBrands.xml. Check XML syntax, unique codes, names, and file permissions."},
        {"comment-abbrv.xml", duplicateCode, "Cannot load comment-abbrv.xml. Check Code IDs, definitions and XML syntax."},
        {"Weather.xml", control, "Unsupported control character."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { draft.putEntry(c.file, draft.readXml(c.file), std::nullopt, c.entry); }),
                  c.refusal);
    }
    EXPECT_EQ(draft.files(), before);
    EXPECT_FALSE(draft.isDirty());
    EXPECT_EQ(countEntries("stage-"), 0);
    // The draft was given this folder to work in, so it too is searched for leftover stages.
    for (const auto& entry : fs::directory_iterator(scratch())) {
        EXPECT_FALSE(entry.path().filename().string().starts_with("stage-")) << entry.path();
    }
}

TEST_F(DraftTest, MovesWithoutValidationOnlyInsideTheList) {
    // The first entry cannot go up nor the last one down: the call returns false and the draft
    // stays unmarked.
    EXPECT_FALSE(draft.moveEntry("Weather.xml", 0, -1));
    const std::size_t last = draft.readXml("Weather.xml").entries.size() - 1;
    EXPECT_FALSE(draft.moveEntry("Weather.xml", last, 1));
    EXPECT_FALSE(draft.isDirty());

    // Entry 1 changes places with entry 0, so Clear now stands before Sunny.
    EXPECT_TRUE(draft.moveEntry("Weather.xml", 1, -1));
    const XmlElement moved = draft.readXml("Weather.xml");
    EXPECT_EQ(moved.entries[0].attributes.at("name"), "Clear");
    EXPECT_EQ(moved.entries[1].attributes.at("name"), "Sunny");
    EXPECT_TRUE(draft.isDirty());
}

TEST_F(DraftTest, WritingADocumentMarksDirtyEvenWhenNothingChanged) {
    const std::string before = file("Weather.xml");
    // Reading and writing back gives the same bytes, yet the draft is marked: the mark follows the
    // write, not a comparison.
    draft.writeXml("Weather.xml", draft.readXml("Weather.xml"));
    EXPECT_EQ(file("Weather.xml"), before);
    EXPECT_TRUE(draft.isDirty());
    // out_of_range is a logic_error, so this differs from the runtime_error refusals that other
    // tests read.
    EXPECT_THROW(draft.readXml("sync.ini"), std::out_of_range);
}

// What the field program reads at start-up after a save: its catalog
// readers resolve the files of the new active version.
TEST_F(DraftTest, SaveMakesAVersionTheFieldProgramReads) {
    draft.putEntry("Customers.xml", draft.readXml("Customers.xml"), std::nullopt, customer("Ridge Power"));
    draft.putEntry("SpeciesBrands.xml", draft.readXml("SpeciesBrands.xml"), std::nullopt,
                   XmlEntry{"Species", "", {{"code", "RS"}, {"name", "Red Spruce"}}});
    draft.save();
    EXPECT_FALSE(draft.isDirty());
    EXPECT_EQ(countEntries("config-"), 2);  // the shipped baseline and the saved one

    // New entries go to the end, so the added customer has index 1 and the added species is the
    // last brand.
    const auto customers = readCustomers(pole::assetsDirectory() / "Customers.xml");
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers[1].name, "Ridge Power");
    const BrandCatalog species = readBrandCatalog(pole::assetsDirectory() / "SpeciesBrands.xml", "species");
    EXPECT_EQ(species.brands.back(), (pole::Brand{"RS", "Red Spruce"}));
    // The device keeps its own settings.
    EXPECT_EQ(readFile(configuration() / active() / "settings.xml"), readFile(data() / "settings.xml"));
}

TEST(EditorCommand, HonoursOnlyTheExactDataFolderForm) {
    const fs::path absolute = fs::absolute("rel/data");
    // The form is exactly three arguments with the switch in small letters, and a relative folder
    // comes back absolute. A missing folder, an extra argument or capitals give no override.
    const struct {
        std::vector<std::string> arguments;
        std::optional<fs::path> folder;
    } cases[] = {
        {{"NORVconfig", "--data-dir", "/tmp/d"}, fs::path("/tmp/d")},
        {{"NORVconfig", "--data-dir", "rel/data"}, absolute},
        {{"NORVconfig", "--data-dir"}, std::nullopt},
        {{"NORVconfig", "--data-dir", "/tmp/d", "extra"}, std::nullopt},
        {{"NORVconfig", "--DATA-DIR", "/tmp/d"}, std::nullopt},
        {{"NORVconfig"}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pole::editorDataFolderOverride(c.arguments), c.folder);
}

}  // namespace
