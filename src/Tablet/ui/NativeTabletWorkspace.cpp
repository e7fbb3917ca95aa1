#include "Tablet/ui/NativeTabletWorkspace.h"

#include "Calculator/CrossSection.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Files.h"
#include "Documentation/DrawingRaster.h"
#include "Documentation/ImageFile.h"
#include "Documentation/StrokeText.h"
#include "Entry/RecordCompletion.h"
#include "Records/CadastralStore.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "Records/ReferenceStore.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/PhotoFields.h"
#include "Tablet/RecordSnapshot.h"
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
#include <stdexcept>
#include <system_error>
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
        if (const auto state = weak.lock(); state && state->editing) state->saveDraft();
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
    return state_->editing;
}

void NativeTabletWorkspace::requestLeave(std::string word) {
    state_->finishEditing(std::move(word));
}

std::optional<Inspection> NativeTabletWorkspace::currentRecord() const {
    return state_->currentRecord();
}

Inspection NativeTabletWorkspace::currentOrNewRecord() const {
    return state_->currentOrNewRecord();
}

// --- State: lifetime, screen and messages ---

NativeTabletWorkspace::State::State(WorkspaceContext given) : context(std::move(given)) {
    draftTimer.setSingleShot(true);
    draftTimer.setInterval(500);
}

NativeTabletWorkspace::State::~State() = default;

std::optional<Inspection> NativeTabletWorkspace::State::currentRecord() const {
    if (editing) return record;
    for (const reports::Row& row : rows) {
        if (selectedId != 0 && row.record.id == selectedId) return row.record;
    }
    return std::nullopt;
}

Inspection NativeTabletWorkspace::State::currentOrNewRecord() const {
    if (std::optional<Inspection> current = currentRecord()) return *current;
    if (pages.empty() || currentPage >= pages.size() || pages[currentPage].rows.empty()) return Inspection{};
    return rows[pages[currentPage].rows.front()].record;
}

bool NativeTabletWorkspace::State::usesWrznLayout() const {
    return context.settings.reportLayout == "WRZN";
}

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
    reloadRows();
    formCanvas->beginPass();
    renderHeader();
    renderPageRows();
    renderControls();
    formCanvas->endPass();
    fitCanvas(host->width() > 0 ? host->width() : (context.window ? context.window->width() : 0));
}

QString NativeTabletWorkspace::State::statusLine() const {
    QString text = plain(status);
    if (text.isEmpty() && !editing) text = QStringLiteral("Select a row to edit, or the next empty pole number to begin.");
    return text;
}

void NativeTabletWorkspace::State::showStatus() {
    if (!statusText) return;
    const QString text = statusLine();
    statusText->setText(text);
    // A changing label carries its text for assistive technology.
    statusText->setAccessibleDescription(text);
}

// --- Rows, selection and drafts ---

void NativeTabletWorkspace::State::reloadRows() {
    const reports::Layout layout = usesWrznLayout() ? reports::Layout::Wrzn : reports::Layout::Legacy;
    // An edit that keeps the open record's time, job and page key keeps
    // every row's place: the pages stay as they are.
    bool pagesHold = false;
    if (!rowsLoaded) {
        rows.clear();
        context.database.forEachInspection(
            "", [&](const Inspection& saved) { rows.push_back(reports::buildReportRow(saved, layout)); });
        rowsLoaded = true;
    } else if (editing && !pages.empty()) {
        if (const std::size_t found = rowOf(record.id); found < rows.size()) {
            const Inspection& before = rows[found].record;
            const reports::PageKey a = reports::pageKey(before);
            const reports::PageKey b = reports::pageKey(record);
            pagesHold = before.created_local == record.created_local &&
                        before.header.job_number == record.header.job_number && !reports::pageKeyLess(a, b) &&
                        !reports::pageKeyLess(b, a);
        }
    }
    if (editing) upsertRow(record);
    if (!pagesHold) {
        const auto earlier = [](const reports::Row& a, const reports::Row& b) {
            if (a.record.created_local != b.record.created_local)
                return a.record.created_local < b.record.created_local;
            return a.record.id < b.record.id;
        };
        // A redraw after an edit finds the rows in order already.
        if (!std::is_sorted(rows.begin(), rows.end(), earlier)) std::stable_sort(rows.begin(), rows.end(), earlier);
        pages = reports::paginateRows(rows);
    }
    // Each row is on one page: the shown one, most often.
    const auto holdsSelected = [&](std::size_t page) {
        const auto& indexes = pages[page].rows;
        return std::any_of(indexes.begin(), indexes.end(),
                           [&](std::size_t index) { return rows[index].record.id == selectedId; });
    };
    if (selectedId != 0 && !(currentPage < pages.size() && holdsSelected(currentPage))) {
        for (std::size_t page = pages.size(); page-- > 0;) {
            if (holdsSelected(page)) {
                currentPage = page;
                break;
            }
        }
    }
    currentPage = pages.empty() ? 0 : std::min(currentPage, pages.size() - 1);
}

