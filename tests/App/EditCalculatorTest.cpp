#include "AppFixture.h"
#include "OwnContext.h"
#include "OwnEntry.h"
#include "OutsideSteps.h"
#include "RecordSteps.h"
#include "Calculator/DecayEvaluation.h"
#include "Calculator/DecayReference.h"
#include "Configuration/Folders.h"
#include "FakeDocumentOpener.h"
#include "Records/MediaPaths.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"
#include "UI/ui/Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QTest>

#include <fmt/format.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using norv::test::findButton;
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using pole::ui::ContentDialog;

// The application started on its records, with a saved record of 40 in
// open on POLE.
class EditCalculatorTest : public norv::test::AppTest {
protected:
    EditCalculatorTest() {
        std::filesystem::create_directories(pole::dataDirectory());
        id = records->createInspection().id;
        setOriginal("40");
    }
    // A dialog left open closes while the application still exists.
    ~EditCalculatorTest() override {
        if (ContentDialog* dialog = openDialog()) dialog->reject();
        norv::test::dialogsClosed();
    }

    std::filesystem::path databaseFile() const { return pole::dataDirectory() / "inspections.sqlite3"; }

    // The record's original circumference is `original` when it is opened.
    void setOriginal(const std::string& original) {
        pole::Inspection record = records->loadInspection(id);
        record.fields["original"] = original;
        records->saveInspection(record);
        ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id));
    }

    std::string stored(const std::string& columns) const {
        return norv::test::sqlite(databaseFile(),
                                  fmt::format("SELECT {} FROM inspections WHERE id={};", columns, id));
    }

    // The page's control with that accessible name; null when none.
    template <typename T>
    static T* findNamed(const QString& name) {
        for (T* found : norv::test::contentPanel()->findChildren<T*>())
            if (found->accessibleName() == name) return found;
        return nullptr;
    }
    static QStringList shownTexts(ContentDialog* dialog) {
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisibleTo(dialog)) texts << label->text();
        return texts;
    }

    // Opens the calculator and enters one full shell rot of 1.5 in.
    ContentDialog* enterShellRot() {
        if (!openCalculator()) return nullptr;
        ContentDialog* dialog = waitForDialog();
        if (!dialog) return nullptr;
        for (const char* name : {"Add Area", "SHELL ROT", "DEPTH", "1", ".", "5", "ACCEPT", "ACCEPT"}) {
            QAbstractButton* button = findButton(dialog, QString::fromUtf8(name));
            EXPECT_NE(button, nullptr) << name;
            if (!button) return nullptr;
            QTest::mouseClick(button, Qt::LeftButton);
        }
        return dialog;
    }

    QString status() const { return norv::test::statusText(); }
    // The calculator button of the pole screen shown.
    static bool openCalculator() { return norv::test::pressShown(QStringLiteral("Eff Circ calculator")); }

    std::unique_ptr<pole::Database> records = norv::test::openRecords("Pat Lee", "Eastern Standard Time");
    std::int64_t id = 0;
    std::shared_ptr<norv::test::FakeDocumentOpener> opener = fakes.documentOpener;
};

TEST_F(EditCalculatorTest, ShellRotIsCommittedWithItsDiagram) {
    // What the shipped tables make of 40 in with a full 1.5 in shell rot.
    const auto reference = pole::decay::loadDecayReference(
        pole::decay::readDecayReferenceText(pole::assetsDirectory() / "reference-data" / "decay-v1.csv"));
    const auto expected = pole::decay::evaluateCalculator({40, false, {{0, 15, 0, 4, 'N'}}}, reference);
    ASSERT_TRUE(expected.effective);

    std::vector<std::string> bitmaps;
    for (int commit = 1; commit <= 2; ++commit) {
        ContentDialog* dialog = enterShellRot();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(shownTexts(dialog).contains(QStringLiteral("Eff Circ %1").arg(*expected.effective)))
            << shownTexts(dialog).join('|').toStdString();
        ASSERT_TRUE(pressDialogButton("Commit"));
        ASSERT_TRUE(norv::test::dialogsClosed());
        EXPECT_EQ(status(), "Calculator result saved. Eff Circ and drawing remain editable.");

        std::string path = stored("drawing_path");
        ASSERT_FALSE(path.empty());
        path.pop_back();
        bitmaps.push_back(path);
        // The record the screens hold names the same diagram: saved again by
        // a change on POLE, the row keeps it.
        ASSERT_TRUE(norv::test::showing<pole::PoleScreen>());
        auto* rods = findNamed<QComboBox>(QStringLiteral("Boron Rods"));
        ASSERT_NE(rods, nullptr);
        const int chosen = rods->currentIndex() == 2 ? 3 : 2;
        const std::string count = rods->itemText(chosen).toStdString();
        rods->setCurrentIndex(chosen);
        norv::test::settle();
        ASSERT_EQ(stored("boron_count"), count + "\n") << "saved";
        EXPECT_EQ(stored("drawing_path"), path + "\n");
        EXPECT_EQ(norv::test::runCommand("identify -format '%m %wx%h' - < " + norv::test::shellQuote(path)).output,
                  "BMP3 1024x1024");
    }
    EXPECT_NE(bitmaps[0], bitmaps[1]);
    EXPECT_FALSE(std::filesystem::exists(bitmaps[0])) << "nothing names the first diagram any more";
    EXPECT_EQ(std::filesystem::path(bitmaps[1]).parent_path(),
              pole::mediaFolderOf(pole::dataDirectory()) / std::to_string(id));

    const std::string basis = expected.disposition.empty() ? "calculator-deduction" : "disposition-assigned";
    EXPECT_EQ(stored("original,effective,disposition,effective_basis,calculator_layer,notes"),
              fmt::format("40|{}|{}|{}|1|SR 1.5 in SR 1.5 in\n", *expected.effective, expected.disposition, basis));
    EXPECT_EQ(stored("calculator_reference"), reference.id + "\n");
}

