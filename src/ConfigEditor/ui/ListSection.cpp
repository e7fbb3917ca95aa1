/*
 * Shows the entries of one list file and runs the commands that add, edit, delete or move them. A
 * command looks up the selected row when its button is clicked and uses it as the entry's index,
 * so rows and document entries must keep the same order. Changes go to the draft, and the section
 * is then shown again from it. Editing and deleting are coroutines that keep their own file name
 * and document while a dialog is open.
 */
#include "ConfigEditor/ui/ListSection.h"

#include "ConfigEditor/Draft.h"
#include "ConfigEditor/ui/EntryDialog.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>

#include <exception>

namespace pole {
namespace {

using ui::toQString;

struct ListCommand {
    const char* label;
    QColor colour;
    enum { Add, Edit, Delete, Up, Down } word;
};

// The buttons appear in this order. The table lasts as long as the program, which lets the click
// handlers hold references to its elements.
const ListCommand listCommands[] = {
    {"Add", QColor(0x28, 0x73, 0xC3), ListCommand::Add},    {"Edit", plainButtonColour, ListCommand::Edit},
    {"Delete", QColor(0xCD, 0x3C, 0x3C), ListCommand::Delete}, {"Move Up", plainButtonColour, ListCommand::Up},
    {"Move Down", plainButtonColour, ListCommand::Down},
};

// The list's buttons in one row, or in rows of three in a narrow panel.
class CommandRow : public QWidget {
public:
    explicit CommandRow(std::vector<QPushButton*> buttons) : grid_(new QGridLayout(this)), buttons_(std::move(buttons)) {
        grid_->setContentsMargins(0, 0, 0, 0);
        grid_->setSpacing(8);
        // Counts the member, since the parameter has already been moved from.
        place(buttons_.size());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // At 479 pixels the five buttons stand as three and two; from 480 on they share one row.
        place(event->size().width() < 480 ? 3 : buttons_.size());
    }

private:
    void place(std::size_t columns) {
        // Most resizes do not change the column count, and returning here spares the layout a
        // needless rebuild.
        if (columns == columns_) return;
        columns_ = columns;
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            grid_->removeWidget(buttons_[i]);
            // With three columns, button 4 goes to row 1, column 1.
            grid_->addWidget(buttons_[i], static_cast<int>(i / columns), static_cast<int>(i % columns));
            // Columns no longer in use get stretch 0; otherwise columns 3 and 4 would keep taking
            // width after a change from five columns to three.
            grid_->setColumnStretch(static_cast<int>(i), i < columns ? 1 : 0);
        }
    }