void NativeTabletWorkspace::State::upsertRow(const Inspection& changed) {
    if (!rowsLoaded) return;
    reports::Row row =
        reports::buildReportRow(changed, usesWrznLayout() ? reports::Layout::Wrzn : reports::Layout::Legacy);
    if (const std::size_t found = rowOf(changed.id); found < rows.size()) rows[found] = std::move(row);
    else rows.push_back(std::move(row));
}

std::size_t NativeTabletWorkspace::State::rowOf(std::int64_t id) const {
    // The shown page first: a redraw after an edit finds the open record there.
    if (currentPage < pages.size()) {
        for (std::size_t index : pages[currentPage].rows)
            if (index < rows.size() && rows[index].record.id == id) return index;
    }
    for (std::size_t index = 0; index < rows.size(); ++index)
        if (rows[index].record.id == id) return index;
    return rows.size();
}

Detached NativeTabletWorkspace::State::selectRow(std::int64_t id, std::string key) {
    const auto self = shared_from_this();
    if (saving || editorOpen || opening || (context.isBusy && context.isBusy())) co_return;
    try {
        if (!commitActiveCell()) co_return;
        if (key == "select") {
            if (!editing) {
                selectedId = id;
                render();
            }
            co_return;
        }
        if (!editing) {
            selectionBeforeNew.reset();
            bool isNew = key == "new";
            if (!isNew && id != 0) {
                const ContentDialogResult answer =
                    co_await ask(QStringLiteral("Edit Record?"), nullptr, QStringLiteral("YES"), {}, QStringLiteral("CANCEL"));
                if (answer != ContentDialogResult::Primary) co_return;
                // Another tap may have opened a record while the dialog waited.
                if (editing || saving || opening) co_return;
                record = context.database.loadInspection(id);
                selectedId = id;
            } else if (id == 0 && (key == "customer" || key == "job" || key == "weather" || key == "map" || key == "plss")) {
                isNew = true;
            } else if (!isNew) {
                message(QStringLiteral("Tap the next empty pole number to begin a record."));
                co_return;
            }
            if (isNew) {
                if (std::optional<Inspection> draft = context.database.latestDraft()) {
                    record = std::move(*draft);
                } else {
                    record = selectedId != 0 ? context.database.createInspection(selectedId)
                                             : context.database.createInspection();
                    selectionBeforeNew = selectedId;
                }
                selectedId = record.id;
                if (rows.empty()) record.header.customer = context.settings.customer;
            }
            if (const std::string unread = openRecord(); !unread.empty()) {
                message(plain(unread));
                co_return;
            }
            if (key == "new") key = "pole";
        }
        if (id != 0 && id != record.id) {
            message(QStringLiteral("Save or cancel the active record before editing another row."));
            co_return;
        }
        if (isInlineField(key)) {
            beginCell(key);
            co_return;
        }
        if (isChoiceField(key)) {
            pickCell(key);
            co_return;
        }
        if (key.size() >= 5 && key.rfind("help:", 0) == 0) key.erase(0, 5);
        opening = true;
        co_await editField(key);
        opening = false;
        if (released) co_return;
        saveDraft();
        render();
    } catch (const std::exception& error) {
        opening = false;
        message(plain(error.what()));
    }
}

