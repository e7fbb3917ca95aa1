#include "App/ui/DocumentationScreen.h"
#include "App/ui/ExtensionFieldsScreen.h"
#include "App/ui/HeaderScreen.h"
#include "EntryFixture.h"
#include "GpsReadings.h"
#include "RecordFlowFixture.h"
#include "WeatherChecks.h"

#include <QBuffer>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QTextCursor>

#include <fmt/format.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using norv::test::EntryTest;
using norv::test::findButton;
using norv::test::showing;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using pole::ui::ContentDialog;

const pole::weather::Point here{45.0, -93.0};
const char* const rain = "Rain 6mph-SSW 51F";

enum class Shown { Header, Pole, Extensions, Notes };

const char* nameOf(Shown screen) {
    switch (screen) {
    case Shown::Header: return "HEADER";
    case Shown::Pole: return "pole";
    case Shown::Extensions: return "CUSTOM FIELDS";
    case Shown::Notes: return "NOTES";
    }
    return "";
}

// A saved draft at `here` whose crew chose "Sunny", in the handheld layout
// with GPS, advanced weather data and clearances on, an observation of rain
// at `here` cached; the crew's attention is on another window, so no
// weather refresh runs until the test brings the program's window back.
class HandheldRecordTest : public EntryTest {
protected:
    HandheldRecordTest()
        : EntryTest(rainCached, [](pole::DeviceSettings& s) {
              s.gpsEnabled = true;
              s.advancedWeatherData = true;
              s.clearancesEnabled = true;
          }) {
        pole::Inspection draft = saved("M-1", false);
        draft.gps = norv::test::gpsAt(here.latitude, here.longitude);
        records->saveInspection(draft);
        id = draft.id;
        norv::test::lookAway(elsewhere);
    }

    static void rainCached(norv::test::AppFakes& fakes) {
        norv::test::inForce(fakes);
        norv::test::cacheRainAt(here);
    }

    // Opens the draft with EDIT on HOME, then goes to `screen`.
    void open(Shown screen) {
        ASSERT_TRUE(norv::test::freshHome() && norv::test::openForEditing(id));
        switch (screen) {
        case Shown::Header:
            ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
            ASSERT_TRUE(norv::test::headerFromHome());
            break;
        case Shown::Pole: break;
        case Shown::Extensions: ASSERT_TRUE(norv::test::pressShown(QStringLiteral("CUSTOM FIELDS"))); break;
        case Shown::Notes:
            // POLE's NEXT: the record check, whose notices are dismissed, saves
            // the record and shows NOTES.
            ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Continue to Notes")));
            ASSERT_TRUE(waitUntil([] {
                if (norv::test::dialogShown()) norv::test::pressDialogButton(QStringLiteral("Dismiss"));
                return showing<pole::DocumentationScreen>();
            }));
            break;
        }
        settle();
    }
    // The crew comes back to the program's window, whose weather refreshes.
    // Already back, the crew turns away first.
    void weatherRefresh() {
        if (norv::test::mainWindow()->isActiveWindow()) norv::test::lookAway(elsewhere);
        norv::test::mainWindow()->activateWindow();
        EXPECT_TRUE(waitUntil([] { return norv::test::mainWindow()->isActiveWindow(); }));
        settle();
    }

