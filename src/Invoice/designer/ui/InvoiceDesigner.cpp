#include "Invoice/designer/ui/InvoiceDesigner.h"

#include "Configuration/Text.h"
#include "Invoice/InvoiceStore.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "Invoice/designer/ui/PdfPreviewPane.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QColor>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;
using invoice::rules::Design;

constexpr int touchHeight = 48;

QString colourName(InvoiceDesigner::Color color) {
    switch (color) {
    case InvoiceDesigner::Color::Blue: return QStringLiteral("#0067C0");
    case InvoiceDesigner::Color::Green: return QStringLiteral("#147337");
    default: return QStringLiteral("#BE0000");
    }
}

QLabel* textLine(const QString& text, int size, bool bold = false) {
    QLabel* line = wrappedText(text);
    QFont font = line->font();
    font.setPixelSize(size);
    font.setBold(bold);
    line->setFont(font);
    return line;
}

// A label whose text changes carries it for assistive technology too.
void showText(QLabel* line, const QString& text) {
    line->setText(text);
    line->setAccessibleName(text);
    line->setAccessibleDescription(text);
}

}  // namespace

InvoiceDesigner::InvoiceDesigner(QWidget* host, QWidget* ownerWindow, Database* database, fs::path programFolder,
                                 fs::path dataFolder, fs::path settingsPath, DialogPresenter showDialog,
                                 std::function<void()> back, PriceEntry enterPrice)
    : host_(host), ownerWindow_(ownerWindow), database_(database), programFolder_(std::move(programFolder)),
      dataFolder_(std::move(dataFolder)), settingsPath_(std::move(settingsPath)), showDialog_(std::move(showDialog)),
      enterPrice_(std::move(enterPrice)), back_(std::move(back)),
      store_(std::make_unique<InvoiceStore>(*database_)), state_(programFolder_), chooser_(dialogFileChooser()) {}

InvoiceDesigner::~InvoiceDesigner() { removePreview(); }

InvoiceStore& InvoiceDesigner::store() { return *store_; }

FailureReporter InvoiceDesigner::failureReporter() {
    std::weak_ptr<InvoiceDesigner> weak = weak_from_this();
    return [weak](const std::string& text) {
        if (auto self = weak.lock()) self->message(toQString(text));
    };
}

void InvoiceDesigner::removePreview() {
    if (pane_) pane_->reset();
    pane_ = nullptr;
}

void InvoiceDesigner::clearHost() {
    removePreview();
    designPanel_ = nullptr;
    if (!host_) return;
    clearPanel(host_);
    for (QWidget* parent = host_->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* scroller = qobject_cast<QScrollArea*>(parent)) {
            scroller->verticalScrollBar()->setValue(0);
            break;
        }
    }
}

QWidget* InvoiceDesigner::heading(const QString& text, int size, bool bold) {
    QLabel* line = textLine(text, size, bold);
    line->setTextFormat(Qt::PlainText);
    append(host_, line);
    return line;
}

