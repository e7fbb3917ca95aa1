/*
 * Drives the running application through one inspection with mouse and key events on its visible
 * controls, then checks the stored result with outside tools. The fixture swaps the saved draft of
 * its base for an empty record table, a configuration, a GPS receiver and a photo, with a restart
 * in between. The helpers find controls by accessible name, act on them and let the events settle.
 * The steps of the test build on each other, so their order matters. At the end the record is read
 * through the sqlite3 tool, and its image blobs are written to files and examined there.
 */
#include "RecordFlowFixture.h"

#include "App/ui/DocumentationScreen.h"
#include "App/ui/ExtensionFieldsScreen.h"
#include "App/ui/GpsScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/HomeScreen.h"
#include "App/ui/ImagesScreen.h"
#include "App/ui/PoleScreen.h"
#include "Configuration/ConfigurationStore.h"
#include "Entry/ui/NotesBox.h"
#include "Platform/TermiosSerialPort.h"
#include "PtyReceiver.h"
#include "Records/ReferenceStore.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using norv::test::contentPanel;
using norv::test::findButton;
using norv::test::openDialog;
using norv::test::pressDialogButton;
using norv::test::readFile;
using norv::test::runCommand;
using norv::test::shellQuote;
using norv::test::waitForDialog;
using norv::test::waitUntil;
using norv::test::writeFile;