    QGridLayout* grid_;
    std::vector<QPushButton*> buttons_;
    std::size_t columns_ = 0;
};

// A list can have a current row that is not selected, so both are checked. The pointer is null
// once the list widget has been destroyed.
std::optional<std::size_t> selectedRow(const QPointer<QListWidget>& list) {
    if (!list || list->currentRow() < 0 || !list->currentItem() || !list->currentItem()->isSelected()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(list->currentRow());
}

void moveEntry(SectionHost& host, const std::string& file, const QPointer<QListWidget>& list, int delta) {
    const auto row = selectedRow(list);
    if (!row) return;
    // When the draft reports no move, the list and its selection stay as they are.
    if (!host.draft().moveEntry(file, *row, delta)) return;
    host.showSection(file);
    // The rebuilt list has lost the selection, so it is set on the entry's new row: moving row 2
    // up selects row 1, and the button can be pressed again. The row is cast before the addition
    // so that -1 stays a signed step.
    host.selectEntry(static_cast<int>(*row) + delta);
}

// Without a selection only Add does anything. The moves look up the row again themselves.
void run(SectionHost& host, const std::string& file, const QPointer<QListWidget>& list, const ListCommand& command) {
    const auto row = selectedRow(list);
    switch (command.word) {
    case ListCommand::Add: editEntry(host, file, std::nullopt); break;
    case ListCommand::Edit:
        if (row) editEntry(host, file, row);
        break;
    case ListCommand::Delete:
        if (row) deleteEntry(host, file, *row);
        break;
    case ListCommand::Up: moveEntry(host, file, list, -1); break;
    case ListCommand::Down: moveEntry(host, file, list, 1); break;
    }
}

}  // namespace

ListSection::ListSection(SectionHost& host, std::string file) {
    const config::ListFile& layout = config::listFile(file);
    QWidget* panel = host.contentPanel();
    const QString hint = QStringLiteral("Select an entry to edit it. Order here controls the order shown in NORV.");
    panel->layout()->addWidget(host.label(hint, 14));

    const config::XmlElement document = host.draft().readXml(file);
    list_ = new QListWidget(panel);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setMinimumHeight(180);
    list_->setMaximumHeight(480);
    list_->setAccessibleName(toQString(std::string(config::findSection(file).title)));
    list_->setAccessibleDescription(hint);
    // Rows are added in document order, so row n is entry n, as the commands assume.
    for (const config::XmlEntry& entry : document.entries) {
        const QString text = toQString(config::entryText(layout, entry));
        auto* item = new QListWidgetItem(text, list_);
        item->setToolTip(text);  // a narrow list elides it
        item->setSizeHint(QSize(0, formControlMinimumHeight));
    }
    // The list takes the height the panel has to spare, up to its maximum.
    static_cast<QBoxLayout*>(panel->layout())->addWidget(list_, 1);

    std::vector<QPushButton*> buttons;
    for (const ListCommand& command : listCommands) {
        // The handler holds a guarded pointer instead of the section, so a list that is already
        // gone simply counts as having no selection.
        QPointer<QListWidget> list = list_;
        buttons.push_back(host.button(QString::fromLatin1(command.label),
                                      [&host, file, list, &command] { run(host, file, list, command); }, command.colour));
    }
    panel->layout()->addWidget(new CommandRow(std::move(buttons)));
}

// An index outside the list is ignored: with three entries, -1 and 3 leave the selection alone.
void ListSection::selectEntry(int index) {
    if (!list_ || index < 0 || index >= list_->count()) return;
    list_->setCurrentRow(index);
}

Detached editEntry(SectionHost& host, std::string file, std::optional<std::size_t> index) {
    const config::ListFile& layout = config::listFile(file);
    const config::XmlElement document = host.draft().readXml(file);
    config::XmlEntry entry = index ? document.entries.at(*index) : config::XmlEntry{};
    // The layout fixes the element name, and a new entry has none yet.
    entry.name = std::string(layout.element);

    ui::ScopedDialog dialog = host.makeDialog(index ? QStringLiteral("Edit entry") : QStringLiteral("Add entry"));
    dialog->setPrimaryButtonText(QStringLiteral("Accept"));
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    auto* form = new EntryForm(layout, entry);
    dialog->setContent(form);
    dialog->setInitialFocus(form->firstBox());
    // The index is passed with the document it was taken from, so the two still match after the
    // wait. Each attempt edits the original entry, not the result of a refused one.
    dialog->setPrimaryButtonClick([&host, file, document, index, entry, form](ui::ContentDialogButtonClickEventArgs& args) {
        try {
            host.draft().putEntry(file, document, index, form->edited(entry));
        } catch (const std::exception& failure) {
            form->setMessage(toQString(failure.what()));
            args.cancel = true;
        }
    });
    dialog->open();
    // The result is not needed, because an accepted entry was already stored by the click handler.
    co_await dialog->closed();
    dialog.reset();
    // Refreshed only while this list is still the current section, so that closing the dialog does
    // not pull the user back to it.
    if (host.currentSection() == file) host.showSection(file);
}

Detached deleteEntry(SectionHost& host, std::string file, std::size_t index) {
    const QString title = QStringLiteral("Cannot delete entry");
    config::XmlElement document;
    try {
        // Read before the question, so that the index and the document passed to removeEntry
        // belong together however long the answer takes.
        document = host.draft().readXml(file);
    } catch (const std::exception& failure) {
        host.showMessage(title, toQString(failure.what()));
        co_return;
    }
    const bool confirmed = co_await host.ask(QStringLiteral("Delete entry"),
                                             QStringLiteral("Remove the selected option from this configuration? "
                                                            "Existing inspection records will keep their recorded "
                                                            "values."),
                                             QStringLiteral("Delete"));
    if (!confirmed) co_return;
    try {
        host.draft().removeEntry(file, std::move(document), index);
        host.showSection(file);
    } catch (const std::exception& failure) {
        host.showMessage(title, toQString(failure.what()));
    }
}

}  // namespace pole