void InvoiceDesigner::library() {
    clearHost();
    state_.previewResult.reset();
    state_.dirty = false;
    heading(QStringLiteral("Invoice designs"), 22, true);
    buttonRow(host_, {action(
                          QStringLiteral("New blank"), [this] { newTemplate(std::nullopt); }, Color::Blue),
                      action(
                          QStringLiteral("Import"), [this] { exchangeTemplate(true, std::nullopt); }, Color::Plain)});

    // A stored design that cannot be read leaves the screen with its reason
    // and its way back.
    auto templates = std::make_shared<std::vector<Design>>();
    QString unreadable;
    try {
        *templates = store_->listInvoiceDesigns();
    } catch (const std::exception& failure) {
        unreadable = toQString(failure.what());
    }
    auto* list = new QListWidget;
    list->setAccessibleName(QStringLiteral("Invoice templates"));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setMinimumHeight(96);
    list->setMaximumHeight(240);
    for (const Design& stored : *templates) {
        const QString state = stored.published ? QStringLiteral("Published") : QStringLiteral("Draft");
        auto* entry = new QListWidgetItem(list);
        entry->setData(Qt::AccessibleTextRole, toQString(stored.label) + QStringLiteral(", ") + state);
        QWidget* content = stackPanel(0);
        content->setMinimumHeight(touchHeight);
        content->layout()->setContentsMargins(8, 2, 8, 2);
        QLabel* name = textLine(toQString(stored.label), 16);
        name->setTextFormat(Qt::PlainText);
        append(content, name);
        append(content, textLine(state, 13));
        entry->setSizeHint(QSize(0, std::max(touchHeight, content->sizeHint().height())));
        list->setItemWidget(entry, content);
    }
    append(host_, list);

    QPointer<QListWidget> weakList = list;
    const auto selected = [this, weakList, templates] { return selectedTemplate(weakList, *templates); };
    QPushButton* openButton = action(
        QStringLiteral("Open"),
        [this, selected] {
            if (auto chosen = selected()) open(*chosen, false);
        },
        Color::Green);
    QPushButton* duplicate = action(
        QStringLiteral("Duplicate"),
        [this, selected] {
            if (auto chosen = selected()) newTemplate(*chosen);
        },
        Color::Plain);
    QPushButton* exportButton = action(
        QStringLiteral("Export"),
        [this, selected] {
            if (auto chosen = selected()) exchangeTemplate(false, *chosen);
        },
        Color::Plain);
    QPushButton* remove = action(
        QStringLiteral("Delete"),
        [this, selected] {
            if (auto chosen = selected()) deleteTemplate(chosen->id);
        },
        Color::Red);
    QPushButton* create = action(
        QStringLiteral("CREATE INVOICE"),
        [this, selected] {
            if (auto chosen = selected()) open(*chosen, true);
        },
        Color::Blue);
    const std::vector<QPushButton*> needSelection{openButton, duplicate, exportButton, remove, create};
    const auto enable = [needSelection, selected] {
        const bool any = selected().has_value();
        for (QPushButton* button : needSelection) button->setEnabled(any);
    };
    QObject::connect(list, &QListWidget::itemSelectionChanged, list, enable);
    enable();
    buttonRow(host_, {openButton, duplicate});
    buttonRow(host_, {exportButton, remove});
    buttonRow(host_, {create});
    if (!unreadable.isEmpty()) {
        heading(QStringLiteral("Invoice templates cannot be read: ") + unreadable, 14, false)->setObjectName("failure");
    } else if (templates->empty()) {
        heading(QStringLiteral("No invoice templates. Choose New blank or Import."), 14, false);
    }
    std::function<void()> back = back_;
    append(host_, action(
                      QStringLiteral("Return"),
                      [back] {
                          if (back) back();
                      },
                      Color::Green));
    endScreen();
}

std::optional<Design> InvoiceDesigner::selectedTemplate(const QPointer<QListWidget>& list,
                                                        const std::vector<Design>& templates) const {
    if (!list) return std::nullopt;
    const QList<QListWidgetItem*> chosen = list->selectedItems();
    if (chosen.isEmpty()) return std::nullopt;
    const int index = list->row(chosen.front());
    if (index < 0 || static_cast<std::size_t>(index) >= templates.size()) return std::nullopt;
    return templates[static_cast<std::size_t>(index)];
}

bool InvoiceDesigner::open(Design opened, bool createInvoice) {
    try {
        state_.open(std::move(opened));
        restorePage_ = 0;
        if (createInvoice) {
            makePreview();
        } else {
            editor();
        }
        return true;
    } catch (const std::exception& failure) {
        message(toQString(failure.what()));
        return false;
    }
}

void InvoiceDesigner::endScreen() {
    // Spare height stays below the controls instead of spreading them out.
    if (auto* layout = qobject_cast<QBoxLayout*>(host_ ? host_->layout() : nullptr)) layout->addStretch(1);
}

void InvoiceDesigner::undo(bool redo) {
    if (state_.undo(redo)) editor();
}

Detached InvoiceDesigner::message(QString text) {
    auto self = shared_from_this();
    co_await showMessage(std::move(text));
}