// A first start on records without a record, with the shipped catalogs and
// a circumference reference, a configuration in force with customers and a
// custom field of every kind, GPS from a receiver on a pseudo-terminal at
// COM100, and a file dialog that answers with a photo taken earlier.
class RecordWalkTest : public norv::test::RecordFlowTest {
protected:
    // The base constructor has already started the program on its seeded draft when this body
    // runs, and the members receiver and photo are ready for use.
    RecordWalkTest() : RecordFlowTest(norv::test::inForce) {
        const auto version = pole::config::configurationFolder() / "config-walk";
        std::filesystem::create_directories(version);
        writeFile(version / "Customers.xml", "<Customers version=\"1\"><Customer name=\"Birch Rural Electric\"/>"
                                             "<Customer name=\"Cedar Co-op\"/></Customers>");
        // The labels here are the names the test later presses or types into. Their values come
        // back from the ext_ columns: Tag ends up in ext_text_3, Poles set in ext_int_1 and Step
        // bolts in ext_bool_2.
        writeFile(version / "extension-fields.tsv", "NORV-EXT-1\n"
                                                    "0\t0\t0\t0\tBonded\t\t\t\n"
                                                    "1\t1\t0\t0\tAccess\t\t\t\tRoad\tField\n"
                                                    "2\t2\t1\t0\tCrew\t\t\t\tNorth\tSouth\n"
                                                    "5\t3\t2\t1\tTag\t\t\t12\n"
                                                    "6\t4\t0\t0\tPoles set\t0\t50\t\n"
                                                    "8\t5\t1\t0\tStep bolts\t\t\t\n"
                                                    "9\t6\t0\t0\tDepth\t0\t10\t\n");
        // active.txt holds just the name of the version folder, and is written after the files in
        // that folder.
        writeFile(pole::config::configurationFolder() / "active.txt", "config-walk\n");
        // The settings file of that configuration.
        norv::test::applyChanged(app, [](pole::DeviceSettings& s) {
            s.inspector = "Pat Lee";
            s.timeZone = "Eastern Standard Time";
            // This customer is not in Customers.xml. The test picks Cedar Co-op, so the stored
            // customer shows that the pick replaced this setting.
            s.customer = "Alder Power";
            s.gpsEnabled = true;
            s.gpsAdvancedMode = true;
            s.gpsComPort = "COM100";
            // Matches the rate the receiver member is built with.
            s.gpsBaudRate = 4800;
        });

        // The program starts again on records that hold none, and installs
        // its shipped catalogs; the circumference rows are the test's.
        query("DELETE FROM inspections;");
        // The delete has to come first, so that the start-up finds no record. The base's recordId
        // was read from the deleted draft, so tests on this fixture read the record with newest()
        // and not with stored().
        restart();
        // The row is for species SP, class 4 and height 40, the values the test picks on the pole
        // screen. Without a reference for them the way to NOTES could stop at a circumference
        // notice. The database opened here is a temporary and is released at the end of this
        // statement.
        pole::ReferenceStore(*norv::test::openRecords())
            .installCircumferenceReferences({"test-1", "test rows", {{"SP", "4", "test.csv", 40, 3800, 2200, 600, 1, 1}}});
        receiver.linkAs(fakes.devices->path(), "ttyUSB0");

        // The size is checked again at the end, where the stored blob must still be a 64 x 48
        // JPEG.
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(30, 110, 60));
        EXPECT_TRUE(picture.save(QString::fromStdString(photo.string()), "JPG"));
        // One answer is queued, enough for the single file dialog the test opens.
        fileChooser->answers.push_back(photo);
    }
    // Runs before the receiver member is destroyed, so a test that stopped on the GPS screen still
    // ends its capture while the receiver exists. On other screens it does nothing.
    ~RecordWalkTest() override { leaveGpsScreen(); }

    // The control with that accessible name that a person can see now.
    template <typename T = QAbstractButton>
    T* control(const QString& name) const {
        // Hidden controls are passed over, so a name that occurs on more than one screen, such as
        // Acquire GPS, gives the button on the page shown. Null means none is visible yet, which
        // lets callers poll with waitUntil.
        for (T* found : contentPanel()->findChildren<T*>())
            if (found->accessibleName() == name && shown(found)) return found;
        return nullptr;
    }
    void press(const QString& name) {
        QAbstractButton* button = control(name);
        // A failed ASSERT leaves only this helper, not the test that called it. That is why the
        // test checks the screen it expects after a press. The same goes for the other helpers
        // with ASSERT.
        ASSERT_NE(button, nullptr) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    template <typename S>
    static bool on() {
        // Static, so that lambdas without a capture can call it inside waitUntil.
        return norv::test::showing<S>();
    }
    // Columns of the newest record, as the sqlite3 tool prints them.
    std::string newest(const std::string& columns) const {
        // The tool separates columns with | and ends the row with a line break, so expected texts
        // end in \n and an absent value shows as nothing between two bars.
        return query(fmt::format("SELECT {} FROM inspections WHERE id=(SELECT max(id) FROM inspections);", columns));
    }
    // Pictures for a person, and the handheld checks of the shown screen.
    void look(const QString& name) {
        shoot(name);
        norv::test::expectHandheldLayout(name.toStdString());
    }
    // Types into the box like a person: focus, clear, keys.
    void type(const QString& name, const QString& text) {
        QLineEdit* edit = control<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        edit->selectAll();
        // Backspace removes the selected old text; without this step the keys would be added to
        // it.
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Opens the list and taps the item, as on the device.
    void pick(const QString& name, const QString& item, const QString& picture = {}) {
        QComboBox* combo = control<QComboBox>(name);
        ASSERT_NE(combo, nullptr) << name.toStdString();
        const int index = combo->findText(item);
        // findText gives -1 for an item that is not in the list, and the test stops here before a
        // popup is left open.
        ASSERT_GE(index, 0) << item.toStdString();
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        // The row's rectangle is only meaningful once the list is laid out on the screen.
        ASSERT_TRUE(waitUntil([view] { return view->isVisible(); }));
        if (!picture.isEmpty()) norv::test::screenshot(picture);
        // visualRect answers in viewport coordinates, so the click below goes to the viewport and
        // not to the view itself.
        const QRect row = view->visualRect(combo->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
        // The popup must be gone before the next step, or it would still take the mouse events.
        ASSERT_TRUE(waitUntil([view] { return !view->isVisible(); }));
        EXPECT_EQ(combo->currentText(), item);
        settle();
    }
    // Opens a measurement's keypad, taps the keys and accepts.
    void keypad(const QString& button, std::initializer_list<const char*> keys) {
        press(button);
        pole::ui::ContentDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr) << button.toStdString();
        for (const char* key : keys) {
            QAbstractButton* pressed = findButton(dialog, QString::fromUtf8(key));
            ASSERT_NE(pressed, nullptr) << key;
            QTest::mouseClick(pressed, Qt::LeftButton);
        }
        // The value is taken over on Accept; the keys 4 and 1, for instance, are stored as 41.
        ASSERT_TRUE(pressDialogButton("Accept"));
        ASSERT_TRUE(norv::test::dialogsClosed());
        settle();
    }
    void drawStroke() {
        QWidget* canvas = control<QWidget>("Decay diagram");
        ASSERT_NE(canvas, nullptr);
        // The width serves for both axes, which suits a square canvas. On the 1024 x 1024 bitmap
        // the stroke then runs from about x 341 to 682 at y 512, through the pixel checked at the
        // end.
        const int side = canvas->width();
        QTest::mousePress(canvas, Qt::LeftButton, {}, QPoint(side / 3, side / 2));
        QTest::mouseMove(canvas, QPoint(side / 2, side / 2));
        QTest::mouseMove(canvas, QPoint(2 * side / 3, side / 2));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, QPoint(2 * side / 3, side / 2));
    }
    // Writes a blob of the current record to a file with the real sqlite3.
    std::filesystem::path blob(const std::string& column, const std::string& name) const {
        const auto out = dataFolder() / name;
        // writefile belongs to the sqlite3 command line tool, not to the SQL library. The query is
        // run for the file it writes, and its printed result is dropped.
        newest(fmt::format("writefile('{}', {})", out.string(), column));
        return out;
    }
    // Just the output is kept, so a tool that fails shows up as a text that differs from the
    // expected one.
    static std::string tool(const std::string& command) { return runCommand(command).output; }

    norv::test::PtyReceiver receiver{4800};
    std::filesystem::path photo = dataFolder() / "pole-base.jpg";
};