std::string NativeTabletWorkspace::State::openRecord() {
    savedRecord = record;
    if (record.header.inspector.empty()) record.header.inspector = context.settings.inspector;
    editing = true;
    drawingChanged = false;
    acknowledgedWarnings.clear();
    drawnFiles.clear();
    std::string unread = stagePhotos();
    savedPhotos = photos;
    status.clear();
    render();
    return unread;
}

std::string NativeTabletWorkspace::State::stagePhotos() {
    static constexpr const char* slotFields[] = {"photo1", "photo2", "photo3"};
    std::string failures;
    unreadPhotos.clear();
    PhotoSlots staged;
    std::size_t next = 0;  // the slots are shown from the first without gaps
    for (int slot = 1; slot <= 3; ++slot) {
        std::optional<Photo> found = context.database.photo(record.id, slot);
        // Photos of older records live in files: only those inside the media
        // folder are read, and their type comes from their bytes.
        const std::string stored = found ? std::string() : inspectionFieldText(record, slotFields[slot - 1]);
        const std::optional<std::filesystem::path> file =
            stored.empty() ? std::nullopt : storedMediaFile(context.dataFolder, stored);
        if (file) {
            try {
                found = readImageFile(*file);
            } catch (const std::exception& error) {
                // The file may be readable another time: its path stays.
                unreadPhotos.push_back(stored);
                failures += (failures.empty() ? "" : "\n") + ("Photo " + std::to_string(slot) + " was not loaded: ") +
                            error.what();
            }
        }
        if (found) staged[next++] = std::move(found);
    }
    photos = std::move(staged);
    return failures;
}

Inspection NativeTabletWorkspace::State::withPhotoFields(Inspection target, const PhotoSlots& staged) const {
    placePhotoFields(target, staged, unreadPhotos);
    return target;
}

void NativeTabletWorkspace::State::rasterizeDrawingInto(Inspection& target) {
    const std::filesystem::path folder = context.dataFolder / "media" / std::to_string(target.id);
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = temporaryPathNextTo(folder / "tablet-drawing.bmp");
    drawnFiles.push_back(file);
    rasterizeDrawing(file, parseStrokes(inspectionFieldText(target, "drawing_strokes")),
                     decay::calculatorLayer(target), {});
    target.fields["drawing_path"] = file.string();
}

void NativeTabletWorkspace::State::saveDraft() {
    if (!editing || savedRecord.status == InspectionStatus::Completed) return;
    try {
        if (drawingChanged) {
            rasterizeDrawingInto(record);
            drawingChanged = false;
        }
        context.database.saveDraft(unreadPhotos.empty() ? record : withPhotoFields(record, photos), photos);
    } catch (const std::exception& error) {
        status = std::string("Draft recovery failed: ") + error.what();
        showStatus();
    }
}