    void refuseSaves() {
        query("CREATE TRIGGER refuse_update BEFORE UPDATE ON inspections BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    }
    void allowSaves() { query("DROP TRIGGER IF EXISTS refuse_update;"); }
    std::string column(const std::string& name) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id={};", name, id));
    }

    // Presses the keys on the keypad a field button opens, then waits until
    // the keypad is gone.
    void keypad(const QString& button, std::initializer_list<const char*> keys) {
        QAbstractButton* field = named(button);
        ASSERT_NE(field, nullptr) << button.toStdString();
        QTest::mouseClick(field, Qt::LeftButton);
        const QPointer<ContentDialog> dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        for (const char* key : keys) {
            QAbstractButton* pressed = findButton(dialog, QString::fromUtf8(key));
            ASSERT_NE(pressed, nullptr) << key;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        ASSERT_TRUE(waitUntil([&dialog] { return dialog.isNull(); }));
        settle();
    }
    QString checkState(const QString& name) const {
        auto* box = named<QCheckBox>(name);
        return box ? (box->isChecked() ? "checked" : "unchecked") : "none";
    }
    QString listText(const QString& name) const {
        auto* combo = list(name);
        return combo ? combo->currentText() : "none";
    }
    QString boxText(const QString& name) const {
        auto* edit = box(name);
        return edit ? edit->text() : "none";
    }
    pole::ui::NotesBox* comments() const { return named<pole::ui::NotesBox>("COMMENTS"); }
    // The open dialog's title and text, then it is answered with `button`;
    // empty when none opened.
    static std::pair<QString, QString> answered(const QString& button) {
        ContentDialog* dialog = waitForDialog();
        if (!dialog) return {};
        QString text;
        if (auto* label = qobject_cast<QLabel*>(dialog->content())) text = label->text();
        const std::pair<QString, QString> shown{norv::test::titleOf(dialog), text};
        QAbstractButton* pressed = findButton(dialog, button);
        EXPECT_NE(pressed, nullptr) << button.toStdString();
        if (pressed) QTest::mouseClick(pressed, Qt::LeftButton);
        EXPECT_TRUE(norv::test::dialogsClosed());
        settle();
        return shown;
    }
    // A small picture in slot 1 of the draft.
    void storePhoto() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        records->savePhoto(records->loadInspection(id), 1, pole::Photo{"image/png", {bytes.begin(), bytes.end()}});
    }
    static QString weatherLine() {
        auto* line = norv::test::contentPanel()->findChild<QLabel*>("weatherLine");
        return line ? line->text() : "none";
    }

    std::unique_ptr<pole::Database> records = norv::test::openRecords();
    std::int64_t id = 0;
    QWidget elsewhere;
};

// A refused save undoes a keypad edit: the keypad's field shows the value
// before it and the record keeps it. Every other kind of change stays in
// the record and in its control. Either way the status line says why, and
// once saves work the next change (here the weather refresh, which may find
// no difference) stores the record as it is held.
TEST_F(HandheldRecordTest, AFailedSaveUndoesAKeypadEditAndKeepsEveryOtherKind) {
    struct Case {
        const char* what;
        Shown screen;
        std::function<void()> change;
        std::function<QString()> shown;
        QString before;
        QString after;
        bool undone;
        const char* column;
        std::string stored;
    };
    const auto circumference = [] {
        for (auto* button : norv::test::contentPanel()->findChildren<QAbstractButton*>())
            if (button->accessibleName().startsWith("Circumference ")) return button->text();
        return QStringLiteral("none");
    };
    const Case cases[] = {
        {"keypad", Shown::Pole, [this] { keypad("Circumference 40", {"Clear", "4", "2", "Accept"}); }, circumference,
         "40", "42", true, "original", "40"},
        {"pole text box", Shown::Pole, [this] { QTest::keyClicks(box("Location"), " N"); },
         [this] { return boxText("Location"); }, "Elm St", "Elm St N", false, "location", "Elm St N"},
        {"header text box", Shown::Header, [this] { QTest::keyClicks(box("Job Number"), "9"); },
         [this] { return boxText("Job Number"); }, "A-1", "A-19", false, "job_number", "A-19"},
        {"comments", Shown::Notes, [this] { QTest::keyClicks(comments(), "r"); },
         [this] { return comments() ? comments()->text() : "none"; }, "", "r", false, "notes", "r"},
        {"pole check box", Shown::Pole, [this] { named<QCheckBox>("Estimated?")->click(); },
         [this] { return checkState("Estimated?"); }, "unchecked", "checked", false, "estimated", "1"},
        {"NOTES check box", Shown::Notes, [this] { named<QCheckBox>("Transformer(s)")->click(); },
         [this] { return checkState("Transformer(s)"); }, "unchecked", "checked", false, "transformers", "1"},
        {"pole choice", Shown::Pole, [this] { choose("Class", "H1"); }, [this] { return listText("Class"); }, "4", "H1",
         false, "class", "H1"},
        {"count choice", Shown::Pole, [this] { choose("Boron Rods", "6"); }, [this] { return listText("Boron Rods"); },
         "", "6", false, "boron_count", "6"},
        {"header choice", Shown::Header, [this] { choose("Customer", "Alder Power"); },
         [this] { return listText("Customer"); }, "Wrenholt Electric Cooperative", "Alder Power", false, "customer",
         "Alder Power"},
        // The header screen shows the weather the refresh put in the record.
        {"weather", Shown::Pole,
         [this] {
             weatherRefresh();
             ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
             ASSERT_TRUE(norv::test::headerFromHome());
         },
         [] { return weatherLine(); }, "none", "Weather: Rain", false, "weather", rain},
    };
    for (const Case& c : cases) {
        query(fmt::format("UPDATE inspections SET weather='Sunny' WHERE id={};", id));
        // NOTES is reached by a save.
        if (c.screen != Shown::Notes) refuseSaves();
        open(c.screen);
        if (c.screen == Shown::Notes) refuseSaves();
        // HEADER takes the weather as it is built, and fails to save it.
        if (c.screen != Shown::Header) {
            EXPECT_EQ(c.shown(), c.before) << c.what << ": as built";
        }
        c.change();
        settle();
        EXPECT_EQ(status(), "Save failed: disk is full") << c.what;
        EXPECT_EQ(c.shown(), c.undone ? c.before : c.after) << c.what << ": the control after the failed save";
        allowSaves();
        weatherRefresh();
        EXPECT_EQ(status().left(14), "Saved locally.") << c.what << ": the next change is saved";
        EXPECT_EQ(column(c.column), c.stored + "\n") << c.what << ": the record as held is stored";
        EXPECT_EQ(c.shown(), c.undone ? c.before : c.after) << c.what << ": the control after the next change";
        if (c.undone) {
            c.change();
            settle();
            EXPECT_EQ(c.shown(), c.after) << c.what << ": made again once saves work, the change is shown";
            EXPECT_EQ(column(c.column), c.after.toStdString() + "\n") << c.what << ": and stored";
        }
        // Away again, for the next case's screens to be built without a refresh.
        norv::test::lookAway(elsewhere);
    }
}

// The observed weather that could not be saved is not taken as the
// record's: the next refresh stores it.
TEST_F(HandheldRecordTest, WeatherThatFailedToSaveIsStoredByTheNextRefresh) {
    open(Shown::Pole);
    refuseSaves();
    weatherRefresh();
    EXPECT_EQ(status(), "Save failed: disk is full");
    allowSaves();
    weatherRefresh();
    EXPECT_EQ(column("weather"), std::string(rain) + "\n");
}

// The weather refresh while the crew is typing on a screen stores the
// weather and leaves what is being typed as it is, in the control and (on
// CUSTOM FIELDS once BACK keeps it) in the record.
TEST_F(HandheldRecordTest, AWeatherRefreshDuringAnEditKeepsTheEdit) {
    struct Case {
        Shown screen;
        QString box;
        QString typed;
        QString shown;
        const char* column;
        const char* stored;
    };
    const Case cases[] = {
        {Shown::Header, "Job Number", "-9", "A-1-9", "job_number", "A-1-9"},
        {Shown::Pole, "Location", " N", "Elm St N", "location", "Elm St N"},
        {Shown::Extensions, "Clearance", "12.5", "12.5", "clearance", "12.5"},
        {Shown::Notes, "COMMENTS", "rot", "rot", "notes", "rot"},
    };
    for (const Case& c : cases) {
        query(fmt::format("UPDATE inspections SET weather='Sunny', notes='', clearance=NULL, job_number='A-1', "
                          "location='Elm St' WHERE id={};",
                          id));
        open(c.screen);
        const auto text = [this, &c] {
            if (c.screen == Shown::Notes) return comments() ? comments()->text() : "none";
            return boxText(c.box);
        };
        if (c.screen == Shown::Notes) {
            ASSERT_NE(comments(), nullptr);
            comments()->moveCursor(QTextCursor::End);
            QTest::keyClicks(comments(), c.typed);
        } else {
            QLineEdit* edit = box(c.box);
            ASSERT_NE(edit, nullptr) << c.box.toStdString();
            edit->setCursorPosition(static_cast<int>(edit->text().size()));
            QTest::keyClicks(edit, c.typed);
        }
        weatherRefresh();
        EXPECT_EQ(text(), c.shown) << nameOf(c.screen) << ": what was typed stays";
        if (c.screen != Shown::Notes) {
            EXPECT_EQ(box(c.box)->cursorPosition(), c.shown.size()) << nameOf(c.screen);
        }
        EXPECT_EQ(column("weather"), std::string(rain) + "\n") << nameOf(c.screen) << ": the weather is stored";
        if (c.screen == Shown::Extensions) {
            QTest::mouseClick(named("Back to Pole Info"), Qt::LeftButton);
            ASSERT_TRUE(waitUntil([] { return showing<pole::PoleScreen>(); }));
        }
        EXPECT_EQ(column(fmt::format("{}, weather", c.column)), fmt::format("{}|{}\n", c.stored, rain))
            << nameOf(c.screen) << ": the edit and the weather are both kept";
        norv::test::lookAway(elsewhere);
    }
}

// A change kept after a failed save is stored with the next write to the
// record, here the delete of a photo once saves work again: the photo
// columns alone are not all the record holds.
TEST_F(HandheldRecordTest, AKeptChangeIsStoredWithADeletedPhoto) {
    storePhoto();
    open(Shown::Notes);
    refuseSaves();
    QTest::keyClicks(comments(), "rot");
    settle();
    EXPECT_EQ(status(), "Save failed: disk is full");
    allowSaves();
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Images")));
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Delete image 1")));
    EXPECT_EQ(answered("Yes").first, "Are you sure you want to delete this image?");
    ASSERT_TRUE(waitUntil([this] { return named("Image 1") != nullptr; })) << "the photo is gone";
    EXPECT_EQ(column("image_1_data IS NULL, notes"), "1|rot\n") << "the comment is stored with the delete";
}

// EDIT of another record on HOME stores first what the current one holds
// unsaved. When that fails, the crew is asked: Stay keeps the change and
// the record (it is stored once saves work), Discard drops it and opens
// the other record.
TEST_F(HandheldRecordTest, EditOfAnotherRecordStoresAKeptChangeOrAsksFirst) {
    const std::int64_t other = saved("M-2", false).id;
    const auto location = [this](std::int64_t record) {
        return query(fmt::format("SELECT location FROM inspections WHERE id={};", record));
    };
    const auto poleNumber = [this] { return boxText("Pole #"); };
    const std::pair<QString, QString> question{"Discard changes?", "Save failed: disk is full"};

    open(Shown::Pole);
    refuseSaves();
    QTest::keyClicks(box("Location"), " N");
    settle();
    EXPECT_EQ(status(), "Save failed: disk is full");
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
    ASSERT_TRUE(norv::test::showCard(other));
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Edit record")));
    ContentDialog* asked = waitForDialog();
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->closeButton()->hasFocus()) << "Enter keeps the change";
    elsewhere.hide();
    norv::test::screenshot("discard-changes");
    EXPECT_EQ(answered("Stay"), question);
    EXPECT_TRUE(showing<pole::HomeScreen>()) << "Stay: still on HOME";
    EXPECT_EQ(location(id), "Elm St\n");

