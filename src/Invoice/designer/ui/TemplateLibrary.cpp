/*
 * Shows the stored invoice designs as a list and starts the commands on them. show() reads the
 * designs afresh, draws one row for each in the same order, and gives the buttons a shared copy of
 * what it read, so a selected row leads back to its design by index. Creating, deleting and
 * exchanging are coroutines that hold the controls' owner while their dialogs are open. Opening a
 * design and showing the editor go through the navigation, while deleting ends in a new show().
 */
#include "Invoice/designer/ui/TemplateLibrary.h"

#include "Configuration/Text.h"
#include "Invoice/designer/DesignerState.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/DesignerControls.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "Invoice/designer/ui/DesignerPanel.h"
#include "Invoice/designer/ui/TemplateTransferDialogs.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace pole::ui {

namespace {

using Color = DesignerControls::Color;
using invoice::rules::Design;

// Locks the owner for the length of the prompt, which keeps it in place while the dialog is open.
// A closed owner and a cancelled prompt both give no name.
QCoro::Task<std::optional<std::string>> askName(std::weak_ptr<const void> owner, DesignerControls& controls,
                                                const InvoiceStore& store, QString title) {
    const auto held = owner.lock();
    if (!held) co_return std::nullopt;
    QCoro::Task<std::optional<QString>> prompt =
        controls.requestName(std::move(title), QString(), std::string(), store);
    const std::optional<QString> name = co_await prompt;
    if (!name) co_return std::nullopt;
    co_return toUtf8(*name);
}

}  // namespace

TemplateLibrary::TemplateLibrary(DesignerParts parts, LibrarySources sources)
    : controls_(parts.controls), panel_(parts.panel), state_(parts.state), store_(parts.store),
      navigation_(parts.navigation), sources_(std::move(sources)) {}