void NativeTabletWorkspace::State::refreshRecordCells() {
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
    if (saving || editorOpen || opening) co_return;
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
    if (saving || editorOpen || !editing) co_return;
    saving = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{saving};

    const std::string problems = completionProblems(record);
    if (!problems.empty()) {
        co_await messageAsync(plain(problems));
        co_return;
    }
    const CadastralReview review = checkCadastralLocation(CadastralStore(context.database), record,
                                                          context.settings.checkGpsCadastral,
                                                          context.settings.gpsToleranceMeters);
    if (cadastralWarningDue(review, acknowledgedCadastral, record.id)) {
        const std::int64_t id = record.id;
        co_await ask(QStringLiteral("GPS/Cadastral warning - may continue"), wrappedText(plain(review.check.message)),
                     {}, {}, QStringLiteral("Continue"));
        if (released) co_return;
        acknowledgedCadastral[id] = review.changeKey;
    }
    const InspectionWarning warning = inspectionWarning(record, context.settings.effectiveCircumferenceWarningPercent,
                                                        ReferenceStore(context.database).checkCircumference(record));
    if (!warning.text.empty() && warning.key != acknowledgedWarnings) {
        co_await ask(QStringLiteral("Inspection warning - may continue"), wrappedText(plain(warning.text)), {}, {},
                     QStringLiteral("Continue"));
        if (released) co_return;
        acknowledgedWarnings = warning.key;
    }
    // The dialogs may have waited while the record was closed elsewhere.
    if (!editing) co_return;
    if (savedRecord.status == InspectionStatus::Completed &&
        recordSnapshot(savedRecord) != recordSnapshot(context.database.loadInspection(savedRecord.id)))
        throw std::runtime_error("This saved record changed in another session. Cancel and reopen it before overwriting.");

    // Photos now live in the database, but for files that could not be read.
    Inspection toSave = withPhotoFields(record, photos);
    if (drawingChanged) rasterizeDrawingInto(toSave);
    context.database.completeWithPhotos(toSave, photos);

    record = context.database.loadInspection(toSave.id);
    selectionBeforeNew.reset();
    savedRecord = record;
    upsertRow(record);
    selectedId = record.id;
    editing = false;
    drawingChanged = false;
    status = "Record saved.";
    saved = true;
    render();
}

void NativeTabletWorkspace::State::discard(bool clearStatus) {
    cancelCell();
    if (selectionBeforeNew) {
        // Made by this opening: nothing of it stays.
        context.database.deleteDraft(savedRecord.id, savedRecord.uuid);
        std::error_code ignored;
        for (const std::filesystem::path& file : drawnFiles) std::filesystem::remove(file, ignored);
        if (!drawnFiles.empty()) std::filesystem::remove(drawnFiles.front().parent_path(), ignored);  // when empty
        drawnFiles.clear();
        selectedId = *selectionBeforeNew;
        selectionBeforeNew.reset();
        rowsLoaded = false;
    } else {
        if (savedRecord.status != InspectionStatus::Completed)
            context.database.saveDraft(unreadPhotos.empty() ? savedRecord : withPhotoFields(savedRecord, savedPhotos),
                                       savedPhotos);
        upsertRow(savedRecord);
    }
    editing = false;
    record = savedRecord;
    photos = savedPhotos;
    if (clearStatus) status.clear();
    render();
}

Detached NativeTabletWorkspace::State::discardPrompt() {
    const auto self = shared_from_this();
    if (saving || editorOpen || opening) co_return;
    const ContentDialogResult answer = co_await ask(QStringLiteral("Discard changes?"), nullptr,
                                                    QStringLiteral("Discard"), {}, QStringLiteral("Stay"));
    if (answer == ContentDialogResult::Primary && editing) discard(true);
}

Detached NativeTabletWorkspace::State::finishEditing(std::string word) {
    const auto self = shared_from_this();
    if (saving || editorOpen || opening || (context.isBusy && context.isBusy())) co_return;
    if (!editing) {
        rowsLoaded = false;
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
        if (!editing) co_return;
        discard(false);
    } else {
        co_return;
    }
    rowsLoaded = false;
    if (context.command) context.command(std::move(word));
}

Detached NativeTabletWorkspace::State::confirmPoleDelete(std::int64_t id, std::string uuid, std::string poleNumber) {
    const auto self = shared_from_this();
    if (editing || saving || editorOpen || opening || (context.isBusy && context.isBusy())) co_return;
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
    const bool deleted = context.database.deleteDraft(id, uuid);
    if (selectedId == id) selectedId = 0;
    rowsLoaded = false;
    status = deleted ? "Record deleted." : "The selected record no longer exists.";
    render();
}

}  // namespace pole::ui
