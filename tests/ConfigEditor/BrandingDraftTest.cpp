/*
 * Checks how company branding, its logo and a custom field layout get from an editor draft to the
 * files the field program reads. Each test starts from a freshly loaded draft, takes a Company
 * value out of it, changes the value and stores it again, then looks at the bytes the draft holds.
 * Changing the logo returns an updated Company, and the tests hand that value on to the next call.
 * The last test saves the draft and reads the result back from the active configuration.
 */
#include "ConfigEditor/BrandingDraft.h"
#include "ConfigEditor/CustomFieldDesign.h"
#include "Configuration/CustomFields.h"
#include "EditorDataFixture.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace pole::config;
using norv::test::readFile;
using norv::test::refusalOf;
using norv::test::textOf;

// An image of that size in that format ("PNG", "JPG"), written to `path`.
std::string writeImage(const fs::path& path, int width, int height, const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x60, 0xA0));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Encoding into memory yields the exact bytes for later comparison. The format is passed
    // explicitly, so the spelling of the path's suffix has no say in it.
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    const std::string content(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    norv::test::writeFile(path, content);
    return content;
}

// Base classes are constructed before members, so the fixture's folders can be used when the draft
// is built from them.
class BrandingDraftTest : public ::testing::Test, protected norv::test::EditorDataFixture {
protected:
    BrandingDraftTest() {
        // The draft member already exists here, but its scratch folder is made only now, ahead of
        // load().
        fs::create_directories(scratch());
        fs::create_directories(data() / "picked");
        draft.load();
    }
    fs::path scratch() const { return configuration() / "editor-0123456789abcdef"; }
    fs::path picked(const std::string& name) const { return data() / "picked" / name; }

    Draft draft{locations(), scratch()};
};

// The whole file on every change, in the fixed form; the field program's
// reader takes it back unchanged and an outside parser finds it well formed.
TEST_F(BrandingDraftTest, StoresTheWholeBrandingFile) {
    Company company = draftCompany(draft);
    EXPECT_FALSE(company.enabled);
    company.enabled = true;
    company.name = "Wrenholt \"Pole\" & Line <Co>";
    company.phone = "308-555-0100";
    company.website = "https://example.org/it's";
    storeCompany(draft, company);
    EXPECT_TRUE(draft.isDirty());
    const std::string written = textOf(draft.files().at("CompanyBranding.xml"));
    EXPECT_EQ(written,
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<CompanyBranding version=\"1\">\n"
              "  <Enabled>true</Enabled>\n"
              "  <Name>Wrenholt &quot;Pole&quot; &amp; Line &lt;Co&gt;</Name>\n"
              "  <Address1/>\n  <Address2/>\n  <City/>\n  <State/>\n  <PostalCode/>\n"
              "  <Phone>308-555-0100</Phone>\n"
              "  <Email/>\n"
              "  <Website>https://example.org/it&apos;s</Website>\n"
              "  <Logo/>\n"
              "</CompanyBranding>\n");
    EXPECT_EQ(draftCompany(draft), company);
    norv::test::writeFile(scratch() / "lint.xml", written);
    // The echo appends the exit status to the output, so a bare 0 means that xmllint both
    // succeeded and printed nothing.
    EXPECT_EQ(norv::test::runCommand("xmllint --noout " + norv::test::shellQuote((scratch() / "lint.xml").string()) +
                                     " 2>&1; echo $?")
                  .output,
              "0\n");

    // Unchecked: a switch on without a name is stored, and the reader refuses it.
    company.name = "  ";
    storeCompany(draft, company);
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { (void)draftCompany(draft); }), "Enter a company name.");
    // A control character is refused by the writer before anything is stored.
    const Bytes before = draft.files().at("CompanyBranding.xml");
    // The name is still blank and the switch still on, yet the refusal is about the control
    // character: storing checks the characters, not the name.
    company.city = "Ord\x1b";
    EXPECT_EQ(refusalOf<std::runtime_error>([&] { storeCompany(draft, company); }), "Unsupported control character.");
    EXPECT_EQ(draft.files().at("CompanyBranding.xml"), before);
}