void TemplateLibrary::show() {
    panel_.clear();
    // The state leaves its current design before the list is built, so show() is not a plain
    // redraw: calling it from elsewhere gives up the design being edited.
    state_.leave();
    panel_.heading(QStringLiteral("Invoice designs"), 22, true);
    DesignerControls::buttonRow(
        panel_.host(),
        {controls_.action(QStringLiteral("New blank"), [this] { newTemplate(std::nullopt); }, Color::Blue),
         controls_.action(QStringLiteral("Import"), [this] { exchangeTemplate(true, std::nullopt); }, Color::Plain)});

    // A stored design that cannot be read leaves the screen with its reason
    // and its way back.
    auto templates = std::make_shared<std::vector<Design>>();
    // The reason is kept until the buttons are in place and shown below them. The list then stays
    // empty, so the buttons that need a selection are disabled, while New blank, Import and Return
    // still work.
    QString unreadable;
    try {
        *templates = store_.listInvoiceDesigns();
    } catch (const std::exception& failure) {
        unreadable = toQString(failure.what());
    }
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Invoice templates"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumHeight(96);
    list->setMaximumHeight(240);
    // The row the keyboard's focus lands on is the chosen one, as a row the
    // arrow keys move to is.
    QObject::connect(list, &QListWidget::currentItemChanged, list, [](QListWidgetItem* current) {
        if (current) current->setSelected(true);
    });
    for (const Design& stored : *templates) {
        const QString state = stored.published ? QStringLiteral("Published") : QStringLiteral("Draft");
        // Giving the list as parent appends the row at once. Rows must keep the order of the
        // designs, without gaps, headings or sorting, because selectedTemplate uses the row number
        // as the index.
        auto* entry = new QListWidgetItem(list);
        // The visible texts sit in a separate widget, so the item itself needs this text for
        // screen readers.
        entry->setData(Qt::AccessibleTextRole, toQString(stored.label) + QStringLiteral(", ") + state);
        QWidget* content = stackPanel(0);
        content->setMinimumHeight(DesignerControls::touchHeight);
        content->layout()->setContentsMargins(8, 2, 8, 2);
        QLabel* name = designerTextLine(toQString(stored.label), 16);
        // Names are typed by users; as plain text, a name such as "<b>A</b>" shows its characters
        // instead of being formatted.
        name->setTextFormat(Qt::PlainText);
        append(content, name);
        append(content, designerTextLine(state, 13));
        // An item does not take its height from the widget placed on it, so the larger of the
        // touch height and the content's own height is set by hand.
        entry->setSizeHint(QSize(0, std::max(DesignerControls::touchHeight, content->sizeHint().height())));
        list->setItemWidget(entry, content);
    }
    append(panel_.host(), list);

    // The buttons keep a guarded pointer to the list and share ownership of the designs, which
    // therefore outlive this call.
    QPointer<QListWidget> weakList = list;
    const auto selected = [this, weakList, templates] { return selectedTemplate(weakList, *templates); };
    QPushButton* openButton = controls_.action(
        QStringLiteral("Open"),
        [this, selected] {
            if (auto chosen = selected()) navigation_.open(*chosen, false);
        },
        Color::Green);
    QPushButton* duplicate = controls_.action(
        QStringLiteral("Duplicate"),
        [this, selected] {
            // The copy goes in as the source, so a duplicate and a blank design share the same
            // path.
            if (auto chosen = selected()) newTemplate(*chosen);
        },
        Color::Plain);
    QPushButton* exportButton = controls_.action(
        QStringLiteral("Export"),
        [this, selected] {
            if (auto chosen = selected()) exchangeTemplate(false, *chosen);
        },
        Color::Plain);
    QPushButton* remove = controls_.action(
        QStringLiteral("Delete"),
        [this, selected] {
            if (auto chosen = selected()) deleteTemplate(chosen->id);
        },
        Color::Red);
    QPushButton* create = controls_.action(
        QStringLiteral("CREATE INVOICE"),
        [this, selected] {
            if (auto chosen = selected()) navigation_.open(*chosen, true);
        },
        Color::Blue);
    // These five commands act on a design, so they are enabled and disabled together.
    const std::vector<QPushButton*> needSelection{openButton, duplicate, exportButton, remove, create};
    const auto enable = [needSelection, selected] {
        const bool any = selected().has_value();
        for (QPushButton* button : needSelection) button->setEnabled(any);
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, enable);
    // The signal reports only later changes, so the first state of the buttons is set here.
    enable();
    DesignerControls::buttonRow(panel_.host(), {openButton, duplicate});
    DesignerControls::buttonRow(panel_.host(), {exportButton, remove});
    DesignerControls::buttonRow(panel_.host(), {create});
    // A failed read also leaves the list empty, so it is tested first; otherwise the screen would
    // claim that there are no templates.
    if (!unreadable.isEmpty()) {
        panel_.heading(QStringLiteral("Invoice templates cannot be read: ") + unreadable, 14, false)
            ->setObjectName("failure");
    } else if (templates->empty()) {
        panel_.heading(QStringLiteral("No invoice templates. Choose New blank or Import."), 14, false);
    }
    // The button keeps its own copy of the callback and so does not reach through this object when
    // clicked. Without a callback, Return does nothing.
    std::function<void()> back = sources_.back;
    append(panel_.host(), controls_.action(
                      QStringLiteral("Return"),
                      [back] {
                          if (back) back();
                      },
                      Color::Green));
    panel_.end();
}

// Returns a copy, so a command can keep the design across its dialogs even if the list is rebuilt
// meanwhile. A destroyed list, no selection or a row outside the designs gives nothing: with three
// designs, rows 0 to 2 are accepted and row 3 is not.
std::optional<Design> TemplateLibrary::selectedTemplate(const QPointer<QListWidget>& list,
                                                        const std::vector<Design>& templates) const {
    if (!list) return std::nullopt;
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (chosen.isEmpty()) return std::nullopt;
    const int index = list->row(chosen.front());
    if (index < 0 || static_cast<std::size_t>(index) >= templates.size()) return std::nullopt;
    return templates[static_cast<std::size_t>(index)];
}

