/*
 * Drives the company page of the editor through its widgets and checks what reaches the draft and,
 * after a save, the field program's reader. The fixture opens the page; the tests then find
 * controls by caption, type or click, and search the draft's CompanyBranding.xml as text. File
 * dialogs take their answers from a queue, so an answer has to be pushed before the button is
 * clicked. Opening the page again rebuilds the form, so controls are looked up afresh afterwards.
 */
#include "Configuration/CompanyBranding.h"
#include "EditorDriver.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>

namespace {

using namespace norv::test::editor;
using norv::test::readFile;

class CompanySectionTest : public EditorTest {
protected:
    CompanySectionTest() {
        fs::create_directories(picked());
        click(window(), QStringLiteral("Company & Branding"));
    }
    fs::path picked() const { return env / "picked"; }
    std::string branding() const {
        const auto& bytes = editor->draft().files().at("CompanyBranding.xml");
        return std::string(bytes.begin(), bytes.end());
    }
    // Null when the form shows no such box, which the test of an unreadable branding relies on.
    QLineEdit* box(const char* caption) const { return named<QLineEdit>(window(), QString::fromUtf8(caption)); }
    // Null while no logo is shown; the logo test uses this to tell when a first pick has been
    // taken and when the logo is gone.
    QLabel* preview() const { return named<QLabel>(window(), QStringLiteral("Company logo")); }
    std::string image(const std::string& name, int width, int height, const char* format) const {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(picture.save(&buffer, format));
        const std::string content(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        norv::test::writeFile(picked() / name, content);
        return content;
    }
    // Answers the next file dialog with the picked file and clicks the logo button.
    void chooseLogo(const std::string& name) {
        chooser->answers.push_back(picked() / name);
        click(window(), QStringLiteral("Choose logo (PNG / JPEG)"));
    }
};

// Texts and the switch go into the draft at once; the saved branding is
// what the field program's reader reads.
TEST_F(CompanySectionTest, TextsAndSwitchAreSavedForTheFieldProgram) {
    EXPECT_NE(shownText(window(), QStringLiteral("Company & Document Branding")), nullptr);
    EXPECT_FALSE(editor->draft().isDirty()) << "building the form stores nothing";
    for (const char* caption : {"Company name", "Telephone", "Address line 1", "Address line 2", "City",
                                "State / region", "Postal code", "Email", "Website"}) {
        ASSERT_NE(box(caption), nullptr) << caption;
        EXPECT_EQ(box(caption)->maxLength(), 256) << caption;
    }
    auto* toggle = named<QCheckBox>(window(), QStringLiteral("Use custom document branding"));
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->isChecked());

    // On and off again: stored as false, and the draft is dirty.
    QTest::mouseClick(toggle, Qt::LeftButton);
    // The switch is stored although the company name is still empty; the name is demanded when the
    // branding is read.
    EXPECT_NE(branding().find("<Enabled>true</Enabled>"), std::string::npos);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_NE(branding().find("<Enabled>false</Enabled>"), std::string::npos);
    EXPECT_TRUE(editor->draft().isDirty());

    const std::pair<const char*, const char*> typed[] = {
        {"Company name", "Ridge Line Power"}, {"Telephone", "308-555-0100"}, {"Address line 1", "5 Ridge Rd"},
        {"City", "Ord"}, {"State / region", "NE"}, {"Postal code", "68862"}, {"Email", "office@example.org"},
        {"Website", "example.org"}};
    for (const auto& [caption, text] : typed) QTest::keyClicks(box(caption), QString::fromUtf8(text));
    EXPECT_NE(branding().find("  <Phone>308-555-0100</Phone>\n"), std::string::npos);
    // This third click leaves the switch on, which the reader accepts now that a name has been
    // typed.
    QTest::mouseClick(toggle, Qt::LeftButton);
    box("Email")->clear();
    EXPECT_NE(branding().find("  <Email/>\n"), std::string::npos) << "a cleared box writes an empty element";

    click(window(), QStringLiteral("SAVE TO NORV"));
    ASSERT_FALSE(editor->draft().isDirty());
    const pole::config::Company read = pole::config::readCompanyBranding(pole::config::companyBrandingPath());
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.addressLines(), (std::vector<std::string>{"Ridge Line Power", "5 Ridge Rd", "Ord, NE 68862",
                                                             "308-555-0100", "example.org"}));
    // The form is rebuilt from the saved file.
    click(window(), QStringLiteral("Company & Branding"));
    EXPECT_EQ(box("Postal code")->text(), QStringLiteral("68862"));
    EXPECT_TRUE(named<QCheckBox>(window(), QStringLiteral("Use custom document branding"))->isChecked());
}