QCoro::Task<> InvoiceDesigner::showMessage(QString text) {
    auto self = shared_from_this();
    QPointer<ContentDialog> dialog = styleDialog(QStringLiteral("Invoice designer"));
    QWidget* content = stackPanel(0);
    QLabel* line = textLine(text, 16);
    line->setTextFormat(Qt::PlainText);
    showText(line, text);
    append(content, line);
    setDialogContent(*dialog, content);
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await showDialog_(*dialog);
    if (dialog) dialog->deleteLater();
}

QCoro::Task<std::optional<QString>> InvoiceDesigner::requestName(QString title, QString initialName, std::string id) {
    auto self = shared_from_this();
    QPointer<ContentDialog> dialog = styleDialog(title);
    QWidget* content = stackPanel(8);
    auto* box = new QLineEdit(initialName);
    box->setMaxLength(80);
    box->setMinimumWidth(0);
    box->setMinimumHeight(touchHeight);
    box->setAccessibleName(QStringLiteral("Template name"));
    append(content, box);
    QLabel* refusal = textLine(QString(), 14);
    refusal->setObjectName(QStringLiteral("templateNameMessage"));
    refusal->setStyleSheet(QStringLiteral("color: #BE0000;"));
    append(content, refusal);
    setDialogContent(*dialog, content);
    dialog->setPrimaryButtonText(QStringLiteral("ACCEPT"));
    dialog->setCloseButtonText(QStringLiteral("CANCEL"));
    dialog->setDefaultButton(ContentDialogButton::Primary);
    dialog->setInitialFocus(box);
    const std::weak_ptr<InvoiceDesigner> weak = self;
    const auto validate = [weak, box, refusal, dialog = dialog.data(), id] {
        auto designer = weak.lock();
        if (!designer) return;
        const QString problem = toQString(invoice::templateNameProblem(designer->store(), toUtf8(box->text()), id));
        showText(refusal, problem);
        dialog->setPrimaryButtonEnabled(problem.isEmpty());
    };
    QObject::connect(box, &QLineEdit::textChanged, dialog, validate);
    validate();
    const ContentDialogResult result = co_await showDialog_(*dialog);
    std::optional<QString> name;
    if (dialog) {
        if (result == ContentDialogResult::Primary) name = toQString(trim(toUtf8(box->text())));
        dialog->deleteLater();
    }
    co_return name;
}

Detached InvoiceDesigner::newTemplate(std::optional<Design> source) {
    auto self = shared_from_this();
    try {
        const QString title = source ? QStringLiteral("Name duplicate template:") : QStringLiteral("Name new template:");
        const std::optional<QString> name = co_await requestName(title, QString(), std::string());
        if (!name) co_return;
        Design created = source ? std::move(*source) : Design();
        created.id = invoice::newId();
        created.label = toUtf8(*name);
        created.revision = 0;
        created.published = false;
        // A template that cannot be opened stays unmade.
        if (!open(std::move(created), false)) co_return;
        state_.dirty = true;
        editor();
    } catch (const std::exception& failure) {
        message(toQString(failure.what()));
    }
}

Detached InvoiceDesigner::deleteTemplate(std::string id) {
    auto self = shared_from_this();
    try {
        QPointer<ContentDialog> dialog = styleDialog(QStringLiteral("Delete invoice design?"));
        QWidget* content = stackPanel(0);
        append(content, textLine(QStringLiteral("Delete this design? Generated invoice data will be retained."), 16));
        setDialogContent(*dialog, content);
        dialog->setPrimaryButtonText(QStringLiteral("Delete"));
        dialog->setCloseButtonText(QStringLiteral("Cancel"));
        const ContentDialogResult result = co_await showDialog_(*dialog);
        if (dialog) dialog->deleteLater();
        if (result != ContentDialogResult::Primary) co_return;
        store_->deleteInvoiceDesign(id);
        library();
    } catch (const std::exception& failure) {
        message(toQString(failure.what()));
    }
}