TEST_F(EditCalculatorTest, RecordSwitchedWhileOpenIsNotWritten) {
    ContentDialog* dialog = enterShellRot();
    ASSERT_NE(dialog, nullptr);
    // A newer draft made the current record meanwhile, as EDIT on HOME does.
    const std::int64_t other = records->createInspection().id;
    ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(other));
    ASSERT_TRUE(pressDialogButton("Commit"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(shownTexts(dialog).contains("Unable to save. Existing record retained; see application status."));
    for (const std::int64_t record : {id, other}) {
        EXPECT_EQ(norv::test::sqlite(databaseFile(),
                                     fmt::format("SELECT coalesce(calculator_layer,'')||'/'||coalesce(drawing_path,'') "
                                                 "FROM inspections WHERE id={};",
                                                 record)),
                  "/\n")
            << record;
    }
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    EXPECT_TRUE(waitUntil([] { return openDialog() == nullptr; }));
}

TEST_F(EditCalculatorTest, OriginalMustBeWholeInchesInRange) {
    struct Case {
        const char* original;
        QString title;
    };
    const Case cases[] = {
        {"", "No Circumference"},
        {"40.5", "No Circumference"},
        {" 40", "No Circumference"},
        {"13", "Circumference Calculator"},
        {"121", "Circumference Calculator"},
    };
    for (const auto& c : cases) {
        setOriginal(c.original);
        ASSERT_TRUE(openCalculator()) << c.original;
        ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << c.original;
        EXPECT_EQ(norv::test::titleOf(dialog), c.title) << c.original;
        if (c.title == "Circumference Calculator") {
            EXPECT_TRUE(shownTexts(dialog).contains("Enter original circumference from 14 to 120 whole inches."));
        }
        ASSERT_TRUE(pressDialogButton("Dismiss")) << c.original;
        EXPECT_TRUE(norv::test::dialogsClosed()) << c.original;
        EXPECT_EQ(status(), "") << c.original;
    }
}

TEST_F(EditCalculatorTest, NoCircumferenceOffersTheBulletin) {
    setOriginal("");
    ASSERT_TRUE(openCalculator());
    ContentDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    QAbstractButton* bulletin = findButton(dialog, "RUS 1730B-121");
    QAbstractButton* dismiss = findButton(dialog, "Dismiss");
    ASSERT_NE(bulletin, nullptr);
    ASSERT_NE(dismiss, nullptr);
    EXPECT_GE(bulletin->height(), 48);
    EXPECT_EQ(bulletin->width(), dismiss->width());
    QTest::mouseClick(bulletin, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return openDialog() == nullptr; }));
    // The bulletin is not installed, so no viewer is asked.
    EXPECT_EQ(status(), "Could not open RUS 1730B-121. Check the file and default PDF viewer.");
    EXPECT_TRUE(opener->opened.empty());
}

// Busy with another operation (no person can open the calculator then):
// the calculator asks nothing and says why.
class OwnEntryTest : public norv::test::ScreenTest {
protected:
    norv::test::AppFakes fakes;
};

TEST_F(OwnEntryTest, CalculatorOpensNothingWhileBusy) {
    norv::test::OwnContext own(fakes);
    pole::DeviceSettings settings = own.context().inForce().settings();
    settings.circCalcEnabled = true;
    own.context().inForce().use(settings);
    own.context().record().replace(own.context().openDatabase().get()->createInspection());
    pole::RecordEntry entry(own.context().partsFor<pole::RecordEntry::Parts>(), norv::test::idleRooms());
    entry.showPole();
    ASSERT_TRUE(norv::test::showing<pole::PoleScreen>());
    {
        const auto busy = norv::test::busyOf(own.context()).hold();
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Eff Circ calculator")));
        EXPECT_EQ(own.status(), "Wait for the current operation to finish.");
        EXPECT_EQ(openDialog(), nullptr);
    }
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Eff Circ calculator")));
    EXPECT_NE(waitForDialog(), nullptr);
    openDialog()->reject();
    norv::test::dialogsClosed();
}

}  // namespace
