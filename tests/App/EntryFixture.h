#pragma once

#include "HomeFixture.h"
#include "RecordSteps.h"
#include "App/ui/DocumentationScreen.h"
#include "App/ui/PoleScreen.h"
#include "Configuration/ConfigurationStore.h"
#include "Records/ReferenceStore.h"
#include "UI/ui/Widgets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <fmt/format.h>

#include <map>
#include <string>

namespace norv::test {

// The record entry screens over an open database, with settings that let a
// header go on and a configuration in force that the test may fill.
class EntryTest : public HomeTest {
protected:
    explicit EntryTest(const Adjust& adjust = inForce, const Settings& settings = {})
        : HomeTest(adjust, [&settings](pole::DeviceSettings& s) {
              s.customer = "Alder Power";
              if (settings) settings(s);
          }) {}
    ~EntryTest() override {
        if (pole::ui::ContentDialog* dialog = openDialog()) dialog->reject();
        norv::test::dialogsClosed();
    }

    // Makes a configuration version with these files the one in force.
    void activateConfiguration(const std::map<std::string, std::string>& files) {
        const auto folder = pole::dataDirectory() / "configuration";
        std::filesystem::create_directories(folder / "config-T");
        for (const auto& [name, content] : files) writeFile(folder / "config-T" / name, content);
        writeFile(folder / "active.txt", "config-T");
    }

    // One published row that puts 40 in of class 4, 40 ft SP within range.
    void installCircumferenceReference() {
        pole::CircumferenceReferenceSet set{"test-1", "test rows", {{"SP", "4", "test.csv", 40, 3800, 2200, 600, 1, 1}}};
        pole::ReferenceStore(*norv::test::openRecords()).installCircumferenceReferences(set);
    }

    // Shows the header screen as from the home screen, its widgets settled.
    void openHeader() {
        showHome();
        EXPECT_TRUE(norv::test::pressShown(QStringLiteral("Header information")));
    }

    QLineEdit* box(const QString& name) const { return named<QLineEdit>(name); }
    QComboBox* list(const QString& name) const { return named<QComboBox>(name); }

    // Types into the box like a person: focus, clear, keys.
    void type(const QString& name, const QString& text) {
        QLineEdit* edit = box(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // Picks the item with this text from the list.
    void choose(const QString& name, const QString& item) {
        QComboBox* combo = list(name);
        ASSERT_NE(combo, nullptr) << name.toStdString();
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        combo->setCurrentIndex(index);
    }
    QStringList items(const QString& name) const {
        QStringList texts;
        if (QComboBox* combo = list(name))
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
        return texts;
    }

    QString status() const { return norv::test::statusText(); }
    bool poleShown() const { return norv::test::showing<pole::PoleScreen>(); }
    bool notesShown() const { return norv::test::showing<pole::DocumentationScreen>(); }

    // Columns of the newest record, the one the entry screens made last, as
    // the real sqlite3 prints them.
    std::string stored(const std::string& columns) const {
        return query(fmt::format("SELECT {} FROM inspections WHERE id=(SELECT max(id) FROM inspections);", columns));
    }
};

}  // namespace norv::test