Detached InvoiceDesigner::publish() {
    auto self = shared_from_this();
    try {
        const std::optional<QString> name =
            co_await requestName(QStringLiteral("Publish invoice design"), toQString(state_.design.label), state_.design.id);
        if (!name) co_return;
        Design copy = state_.design;
        copy.label = toUtf8(*name);
        copy.published = true;
        state_.published(store_->saveInvoiceDesign(std::move(copy), state_.background));
        editor();
    } catch (const std::exception& failure) {
        message(toQString(failure.what()));
    }
}

QCoro::Task<bool> InvoiceDesigner::askLeave(std::shared_ptr<InvoiceDesigner> self) {
    QPointer<ContentDialog> dialog = styleDialog(QStringLiteral("Leave unsaved changes?"));
    QWidget* content = stackPanel(0);
    append(content, textLine(QStringLiteral("The saved template will be kept. Unsaved edits will be discarded."), 16));
    setDialogContent(*dialog, content);
    dialog->setPrimaryButtonText(QStringLiteral("Leave"));
    dialog->setCloseButtonText(QStringLiteral("Stay"));
    const ContentDialogResult result = co_await self->showDialog_(*dialog);
    if (dialog) dialog->deleteLater();
    co_return result == ContentDialogResult::Primary;
}

Detached InvoiceDesigner::backToLibrary() {
    auto self = shared_from_this();
    if (state_.dirty) {
        const bool leave = co_await askLeave(self);
        if (!leave) co_return;
    }
    library();
}

QCoro::Task<bool> InvoiceDesigner::confirmLeave() {
    auto self = shared_from_this();
    if (state_.busy) co_return false;
    if (!state_.dirty) co_return true;
    const bool leave = co_await askLeave(self);
    co_return leave;
}

QPushButton* InvoiceDesigner::action(const QString& text, std::function<void()> onClick, Color color) {
    auto* button = new QPushButton;
    setCaption(button, text);
    button->setMinimumWidth(0);
    button->setMinimumHeight(touchHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont font = button->font();
    font.setPixelSize(14);
    button->setFont(font);
    const auto known = static_cast<std::uint32_t>(color);
    if (known != 0) {
        const QString fill = colourName(known == 1 ? Color::Blue : known == 2 ? Color::Green : Color::Red);
        // A disabled button is the same colour faded, so it reads as unavailable;
        // its caption turns dark so it stays legible on the pale fill.
        QColor faded(fill);
        faded.setAlpha(0x60);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; "
                                             "border-radius: 4px; padding: 8px; }"
                                             "QPushButton:hover, QPushButton:pressed { background: %1; }"
                                             "QPushButton:disabled { background: %2; color: #4A4A4A; }")
                                  .arg(fill, faded.name(QColor::HexArgb)));
    }
    std::weak_ptr<InvoiceDesigner> weak = weak_from_this();
    QObject::connect(button, &QPushButton::clicked, button, [weak, onClick] {
        auto self = weak.lock();
        if (!self || self->state_.busy) return;
        try {
            onClick();
        } catch (const std::exception& failure) {
            self->message(toQString(failure.what()));
        }
    });
    return button;
}

ContentDialog* InvoiceDesigner::styleDialog(const QString& title) {
    auto* dialog = new ContentDialog(dialogOwner());
    dialog->setTitle(title);
    style(*dialog);
    return dialog;
}

QWidget* InvoiceDesigner::dialogOwner() const {
    return ownerWindow_ ? ownerWindow_.data() : host_ ? host_->window() : nullptr;
}

void InvoiceDesigner::style(ContentDialog& dialog) const { styleDesignerDialog(dialog, dialogOwner()); }

void InvoiceDesigner::setDialogContent(ContentDialog& dialog, QWidget* content) {
    setDesignerDialogContent(dialog, content);
}

void InvoiceDesigner::buttonRow(QWidget* panel, std::vector<QPushButton*> buttons) {
    auto* row = new QWidget;
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        grid->setColumnStretch(static_cast<int>(i), 1);
        grid->addWidget(buttons[i], 0, static_cast<int>(i));
    }
    append(panel, row);
}

}  // namespace pole::ui