    allowSaves();
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Edit record")));
    EXPECT_FALSE(norv::test::dialogShown()) << "stored: nothing to ask";
    ASSERT_TRUE(poleShown());
    EXPECT_EQ(poleNumber(), "P-M-2");
    EXPECT_EQ(location(id), "Elm St N\n") << "the kept change was stored before the other record opened";

    refuseSaves();
    QTest::keyClicks(box("Location"), " S");
    settle();
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
    ASSERT_TRUE(norv::test::showCard(id));
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Edit record")));
    EXPECT_EQ(answered("Discard"), question);
    ASSERT_TRUE(poleShown()) << "Discard: the record asked for opens";
    EXPECT_EQ(poleNumber(), "P-M-1");
    EXPECT_EQ(boxText("Location"), "Elm St N");
    allowSaves();
    EXPECT_EQ(location(other), "Elm St\n") << "the change was dropped as the crew chose";
}

// The pole screen fills in the settings' inspector without a save; the
// record counts as not stored until a save stores it, here the weather
// refresh that finds the weather unchanged.
TEST_F(HandheldRecordTest, TheInspectorThePoleScreenFillsInIsStoredByTheNextRefresh) {
    query(fmt::format("UPDATE inspections SET inspector='', weather='{}' WHERE id={};", rain, id));
    open(Shown::Pole);
    EXPECT_EQ(column("inspector"), "\n") << "shown, not yet saved";
    weatherRefresh();
    EXPECT_EQ(column("inspector, weather"), fmt::format("Pat Lee|{}\n", rain));
}

