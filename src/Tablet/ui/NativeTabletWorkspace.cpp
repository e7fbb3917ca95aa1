#include "Tablet/ui/NativeTabletWorkspace.h"

#include "Tablet/FieldKeys.h"
#include "Tablet/ui/FormCanvas.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <exception>
#include <utility>

namespace pole::ui {
namespace {

// Sizes the form whenever the panel it is shown in changes size.
class HostWatcher : public QObject {
public:
    // Lives as long as the panel it belongs to.
    HostWatcher(QObject* owner, std::weak_ptr<NativeTabletWorkspace::State> state)
        : QObject(owner), state_(std::move(state)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto state = state_.lock();
            if (state && state->watchedHost) state->fitCanvas(state->watchedHost->width());
        }
        return false;
    }

private:
    std::weak_ptr<NativeTabletWorkspace::State> state_;
};

QString plain(const std::string& text) {
    return toQString(text);
}

}  // namespace

// --- The handle ---

NativeTabletWorkspace::NativeTabletWorkspace(WorkspaceContext context)
    : state_(std::make_shared<State>(std::move(context))) {
    std::weak_ptr<State> weak = state_;
    QObject::connect(&state_->draftTimer, &QTimer::timeout, [weak] {
        if (const auto state = weak.lock(); state && state->model.isEditing()) state->saveDraft();
    });
}

NativeTabletWorkspace::~NativeTabletWorkspace() {
    state_->draftTimer.stop();
    state_->saveDraft();
    state_->released = true;
}

void NativeTabletWorkspace::render() {
    state_->render();
}

bool NativeTabletWorkspace::isEditing() const {
    return state_->model.isEditing();
}

void NativeTabletWorkspace::requestLeave(std::string word) {
    state_->finishEditing(std::move(word));
}

std::optional<Inspection> NativeTabletWorkspace::currentRecord() const {
    return state_->model.currentRecord();
}

Inspection NativeTabletWorkspace::currentOrNewRecord() const {
    return state_->model.currentOrNewRecord();
}

// --- State: lifetime, screen and messages ---

NativeTabletWorkspace::State::State(WorkspaceContext given)
    : context(std::move(given)), model(context.database, context.settings, context.dataFolder) {
    draftTimer.setSingleShot(true);
    draftTimer.setInterval(500);
}

NativeTabletWorkspace::State::~State() = default;

FailureReporter NativeTabletWorkspace::State::failureReporter() {
    std::weak_ptr<State> weak = weak_from_this();
    return [weak](const std::string& text) {
        if (const auto state = weak.lock()) state->message(plain(text));
    };
}

Detached NativeTabletWorkspace::State::message(QString text) {
    const auto self = shared_from_this();
    co_await messageAsync(std::move(text));
}

QCoro::Task<> NativeTabletWorkspace::State::messageAsync(QString text) {
    co_await ask(QStringLiteral("Tablet inspection"), wrappedText(text), {}, {}, QStringLiteral("Dismiss"));
}

QCoro::Task<ContentDialogResult> NativeTabletWorkspace::State::ask(QString title, QWidget* content, QString primary,
                                                                    QString secondary, QString close) {
    const auto self = shared_from_this();
    QPointer<ContentDialog> dialog = new ContentDialog(context.window);
    dialog->setTitle(title);
    dialog->setMaximumWidth(660);
    if (content) dialog->setContent(content);
    dialog->setPrimaryButtonText(primary);
    dialog->setSecondaryButtonText(secondary);
    dialog->setCloseButtonText(close);
    const ContentDialogResult result = co_await context.showDialog(*dialog);
    if (dialog) dialog->deleteLater();
    co_return released ? ContentDialogResult::None : result;
}

void NativeTabletWorkspace::State::fitCanvas(double width) {
    if (!formCanvas || width <= 0) return;
    // The height below the ribbon and whatever else lies above the panel,
    // less the panel's margins.
    double available = context.window ? context.window->height() : 0.0;
    QScrollArea* scroller = nullptr;
    for (QWidget* up = watchedHost; up && !scroller; up = up->parentWidget()) scroller = qobject_cast<QScrollArea*>(up);
    if (scroller) available = scroller->viewport()->height();
    const double w = std::min(std::max(available - 6, 1.0) * formWidth / formShownHeight, width);
    const double h = w * formShownHeight / formWidth;
    const QSize size(static_cast<int>(w), static_cast<int>(h));
    if (formCanvas->formSize() != size) formCanvas->setFormSize(size);
}