TEST_F(BrandingDraftTest, TakesOnlyALogoTheWholeSetCheckAccepts) {
    const std::string png = writeImage(picked("mark.PNG"), 40, 20, "PNG");
    // The suffix is matched regardless of case, and the stored name is fixed: mark.PNG becomes
    // company-logo.png with its bytes unchanged.
    Company company = setLogo(draft, draftCompany(draft), picked("mark.PNG"));
    EXPECT_EQ(company.logo, "company-logo.png");
    EXPECT_EQ(textOf(draft.files().at("company-logo.png")), png);
    EXPECT_EQ(draftCompany(draft).logo, "company-logo.png");

    const std::string jpeg = writeImage(picked("mark.JPEG"), 30, 30, "JPG");
    company = setLogo(draft, company, picked("mark.JPEG"));
    EXPECT_EQ(company.logo, "company-logo.jpg");
    EXPECT_EQ(textOf(draft.files().at("company-logo.jpg")), jpeg);
    EXPECT_FALSE(draft.files().contains("company-logo.png")) << "one logo at a time";

    norv::test::writeFile(picked("mark.gif"), "GIF89a\x01\x00\x01\x00");
    writeImage(picked("wide.png"), 8001, 1, "PNG");
    norv::test::writeFile(picked("text.png"), "not an image");
    // 0xC00001 is 12 MiB plus one byte. The content is no image either, but the size is what gets
    // reported.
    norv::test::writeFile(picked("huge.jpg"), std::string(0xC00001, 'x'));
    struct Case {
        const char* file;
        const char* refusal;
    };
    // No file called mark is ever written, yet its refusal is about the type, so the suffix is
    // judged before the file is read.
    const Case refused[] = {
        {"mark.gif", "Choose a PNG or JPEG image."},
        {"mark", "Choose a PNG or JPEG image."},
        {"wide.png", "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
        {"text.png", "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
        {"huge.jpg", "Missing or oversized company logo."},
        {"missing.png", "Cannot read missing.png"},
    };
    // This set still holds company-logo.jpg, so a refused pick must leave the earlier logo in
    // place too.
    const FileSet before = draft.files();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(refusalOf<std::runtime_error>([&] { (void)setLogo(draft, company, picked(c.file)); }), c.refusal);
        EXPECT_EQ(draft.files(), before);
    }
    // The checks' staging folders are gone.
    for (const auto& entry : fs::directory_iterator(scratch()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("stage-")) << entry.path();

    company = removeLogo(draft, company);
    EXPECT_EQ(company.logo, "");
    EXPECT_FALSE(draft.files().contains("company-logo.jpg"));
    EXPECT_EQ(draftCompany(draft).logo, "");
}

// What the editor saved is what the field program reads: the branding with
// its logo, and the custom field layout.
TEST_F(BrandingDraftTest, SavedBrandingAndLayoutAreWhatTheFieldProgramReads) {
    Company company = draftCompany(draft);
    company.enabled = true;
    company.name = "Ridge Line Power";
    company.city = "Ord";
    company.state = "NE";
    company.postalCode = "68862";
    const std::string png = writeImage(picked("logo.png"), 64, 32, "PNG");
    // No storeCompany call comes first: setLogo stores the whole Company passed to it, texts and
    // switch included, as the comparison after the save shows.
    company = setLogo(draft, company, picked("logo.png"));
    // The field numbered 3 is handed over before the one numbered 0. They come back ordered by
    // that number, so Crew is fields[0] and Remark is fields[1].
    const std::string layout = writeCustomFieldDefinitions(
        {makeCustomField(3, CustomControl::Text, 0, {"Remark", "", "", "", "", false}),
         makeCustomField(0, CustomControl::Dropdown, 1, {"Crew", "", "", "", "North\nSouth", true})});
    draft.setFile("extension-fields.tsv", bytesOf(layout));
    draft.save();

    // Asked for after the save, so that the path leads into the set that is now active.
    const fs::path branding = companyBrandingPath();
    ASSERT_EQ(branding.parent_path(), configuration() / active());
    EXPECT_EQ(readCompanyBranding(branding), company);
    EXPECT_EQ(readFile(branding.parent_path() / company.logo), png);
    // Empty parts leave no line: the name comes first, then city, state and postal code joined
    // into one.
    EXPECT_EQ(company.addressLines(), (std::vector<std::string>{"Ridge Line Power", "Ord, NE 68862"}));
    const std::vector<CustomField> fields = loadCustomFieldDefinitions();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].label, "Crew");
    EXPECT_EQ(fields[0].options, (std::vector<std::string>{"North", "South"}));
    EXPECT_TRUE(fields[0].required);
    EXPECT_EQ(customFieldColumn(storageKind(fields[1].controlType), fields[1].slot), "ext_text_1");
}

}  // namespace