TEST_F(CompanySectionTest, LogoIsCheckedBeforeItIsTaken) {
    const std::string png = image("mark.png", 200, 100, "PNG");
    chooseLogo("mark.png");
    // The pick may be taken some time after the click, so the test waits for the preview to appear
    // before checking it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview() != nullptr; }, waitMs));
    EXPECT_EQ(chooser->requests.back().title, QStringLiteral("Select company logo"));
    EXPECT_EQ(chooser->requests.back().patterns,
              (QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}));
    EXPECT_EQ(preview()->height(), 130);
    // The 200 x 100 picture is scaled to a height of 130 with its proportions kept: 200 * 130 /
    // 100 = 260.
    EXPECT_EQ(preview()->pixmap().size(), QSize(260, 130));
    EXPECT_NE(branding().find("<Logo>company-logo.png</Logo>"), std::string::npos);

    // A JPEG in capitals replaces the PNG.
    const std::string jpeg = image("mark.JPEG", 50, 50, "JPG");
    chooseLogo("mark.JPEG");
    // The PNG's preview is already there, so the wait looks for the new file in the draft to know
    // that the second pick has been taken.
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->draft().files().contains("company-logo.jpg"); }, waitMs));
    EXPECT_FALSE(editor->draft().files().contains("company-logo.png"));

    norv::test::writeFile(picked() / "mark.gif", "GIF89a\x01\x00\x01\x00");
    image("wide.png", 8001, 2, "PNG");
    // Taken after the JPEG replaced the PNG, so each refusal below must leave that logo untouched.
    const pole::config::FileSet before = editor->draft().files();
    const std::pair<const char*, const char*> refused[] = {
        {"mark.gif", "Choose a PNG or JPEG image."},
        {"wide.png", "Use a readable PNG or JPEG logo no larger than 8000 x 8000 pixels."},
    };
    for (const auto& [file, refusal] : refused) {
        SCOPED_TRACE(file);
        chooseLogo(file);
        ContentDialog* message = waitForDialog(QStringLiteral("Unable to complete"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(messageOf(message), QString::fromUtf8(refusal));
        click(message, QStringLiteral("Dismiss"));
        // The dialog has to be gone before the next pass, or waitForDialog could find the old one
        // again.
        waitForNoDialog();
        EXPECT_EQ(editor->draft().files(), before);
    }
    // A cancelled dialog changes nothing.
    click(window(), QStringLiteral("Choose logo (PNG / JPEG)"));
    // No answer was queued for the click above, which counts as a cancelled dialog.
    EXPECT_EQ(editor->draft().files(), before);

    click(window(), QStringLiteral("SAVE TO NORV"));
    // The logo is saved beside the branding file, and the branding names it without a folder.
    const fs::path saved = pole::config::companyBrandingPath();
    EXPECT_EQ(pole::config::readCompanyBranding(saved).logo, "company-logo.jpg");
    EXPECT_EQ(readFile(saved.parent_path() / "company-logo.jpg"), jpeg);

    click(window(), QStringLiteral("Company & Branding"));
    // The reopened page shows the saved logo without a new pick.
    ASSERT_NE(preview(), nullptr);
    click(window(), QStringLiteral("Remove custom logo"));
    // Removal takes effect within the click, so unlike a pick it needs no waiting.
    EXPECT_EQ(preview(), nullptr);
    EXPECT_FALSE(editor->draft().files().contains("company-logo.jpg"));
    EXPECT_NE(branding().find("  <Logo/>\n"), std::string::npos);
    EXPECT_TRUE(editor->draft().isDirty());
}

// A branding the reader refuses is stored as typed; the form then shows
// only its title and the refusal, until the draft is reverted.
TEST_F(CompanySectionTest, UnreadableBrandingShowsTheRefusal) {
    // Turning the switch on with an empty name makes a branding that can be stored but not read.
    QTest::mouseClick(named<QCheckBox>(window(), QStringLiteral("Use custom document branding")), Qt::LeftButton);
    // Going to another section and back rebuilds the form from the draft; that reading, not the
    // click on the switch, brings up the refusal.
    click(window(), QStringLiteral("Weather"));
    click(window(), QStringLiteral("Company & Branding"));
    ContentDialog* message = waitForDialog(QStringLiteral("Unable to complete"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(messageOf(message), QStringLiteral("Enter a company name."));
    click(message, QStringLiteral("Dismiss"));
    waitForNoDialog();
    EXPECT_NE(shownText(window(), QStringLiteral("Company & Document Branding")), nullptr);
    EXPECT_EQ(box("Company name"), nullptr);
}

}  // namespace