// With saves refused, HOME says "Save failed" in a dialog once: the
// refreshes after it try again and say it in the status line only, until
// one stores the weather.
TEST_F(HandheldRecordTest, HomeSaysSaveFailedOnceWhileTheRefreshesKeepFailing) {
    open(Shown::Pole);
    ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
    refuseSaves();
    // The crew comes back to the window: the refresh's failure opens the
    // dialog, which takes the window's focus.
    norv::test::mainWindow()->activateWindow();
    EXPECT_EQ(answered("Dismiss"), std::make_pair(QString("Save failed"), QString("disk is full")));
    for (int refresh = 0; refresh < 2; ++refresh) {
        weatherRefresh();
        EXPECT_FALSE(norv::test::dialogShown()) << "refresh " << refresh;
        EXPECT_EQ(status(), "Save failed: disk is full") << "the status line still says so";
    }
    EXPECT_EQ(column("weather"), "Sunny\n");
    allowSaves();
    weatherRefresh();
    EXPECT_FALSE(norv::test::dialogShown());
    EXPECT_EQ(column("weather"), std::string(rain) + "\n");
}

// The layout switch and the window's close let the handheld record go too:
// what it holds unsaved is stored first, and when that fails the crew is
// asked. Stay keeps the layout and the window; Discard closes without it;
// once saves work the change is stored and the layout switches or the
// window closes.
TEST_F(HandheldRecordTest, ASwitchOfLayoutOrACloseStoresAKeptChangeOrAsksFirst) {
    const std::pair<QString, QString> question{"Discard changes?", "Save failed: disk is full"};
    const auto keptChange = [this](const char* typed) {
        open(Shown::Pole);
        refuseSaves();
        QTest::keyClicks(box("Location"), typed);
        settle();
        EXPECT_EQ(status(), "Save failed: disk is full");
        ASSERT_TRUE(norv::test::pressShown(QStringLiteral("Back to Home")));
    };
    const QString switchMode = QStringLiteral("Handheld mode - switch mode");

    keptChange(" N");
    ASSERT_TRUE(norv::test::pressShown(switchMode));
    EXPECT_EQ(answered("Stay"), question) << "layout switch";
    EXPECT_TRUE(showing<pole::HomeScreen>());
    EXPECT_EQ(norv::test::settingsInForce().mode, "Handheld");
    EXPECT_FALSE(norv::test::mainWindow()->close());
    EXPECT_EQ(answered("Stay"), question) << "close";
    EXPECT_TRUE(norv::test::mainWindow()->isVisible());
    EXPECT_FALSE(norv::test::mainWindow()->close());
    EXPECT_EQ(answered("Discard"), question) << "close";
    EXPECT_TRUE(waitUntil([] { return !norv::test::mainWindow()->isVisible(); })) << "Discard: the window closes";
    EXPECT_EQ(column("location"), "Elm St\n") << "the change was dropped as the crew chose";

    allowSaves();
    restart();
    norv::test::lookAway(elsewhere);
    keptChange(" N");
    allowSaves();
    ASSERT_TRUE(norv::test::pressShown(switchMode));
    EXPECT_FALSE(norv::test::dialogShown());
    EXPECT_TRUE(waitUntil([] { return showing<pole::TabletScreen>(); })) << "the tablet layout";
    EXPECT_EQ(column("location"), "Elm St N\n") << "stored before the switch";

    ASSERT_TRUE(norv::test::switchLayout(pole::Mode::Handheld));
    keptChange(" S");
    allowSaves();
    EXPECT_TRUE(norv::test::mainWindow()->close());
    EXPECT_EQ(column("location"), "Elm St N S\n") << "stored as the window closed";
}

}  // namespace