void NativeTabletWorkspace::State::render() {
    if (!commitActiveCell()) return;
    cells.clear();
    QWidget* host = context.host ? context.host() : nullptr;
    if (!host) return;
    if (watchedHost != host) {
        watchedHost = host;
        host->installEventFilter(new HostWatcher(host, weak_from_this()));
        // The height below the ribbon bounds the form too.
        for (QWidget* up = host->parentWidget(); up; up = up->parentWidget()) {
            if (auto* scroller = qobject_cast<QScrollArea*>(up)) {
                scroller->viewport()->installEventFilter(new HostWatcher(host, weak_from_this()));
                break;
            }
        }
    }
    // The form still shown in the panel is drawn again in place.
    const bool shown = formCanvas && formCanvas->parentWidget() == host && host->layout() &&
                       host->layout()->indexOf(formCanvas) >= 0;
    if (!shown) {
        clearPanel(host);
        editor = nullptr;
        formCanvas = new FormCanvas;
        // Into the window before its elements are made: a font given to an
        // element off the window is lost when it joins (the bold title's
        // was), and the page would differ from one drawn again in place.
        if (auto* box = qobject_cast<QBoxLayout*>(host->layout())) {
            box->setSpacing(0);
            box->setContentsMargins(0, 3, 0, 3);
            box->addWidget(formCanvas, 0, Qt::AlignHCenter);
        }
    }
    model.reloadRows();
    formCanvas->beginPass();
    renderHeader();
    renderPageRows();
    renderControls();
    formCanvas->endPass();
    fitCanvas(host->width() > 0 ? host->width() : (context.window ? context.window->width() : 0));
}

QString NativeTabletWorkspace::State::statusLine() const {
    QString text = plain(model.status());
    if (text.isEmpty() && !model.isEditing()) text = QStringLiteral("Select a row to edit, or the next empty pole number to begin.");
    return text;
}

void NativeTabletWorkspace::State::showStatus() {
    if (!statusText) return;
    const QString text = statusLine();
    statusText->setText(text);
    // A changing label carries its text for assistive technology.
    statusText->setAccessibleDescription(text);
}

// --- Taps, opening and drafts ---

bool NativeTabletWorkspace::State::acceptsTaps() const {
    return !model.isBusy() && !(context.isBusy && context.isBusy());
}

Detached NativeTabletWorkspace::State::selectRow(std::int64_t id, std::string key) {
    const auto self = shared_from_this();
    if (!acceptsTaps()) co_return;
    try {
        if (!commitActiveCell()) co_return;
        if (key == "select") {
            if (!model.isEditing()) {
                model.select(id);
                render();
            }
            co_return;
        }
        if (!model.isEditing()) {
            if (!co_await openForTap(id, key)) co_return;
            if (key == "new") key = "pole";
        }
        if (id != 0 && id != model.record().id) {
            message(QStringLiteral("Save or cancel the active record before editing another row."));
            co_return;
        }
        co_await editTappedKey(std::move(key));
    } catch (const std::exception& error) {
        model.setOpening(false);
        message(plain(error.what()));
    }
}