// A crew's whole inspection, by the names on the screens only: home,
// header, pole data, custom fields, NOTES with a sketch, comments and a
// code, a photo from a file, a GPS fix from the receiver, then finished;
// the database then holds the completed record with everything entered.
TEST_F(RecordWalkTest, AnInspectionFromHomeToTheCompletedRecordInTheDatabase) {
    // The start-up shows HOME.
    ASSERT_TRUE(norv::test::goHome() && norv::test::showing<pole::HomeScreen>());
    shoot("walk-01-home");
    ASSERT_EQ(query("SELECT count(*) FROM inspections;"), "0\n");
    press("Header information");
    ASSERT_TRUE(on<pole::HeaderScreen>());
    ASSERT_EQ(query("SELECT count(*) FROM inspections;"), "1\n") << "the header's record is stored";
    // stoll stops at the line break after the number. The id is kept to show at the end that the
    // same record was completed and that its media folder is named after it.
    const std::int64_t id = std::stoll(newest("id"));

    type("Job Number", "WR-0417");
    pick("Customer", "Cedar Co-op");
    pick("Weather", "Overcast");
    type("Map number", "Feeder 12");
    // Typed as one text with a small letter; the database later holds 14 and N in separate
    // columns.
    type("Township (e.g. 14N)", "14n");
    type("Range (e.g. 35E)", "35e");
    type("Section", "12");
    pick("Side", "NW");
    look("walk-02-header");
    press("Continue to Pole Info");
    ASSERT_TRUE(on<pole::PoleScreen>());

    type("Location", "Elm St at 4th");
    type("Pole #", "P-100");
    // Two digits are enough: 75 is stored as the vintage 1975.
    keypad("Date Set Date", {"7", "5"});
    pick("Species", "SP", "walk-03-species-list");
    // The treatment is chosen through the help dialog instead of the list, so the check below
    // shows that a pick there reaches the form.
    press("Orig Treat additional information");
    ASSERT_NE(waitForDialog(), nullptr);
    shoot("walk-04-brand-help");
    norv::test::expectDialogFits("walk-04-brand-help");
    ASSERT_TRUE(pressDialogButton("CCA Chromated Copper Arsenate (CCA)"));
    ASSERT_TRUE(norv::test::dialogsClosed());
    settle();
    ASSERT_TRUE(on<pole::PoleScreen>());
    // The form is shown again once the pick is in.
    QComboBox* treatment = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (treatment = control<QComboBox>("Orig Treat")) != nullptr; }));
    EXPECT_EQ(treatment->currentText(), "CCA");
    pick("Class", "4");
    pick("Height", "40");
    // The space at the end is part of the accessible name, and control() compares names exactly.
    keypad("Circumference ", {"4", "1"});
    keypad("Decay This Cycle ", {"1"});
    auto* methods = control<QPushButton>("Inspection method");
    ASSERT_NE(methods, nullptr);
    // Qt takes a single & in an action's text as a shortcut mark, so a real one is written twice.
    // The record stores Sound & Bore with one.
    for (QAction* action : methods->menu()->actions())
        if (action->text() == "Sound && Bore") action->trigger();
    settle();
    look("walk-05-pole");

    press("CUSTOM FIELDS");
    ASSERT_TRUE(on<pole::ExtensionFieldsScreen>());
    press("Bonded");  // Not set, then Yes
    press("Field");
    pick("Crew", "South");
    type("Tag", "T 77");
    type("Poles set", "12");
    press("Step bolts");  // from not set to unchecked
    type("Depth", "3.75");
    look("walk-06-custom-fields");
    press("Back to Pole Info");
    ASSERT_TRUE(on<pole::PoleScreen>());

    press("Continue to Notes");
    ASSERT_TRUE(waitUntil([] { return on<pole::DocumentationScreen>(); }));
    // Reached with a plain press and not with notesFromPole(), which would dismiss warnings and
    // hide that there were some.
    EXPECT_EQ(openDialog(), nullptr) << "a sound record passes without a dialog";

    drawStroke();
    auto* comments = control<pole::ui::NotesBox>("COMMENTS");
    ASSERT_NE(comments, nullptr);
    comments->setFocus();
    QTest::keyClicks(comments, "Guy 5'6\" low");
    press("Comment abbreviations");
    pole::ui::ContentDialog* codes = waitForDialog();
    ASSERT_NE(codes, nullptr);
    shoot("walk-07-abbreviations");
    norv::test::expectDialogFits("walk-07-abbreviations");
    QAbstractButton* firstCode = nullptr;
    // Buttons without a name are skipped, because the code is read from the name below.
    for (auto* button : codes->content()->findChildren<QAbstractButton*>())
        if (!firstCode && !button->accessibleName().isEmpty()) firstCode = button;
    ASSERT_NE(firstCode, nullptr);
    // The first word of the button's name is the code itself, which the pick adds to the end of
    // the comment.
    const QString code = firstCode->accessibleName().section(QLatin1Char(' '), 0, 0);
    QTest::mouseClick(firstCode, Qt::LeftButton);
    ASSERT_TRUE(pressDialogButton("Dismiss"));
    ASSERT_TRUE(norv::test::dialogsClosed());
    // The typed ' and " have become prime and double prime marks; the same text is expected in the
    // notes column.
    EXPECT_EQ(comments->text(), "Guy 5\u20326\u2033 low " + code) << "the pick puts the stored form in the box";
    QCheckBox* transformers = nullptr;
    for (auto* box : contentPanel()->findChildren<QCheckBox*>())
        if (box->accessibleName() == "Transformer(s)" || box->text() == "Transformer(s)") transformers = box;
    ASSERT_NE(transformers, nullptr);
    QTest::mouseClick(transformers, Qt::LeftButton);

    press("Images");
    ASSERT_TRUE(on<pole::ImagesScreen>());
    press("Image 1");
    ASSERT_NE(waitForDialog(), nullptr);
    shoot("walk-08-image-source");
    norv::test::expectDialogFits("walk-08-image-source");
    ASSERT_TRUE(pressDialogButton("Image from file"));
    // The delete button shows that the image is in its slot; the thumbnail is awaited separately,
    // since its picture may come later.
    ASSERT_TRUE(waitUntil([this] { return control("Delete image 1") != nullptr; }));
    ASSERT_TRUE(waitUntil([this] {
        auto* thumb = contentPanel()->findChild<QLabel*>("thumbnail1");
        return thumb && !thumb->pixmap().isNull();
    }));
    look("walk-09-images");
    press("Back to Notes");
    ASSERT_TRUE(on<pole::DocumentationScreen>());

    press("Acquire GPS");
    ASSERT_TRUE(on<pole::GpsScreen>());
    // The fix must be on the screen before the second press of Acquire GPS, which takes it; only
    // then is Save and go back awaited.
    ASSERT_TRUE(waitUntil([this] { return gpsFixShown(); }, 10000));
    press("Acquire GPS");
    ASSERT_TRUE(waitUntil([this] { return control("Save and go back") != nullptr; }));
    look("walk-10-gps");
    press("Save and go back");
    ASSERT_TRUE(waitUntil([] { return on<pole::DocumentationScreen>(); }, 5000));
    EXPECT_EQ(labelText("latitude"), "Latitude: 48.117300");
    EXPECT_EQ(labelText("longitude"), "Longitude: 11.516667");
    look("walk-11-notes");

    press("Finished - save inspection");
    ASSERT_TRUE(waitUntil([] { return on<pole::HomeScreen>(); }));
    EXPECT_EQ(status(), "Inspection saved.");
    shoot("walk-12-home-saved");

    // The record as the database holds it.
    EXPECT_EQ(newest("id, status, customer, inspector, job_number, weather, map_number, location, township, "
                     "township_direction, range_number, range_direction, section, side, header_township, "
                     "header_range, header_section"),
              fmt::format("{}|Completed|Cedar Co-op|Pat Lee|WR-0417|Overcast|Feeder 12|Elm St at 4th|14|N|35|E|12|"
                          "NW|||\n",
                          id));
    // The entries of the pole screen in stored form: the keypad's 41 is in original, and the
    // ticked Transformer(s) box is 1.
    EXPECT_EQ(newest("pole_number, vintage, species, preservative, class, height, original, decay_this, "
                     "inspection_methods, transformers"),
              "P-100|1975|SP|CCA|4|40|41|1|Sound & Bore|1\n");
    EXPECT_EQ(newest("notes"), "Guy 5\u20326\u2033 low " + code.toStdString() + "\n");
    // Step bolts was pressed once and is stored as 0, not as null. No field of the configuration
    // uses ext_bool_3, so it must stay null.
    EXPECT_EQ(newest("ext_bool_1, ext_text_1, ext_text_2, ext_text_3, ext_int_1, ext_bool_2, ext_float_1, "
                     "ext_bool_3 IS NULL"),
              "1|Field|South|T 77|12|0|3.75|1\n");
    // printf fixes six decimals, so the comparison does not depend on how the tool prints a
    // floating-point number.
    EXPECT_EQ(newest("printf('%.6f %.6f', latitude, longitude), GPSFixQuality, GPSSatellitesUsed, GPSHDOP"),
              "48.117300 11.516667|1|8|0.9\n");

    // The sketch: its bitmap in the record's media folder and in the
    // database, the same bytes, a 1024 x 1024 bitmap with the stroke across
    // the middle.
    const std::filesystem::path drawing = newest("drawing_path").substr(0, newest("drawing_path").size() - 1);
    EXPECT_EQ(drawing.parent_path(), pole::dataDirectory() / "media" / std::to_string(id));
    // A lone line break is what the tool prints for an empty or null column, so this asks for any
    // stroke data at all.
    EXPECT_NE(newest("drawing_strokes"), "\n");
    const auto drawingBlob = blob("drawing_data", "drawing-blob.bmp");
    EXPECT_EQ(readFile(drawingBlob), readFile(drawing));
    EXPECT_EQ(tool("identify -format '%m %wx%h' " + shellQuote(drawingBlob.string())), "BMP3 1024x1024");
    const auto pixel = [&](const char* at) {
        return tool("convert " + shellQuote(drawingBlob.string()) + " -format '%[pixel:p{" + at + "}]' info:");
    };
    // The middle of the bitmap lies on the stroke from drawStroke(); the second point, 212 pixels
    // higher, must still be white.
    EXPECT_EQ(pixel("512,512"), "srgb(0,0,0)") << "on the stroke";
    EXPECT_EQ(pixel("512,300"), "srgb(255,255,255)") << "above it";

    // The photo: the chosen file's bytes, a 64 x 48 JPEG.
    EXPECT_EQ(newest("image_1_mime, image_2_data IS NULL"), "image/jpeg|1\n");
    const auto photoBlob = blob("image_1_data", "photo-blob.jpg");
    // Equal bytes mean the photo was stored as chosen, not encoded again.
    EXPECT_EQ(readFile(photoBlob), readFile(photo));
    EXPECT_EQ(tool("identify -format '%m %wx%h' " + shellQuote(photoBlob.string())), "JPEG 64x48");
}

}  // namespace