Detached TemplateLibrary::newTemplate(std::optional<Design> source) {
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        const QString title = source ? QStringLiteral("Name duplicate template:") : QStringLiteral("Name new template:");
        const std::optional<QString> name = co_await controls_.requestName(title, QString(), std::string(), store_);
        if (!name) co_return;
        // A duplicate keeps its source's contents, such as the items, and a blank one starts from
        // the defaults. The fields below make either a separate draft: with the source's id it
        // would pass for the same design.
        Design created = source ? std::move(*source) : Design();
        created.id = invoice::newId();
        created.label = toUtf8(*name);
        created.revision = 0;
        created.published = false;
        // A template that cannot be opened stays unmade.
        if (!navigation_.open(std::move(created), false)) co_return;
        // The mark is set only after the design has been opened, and before the editor is built
        // from the state.
        state_.markNew();
        navigation_.showEditor();
    } catch (const std::exception& failure) {
        controls_.message(toQString(failure.what()));
    }
}

Detached TemplateLibrary::deleteTemplate(std::string id) {
    const auto held = controls_.hold();
    if (!held) co_return;
    try {
        ScopedDialog dialog = controls_.styleDialog(QStringLiteral("Delete invoice design?"));
        QWidget* content = stackPanel(0);
        append(content, designerTextLine(
                            QStringLiteral("Delete this design? Generated invoice data will be retained."), 16));
        DesignerControls::setDialogContent(*dialog, content);
        dialog->setPrimaryButtonText(QStringLiteral("Delete"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        const ContentDialogResult result = co_await controls_.presenter()(*dialog);
        // The dialog is released before the store is touched or the screen rebuilt.
        dialog.reset();
        // Cancelling, or closing the dialog in another way, deletes nothing.
        if (result != ContentDialogResult::Primary) co_return;
        store_.deleteInvoiceDesign(id);
        // The list is read again, so the deleted design's row disappears. If deleting throws, this
        // is skipped and the old list stays under the message.
        show();
    } catch (const std::exception& failure) {
        controls_.message(toQString(failure.what()));
    }
}

Detached TemplateLibrary::exchangeTemplate(bool import, std::optional<Design> design) {
    const auto held = controls_.hold();
    if (!held) co_return;
    // The callbacks capture this object directly, so they test the weak owner before touching it;
    // a strong one would let the transfer prolong the owner's life.
    const std::weak_ptr<const void> owner = held;
    auto transfer = std::make_shared<TemplateTransfer>();
    transfer->owner = controls_.dialogOwner();
    transfer->presenter = controls_.presenter();
    transfer->chooser = sources_.fileChooser;
    transfer->store = &store_;
    transfer->databaseFile = sources_.databaseFile;
    transfer->settingsFile = sources_.settingsPath;
    transfer->programFolder = sources_.programFolder;
    transfer->classicTemplate = [] { return invoice::classicTemplate(); };
    transfer->loadBackground = [this, owner](Design& target) {
        // Thrown rather than returned, because the caller expects a background and there is none
        // to give once the owner is gone.
        if (!owner.lock()) throw std::runtime_error("The invoice designer has closed.");
        state_.loadBackground(target);
        return *state_.background();
    };
    transfer->requestName = [this, owner](QString title) {
        return askName(owner, controls_, store_, std::move(title));
    };
    transfer->message = controls_.failureReporter();
    // Each task is made before it is awaited, so that no argument is a
    // temporary of the awaiting expression.
    if (!import) {
        // The Export button passes the selected design; the state's own design is used only when
        // none is given.
        QCoro::Task<> exporting = exportTemplate(transfer, design ? std::move(*design) : state_.design());
        co_await exporting;
        co_return;
    }
    QCoro::Task<std::optional<ImportedTemplate>> importing = importTemplate(transfer);
    std::optional<ImportedTemplate> imported = co_await importing;
    // An import that yields nothing leaves the library as it is.
    if (!imported) co_return;
    navigation_.open(std::move(imported->design), false);
}

}  // namespace pole::ui