QCoro::Task<bool> NativeTabletWorkspace::State::openForTap(std::int64_t id, const std::string& key) {
    const auto self = shared_from_this();
    switch (model.tapOpening(id, key)) {
    case WorkspaceModel::TapOpening::Refused:
        message(QStringLiteral("Tap the next empty pole number to begin a record."));
        co_return false;
    case WorkspaceModel::TapOpening::Existing: {
        const ContentDialogResult answer =
            co_await ask(QStringLiteral("Edit Record?"), nullptr, QStringLiteral("YES"), {}, QStringLiteral("CANCEL"));
        if (answer != ContentDialogResult::Primary) co_return false;
        // Another tap may have opened a record while the dialog waited.
        if (model.isEditing() || model.isSaving() || model.isOpening()) co_return false;
        model.loadExisting(id);
        break;
    }
    case WorkspaceModel::TapOpening::New:
        model.loadNew();
        break;
    }
    const std::string unread = model.beginEditing();
    render();
    if (!unread.empty()) {
        message(plain(unread));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> NativeTabletWorkspace::State::editTappedKey(std::string key) {
    const auto self = shared_from_this();
    if (isInlineField(key)) {
        beginCell(key);
        co_return;
    }
    if (isChoiceField(key)) {
        pickCell(key);
        co_return;
    }
    if (key.size() >= 5 && key.rfind("help:", 0) == 0) key.erase(0, 5);
    model.setOpening(true);
    co_await editField(key);
    model.setOpening(false);
    if (released) co_return;
    saveDraft();
    render();
}

void NativeTabletWorkspace::State::saveDraft() {
    if (!model.saveDraft()) showStatus();
}

void NativeTabletWorkspace::State::refreshRecordCells() {
    const Inspection& record = model.record();
    for (const CellEntry& cell : cells) {
        if (!cell.button || cell.recordId != record.id || !isInlineField(cell.key)) continue;
        const std::string value = recordText(record, cell.key);
        const std::string shown = cell.key == "effective" && value.empty() ? inspectionFieldText(record, "original") : value;
        cell.button->setText(plain(shown));
        const bool missing =
            value.empty() && (cell.key == "pole" || cell.key == "vintage" || cell.key == "original" || cell.key == "job");
        cell.button->setError(missing || !validateFieldValue(record, cell.key, value).empty());
        cell.button->setBold(missing);
    }
}

// The typed cell (beginCell, commitActiveCell, cancelCell) is in InlineEditing.cpp.

// --- Ending a record ---

Detached NativeTabletWorkspace::State::saveRecordHandler() {
    const auto self = shared_from_this();
    if (model.isBusy()) co_return;
    if (!commitActiveCell()) co_return;
    std::string failure;
    try {
        bool saved = false;
        co_await saveRecord(saved);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty() && !released) co_await messageAsync(plain(failure));
}

QCoro::Task<> NativeTabletWorkspace::State::saveRecord(bool& saved) {
    const auto self = shared_from_this();
    saved = false;
    if (!commitActiveCell()) co_return;
    if (model.isSaving() || model.isEditorOpen() || !model.isEditing()) co_return;
    WorkspaceModel::BusyScope saving(model, &WorkspaceModel::setSaving);

    const std::string problems = model.completionProblems();
    if (!problems.empty()) {
        co_await messageAsync(plain(problems));
        co_return;
    }
    if (const std::optional<WorkspaceModel::SaveWarning> cadastral = model.cadastralWarningDue()) {
        co_await ask(QStringLiteral("GPS/Cadastral warning - may continue"), wrappedText(plain(cadastral->text)), {},
                     {}, QStringLiteral("Continue"));
        if (released) co_return;
        model.acknowledgeCadastral(*cadastral);
    }
    if (const std::optional<WorkspaceModel::SaveWarning> warning = model.inspectionWarningDue()) {
        co_await ask(QStringLiteral("Inspection warning - may continue"), wrappedText(plain(warning->text)), {}, {},
                     QStringLiteral("Continue"));
        if (released) co_return;
        model.acknowledgeWarning(*warning);
    }
    // The dialogs may have waited while the record was closed elsewhere.
    if (!model.isEditing()) co_return;
    model.completeSave();
    saved = true;
    render();
}

void NativeTabletWorkspace::State::discard(bool clearStatus) {
    cancelCell();
    model.discard(clearStatus);
    render();
}

Detached NativeTabletWorkspace::State::discardPrompt() {
    const auto self = shared_from_this();
    if (model.isBusy()) co_return;
    const ContentDialogResult answer = co_await ask(QStringLiteral("Discard changes?"), nullptr,
                                                    QStringLiteral("Discard"), {}, QStringLiteral("Stay"));
    if (answer == ContentDialogResult::Primary && model.isEditing()) discard(true);
}

Detached NativeTabletWorkspace::State::finishEditing(std::string word) {
    const auto self = shared_from_this();
    if (!acceptsTaps()) co_return;
    if (!model.isEditing()) {
        model.invalidateRows();
        if (context.command) context.command(std::move(word));
        co_return;
    }
    const ContentDialogResult answer =
        co_await ask(QStringLiteral("Finish editing this record?"), nullptr, QStringLiteral("Save"),
                     QStringLiteral("Discard"), QStringLiteral("Stay"));
    if (answer == ContentDialogResult::Primary) {
        bool saved = false;
        co_await saveRecord(saved);
        if (!saved || released) co_return;
    } else if (answer == ContentDialogResult::Secondary) {
        if (!model.isEditing()) co_return;
        discard(false);
    } else {
        co_return;
    }
    model.invalidateRows();
    if (context.command) context.command(std::move(word));
}

Detached NativeTabletWorkspace::State::confirmPoleDelete(std::int64_t id, std::string uuid, std::string poleNumber) {
    const auto self = shared_from_this();
    if (model.isEditing() || !acceptsTaps()) co_return;
    auto* content = stackPanel(12);
    QLabel* text = wrappedText(QStringLiteral("This action will permanently delete \"%1\". Are you sure? This action is irrevocable.")
                                   .arg(plain(poleNumber)));
    QFont font = text->font();
    font.setPixelSize(16);
    text->setFont(font);
    append(content, text);
    auto confirmed = std::make_shared<bool>(false);
    auto* buttons = stackPanel(0, Qt::Horizontal);
    auto* confirm = new QPushButton(QStringLiteral("CONFIRM DELETE"));
    auto* cancel = new QPushButton(QStringLiteral("CANCEL ACTION"));
    confirm->setAccessibleName(confirm->text());
    cancel->setAccessibleName(cancel->text());
    confirm->setStyleSheet(QStringLiteral("background-color: #BE1E23; color: white;"));
    cancel->setStyleSheet(QStringLiteral("background-color: #147337; color: white;"));
    confirm->setMinimumHeight(formControlMinimumHeight);
    cancel->setMinimumHeight(formControlMinimumHeight);
    append(buttons, confirm);
    append(buttons, cancel);
    append(content, columns(buttons, {1, 1}, 8));
    delete buttons;  // emptied into the columns
    QObject::connect(confirm, &QPushButton::clicked, confirm, [confirm, confirmed] {
        *confirmed = true;
        if (auto* dialog = qobject_cast<QDialog*>(confirm->window())) dialog->reject();
    });
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancel] {
        if (auto* dialog = qobject_cast<QDialog*>(cancel->window())) dialog->reject();
    });
    co_await ask(QStringLiteral("Delete record?"), content, {}, {}, {});
    if (!*confirmed || released) co_return;
    model.deleteRecord(id, uuid);
    render();
}

}  // namespace pole::ui
