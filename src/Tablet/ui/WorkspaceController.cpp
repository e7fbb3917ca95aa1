/*
 * Carries a tap on the form through to a changed, saved or discarded record. A tap first commits
 * the typed cell, then opens a record if none is open, and then edits the key in place, from a
 * list or in a dialog; the change goes to the model, then to the draft, then to the screen.
 * Coroutines wait for the dialogs, so state read before a wait may be stale after it: they check
 * released_ and the model again before they go on. The busy holds of the model keep taps, editors
 * and saves from overlapping.
 */
#include "Tablet/ui/WorkspaceController.h"

#include "Configuration/Catalogs.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/WeatherChoices.h"
#include "Entry/CopyPreviousFields.h"
#include "Records/Database.h"
#include "Records/ReferenceStore.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/FormCells.h"
#include "Tablet/ui/CalculatorEditor.h"
#include "Tablet/ui/ChoiceDialog.h"
#include "Tablet/ui/ChoiceList.h"
#include "Tablet/ui/ConstructionEditor.h"
#include "Tablet/ui/DrawingDialog.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/GpsDialog.h"
#include "Tablet/ui/ImagesDialog.h"
#include "Tablet/ui/InlineEditor.h"
#include "Tablet/ui/LocationDialog.h"
#include "Tablet/ui/MeasurementDialog.h"
#include "UI/WidgetRules.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

namespace pole::ui {
namespace {

QString plain(const std::string& text) {
    return toQString(text);
}


}  // namespace

// --- Lifetime ---

std::shared_ptr<WorkspaceController> WorkspaceController::create(WorkspaceContext context) {
    // The form view and the typed cell need a weak pointer to the controller, which exists only
    // once a shared_ptr owns it. So they are made here and not in the constructor, and view_ and
    // inline_ are null until then.
    std::shared_ptr<WorkspaceController> made(new WorkspaceController(std::move(context)));
    // The callbacks below are stored in objects the controller owns. A shared_ptr captured in them
    // would form a cycle, and the controller would never be destroyed.
    const std::weak_ptr<WorkspaceController> weak = made;
    made->view_ = std::make_shared<FormView>(
        FormViewContext{made->context_.host, made->context_.window, made->context_.database, made->context_.settings,
                        made->context_.programFolder, made->context_.dataFolder},
        made->model_, std::weak_ptr<FormActions>(made));
    const DeviceSettings& settings = made->context_.settings;
    // The first of the two callbacks only starts the draft timer. The second stops it and writes
    // the draft at once, so a pending timeout does not write the same change a second time.
    made->inline_ = std::make_shared<InlineEditor>(InlineEditorContext{
        made->model_, *made->view_, [&settings] { return settings.virtualKeyboardEnabled; },
        made->context_.programFolder,
        [weak] {
            if (const auto self = weak.lock()) self->draftTimer_.start();
        },
        [weak] {
            const auto self = weak.lock();
            if (!self) return;
            self->draftTimer_.stop();
            self->view_->refreshRecordCells();
            self->saveDraft();
        }});
    // The record may have been closed during the delay, so the timeout writes only while one is
    // still being edited.
    QObject::connect(&made->draftTimer_, &QTimer::timeout, [weak] {
        if (const auto self = weak.lock(); self && self->model_.isEditing()) self->saveDraft();
    });
    return made;
}

WorkspaceController::WorkspaceController(WorkspaceContext context)
    : context_(std::move(context)), model_(context_.database, context_.settings, context_.dataFolder) {
    // Starting a running timer begins its interval again. Changes at 0, 300 and 600 ms thus lead
    // to one draft write at 1100 ms, not to three.
    draftTimer_.setSingleShot(true);
    draftTimer_.setInterval(500);
}

WorkspaceController::~WorkspaceController() = default;

// The timer is stopped first because a waiting coroutine can keep this object alive, and a later
// timeout would then still write to the database. From here on ask() answers None.
void WorkspaceController::release() {
    draftTimer_.stop();
    saveDraft();
    released_ = true;
}

// The typed cell is committed before the redraw; when it refuses, the form stays as it is. The
// rows are reloaded before draw(), so a record just saved or deleted shows its new state. Without
// a usable panel nothing is reloaded or drawn.
void WorkspaceController::render() {
    if (!inline_->commit()) return;
    bool madeAnew = false;
    if (!view_->preparePanel(madeAnew)) return;
    if (madeAnew) inline_->forgetBox();
    model_.reloadRows();
    view_->draw();
}

// --- What the form's controls do ---

void WorkspaceController::tapCell(std::int64_t recordId, std::string key) {
    selectRow(recordId, std::move(key));
}

void WorkspaceController::deleteRow(std::int64_t recordId, std::string uuid, std::string poleNumber) {
    confirmPoleDelete(recordId, std::move(uuid), std::move(poleNumber));
}

// The mode change travels as a command word, so an open record is asked about before the
// application receives it.
void WorkspaceController::cycleMode() {
    finishEditing("cycle-mode");
}

void WorkspaceController::cancelEdit() {
    discardPrompt();
}

void WorkspaceController::saveRecord() {
    saveRecordHandler();
}

void WorkspaceController::turnPage(bool forward) {
    if (forward) model_.nextPage();
    else model_.previousPage();
    render();
}

// A typed cell that cannot be committed leaves the flag as it was. The flag is kept in the record
// as the text 1 or 0.
void WorkspaceController::setEstimated(bool estimated) {
    if (!inline_->commit()) return;
    model_.setText("estimated", estimated ? "1" : "0");
    saveDraft();
    render();
}

bool WorkspaceController::isSaving() const {
    return model_.isSaving();
}

void WorkspaceController::showFailure(QString text) {
    message(std::move(text));
}

// --- Messages and questions ---

FailureReporter WorkspaceController::failureReporter() {
    // The reporter may be kept longer than the controller; a call after its end does nothing.
    std::weak_ptr<WorkspaceController> weak = weak_from_this();
    return [weak](const std::string& text) {
        if (const auto self = weak.lock()) self->message(plain(text));
    };
}

// Callers do not wait for this dialog. Where the next step must follow its closing, messageAsync
// is awaited instead.
Detached WorkspaceController::message(QString text) {
    const auto self = shared_from_this();
    co_await messageAsync(std::move(text));
}

QCoro::Task<> WorkspaceController::messageAsync(QString text) {
    co_await ask(QStringLiteral("Tablet inspection"), wrappedText(text), {}, {}, QStringLiteral("Dismiss"));
}

QCoro::Task<ContentDialogResult> WorkspaceController::ask(QString title, QWidget* content, QString primary,
                                                          QString secondary, QString close,
                                                          ContentDialogButton defaultButton, QWidget* focus) {
    const auto self = shared_from_this();
    ScopedDialog dialog(context_.window);
    dialog->setTitle(title);
    dialog->setMaximumWidth(660);
    if (content) dialog->setContent(content);
    dialog->setPrimaryButtonText(primary);
    dialog->setSecondaryButtonText(secondary);
    dialog->setCloseButtonText(close);
    // A default button wins over focus: when both are given, focus is ignored.
    if (defaultButton != ContentDialogButton::None) {
        dialog->setDefaultButton(defaultButton);
        dialog->setInitialFocus(defaultButton == ContentDialogButton::Primary     ? dialog->primaryButton()
                                : defaultButton == ContentDialogButton::Secondary ? dialog->secondaryButton()
                                                                                  : dialog->closeButton());
    } else if (focus) {
        dialog->setInitialFocus(focus);
    }
    const ContentDialogResult result = co_await context_.showDialog(*dialog);
    // After a release each answer reads as None, so callers that test for a button take their
    // refusing path. Callers that ignore the answer, such as the warnings in saveRecord, must
    // check released_ themselves.
    co_return released_ ? ContentDialogResult::None : result;
}

// --- Taps, opening and drafts ---

bool WorkspaceController::acceptsTaps() const {
    // The callback of the application may be empty, and calling an empty std::function throws,
    // hence the test before the call.
    return !model_.isBusy() && !(context_.isBusy && context_.isBusy());
}

// With no record open, a tap on species in row 5 asks, loads record 5 and then opens the species
// list. With record 12 open, a tap on row 12 or with id 0 edits the key, while one on row 15 only
// shows a message. Exceptions from opening or editing end in the message at the bottom.
Detached WorkspaceController::selectRow(std::int64_t id, std::string key) {
    const auto self = shared_from_this();
    if (!acceptsTaps()) co_return;
    try {
        if (!inline_->commit()) co_return;
        // Selecting only marks a row. While a record is open the tap still commits the typed cell
        // but changes nothing else.
        if (key == "select") {
            if (!model_.isEditing()) {
                model_.select(id);
                render();
            }
            co_return;
        }
        if (!model_.isEditing()) {
            if (!co_await openForTap(id, key)) co_return;
            // The new tool names no field, so editing goes on with the pole number of the record
            // just begun.
            if (key == "new") key = "pole";
        }
        if (id != 0 && id != model_.record().id) {
            message(QStringLiteral("Save or cancel the active record before editing another row."));
            co_return;
        }
        co_await editTappedKey(std::move(key));
    } catch (const std::exception& error) {
        message(plain(error.what()));
    }
}

// Only an existing record is asked about; a new one opens at once. False tells selectRow to leave
// the tapped key alone.
QCoro::Task<bool> WorkspaceController::openForTap(std::int64_t id, const std::string& key) {
    const auto self = shared_from_this();
    switch (model_.tapOpening(id, key)) {
    case WorkspaceModel::TapOpening::Refused:
        message(QStringLiteral("Tap the next empty pole number to begin a record."));
        co_return false;
    case WorkspaceModel::TapOpening::Existing: {
        const ContentDialogResult answer =
            co_await ask(QStringLiteral("Edit Record?"), nullptr, QStringLiteral("YES"), {}, QStringLiteral("CANCEL"));
        if (answer != ContentDialogResult::Primary) co_return false;
        // Another tap may have opened a record while the dialog waited.
        if (model_.isEditing() || model_.isSaving() || model_.isOpening()) co_return false;
        model_.loadExisting(id);
        break;
    }
    case WorkspaceModel::TapOpening::New:
        model_.loadNew();
        break;
    }
    // A text returned here is shown over the form already drawn for the record, and the tapped key
    // is then not edited.
    const std::string unread = model_.beginEditing();
    render();
    if (!unread.empty()) {
        message(plain(unread));
        co_return false;
    }
    co_return true;
}

QCoro::Task<> WorkspaceController::editTappedKey(std::string key) {
    const auto self = shared_from_this();
    // Typed cells and lists return at once, without a draft write or redraw here: their own
    // callbacks do that when the value arrives. Only the editors further down are awaited to their
    // end.
    if (isInlineField(key)) {
        inline_->begin(key);
        co_return;
    }
    if (isChoiceField(key)) {
        pickCell(key);
        co_return;
    }
    // The prefix is removed after both checks above, so a help key is sent to its editor: help:abc
    // becomes abc.
    if (key.size() >= 5 && key.rfind("help:", 0) == 0) key.erase(0, 5);
    // The hold refuses other taps while the editor runs. It is given up before the draft is
    // written and the form drawn, so that neither happens in the opening state. If the editor
    // throws, both are skipped and selectRow shows the text.
    BusyHold opening = model_.holdOpening();
    co_await editField(key);
    opening.release();
    if (released_) co_return;
    saveDraft();
    render();
}

void WorkspaceController::saveDraft() {
    if (!model_.saveDraft()) view_->showStatus();
}

// --- Editors ---

QCoro::Task<> WorkspaceController::editField(std::string key) {
    const auto self = shared_from_this();
    // Chips, toggles and methods change the model and return without waiting; the other cases
    // await a dialog. A key that matches no case leaves the switch and throws, which selectRow
    // turns into a message.
    switch (fieldAction(key)) {
    case FieldAction::BrandChip:
        if (const std::optional<BrandChip> chip = parseBrandChip(key))
            model_.applyBrandChip(*chip, ReferenceStore(context_.database).referenceValues(chip->category));
        co_return;
    case FieldAction::Images: {
        // Besides the hold of editTappedKey, this one makes saveRecord refuse for as long as the
        // images dialog is open.
        const BusyHold open = model_.holdEditorOpen();
        ImagesDialog images(editorHost(), model_, context_.programFolder, context_.services.fileChooser,
                            context_.services.camera);
        co_await images.run();
        co_return;
    }
    case FieldAction::Gps: {
        const BusyHold open = model_.holdEditorOpen();
        // With GPS switched off in the settings the tap ends without a dialog or a message.
        if (!context_.settings.gpsEnabled) co_return;
        GpsDialog gps(editorHost(), weakModel(), context_.settings, context_.services.gpsReceivers);
        co_await gps.run();
        co_return;
    }
    case FieldAction::Diagram: {
        DrawingDialog drawing(editorHost(), weakModel(), context_.dataFolder);
        co_await drawing.run();
        co_return;
    }
    case FieldAction::Toggle:
        model_.toggleFlag(key);
        co_return;
    case FieldAction::Comments: {
        ChoiceDialog choices(editorHost(), model_, context_.database, context_.programFolder);
        co_await choices.comments();
        co_return;
    }
    case FieldAction::AbbreviationChip:
        // The first five characters of the key are its prefix, and the rest is the abbreviation.
        // Of a key of twelve characters the last seven are added.
        model_.addAbbreviation(key.substr(5));
        co_return;
    case FieldAction::CopyPrevious:
        co_await copyPrevious();
        co_return;
    case FieldAction::Calculator: {
        CalculatorEditor calculator(editorHost(), weakModel(), context_.programFolder,
                                    context_.services.documentOpener);
        co_await calculator.run();
        co_return;
    }
    case FieldAction::Construction: {
        const std::weak_ptr<WorkspaceController> weak = weak_from_this();
        ConstructionEditor construction(editorHost(), weakModel(), context_.programFolder,
                                        context_.services.documentOpener, [weak](QString text) {
                                            if (const auto self = weak.lock()) self->view_->setStatusLine(text);
                                        });
        co_await construction.run();
        co_return;
    }
    case FieldAction::Measurements: {
        MeasurementDialog measurement(editorHost(), model_);
        co_await measurement.run(key);
        co_return;
    }
    case FieldAction::Method:
        model_.toggleMethod(key);
        co_return;
    case FieldAction::Disposition: {
        ChoiceDialog choices(editorHost(), model_, context_.database, context_.programFolder);
        co_await choices.disposition();
        co_return;
    }
    case FieldAction::ReferenceBrand: {
        ChoiceDialog choices(editorHost(), model_, context_.database, context_.programFolder);
        co_await choices.referenceBrand(key);
        co_return;
    }
    case FieldAction::Plss: {
        LocationDialog location(editorHost(), model_);
        co_await location.run();
        co_return;
    }
    case FieldAction::None:
        break;
    }
    throw std::runtime_error(noEditorMessage);
}

EditorHost WorkspaceController::editorHost() {
    // The editors run inside a coroutine of this controller, which keeps it alive.
    WorkspaceController* self = this;
    // The last callback reads released_ at the time of the call, so an editor can ask after each
    // wait whether it may still go on.
    return EditorHost{context_.window, context_.showDialog,
                      [self](QString title, QWidget* content, QString primary, QString secondary, QString close,
                             ContentDialogButton defaultButton) {
                          return self->ask(std::move(title), content, std::move(primary), std::move(secondary),
                                           std::move(close), defaultButton);
                      },
                      [self](QString text) { return self->messageAsync(std::move(text)); },
                      [self] { return self->released_; }};
}

std::weak_ptr<WorkspaceModel> WorkspaceController::weakModel() {
    // This shared_ptr points to the model but shares the ownership of the controller. The weak
    // pointer made from it therefore expires when the controller ends, although the model is a
    // plain member and has no owner of its own.
    return std::shared_ptr<WorkspaceModel>(shared_from_this(), &model_);
}

QCoro::Task<> WorkspaceController::copyPrevious() {
    const auto self = shared_from_this();
    const std::optional<Inspection> previous = context_.database.previousInspection(model_.record().id);
    if (!previous) {
        co_await messageAsync(QStringLiteral("No previous record exists."));
        co_return;
    }
    // An empty target is filled without a question. If it holds data, anything but Copy leaves the
    // record unchanged. Draft and redraw follow in editTappedKey.
    if (copyTargetHasData(model_.record())) {
        const ContentDialogResult answer = co_await ask(
            QStringLiteral("Copy previous characteristics and location?"),
            wrappedText(QStringLiteral(
                "Pole number and all work/measurements other than original circumference remain unchanged.")),
            QStringLiteral("Copy"), {}, QStringLiteral("Cancel"));
        if (answer != ContentDialogResult::Primary || released_) co_return;
    }
    model_.copyPrevious(*previous);
}

// Fills a list for the key and returns while it is still open. The list is placed at the button of
// the cell, so a key without a cell on the form for this record does nothing. Keys with no source
// of their own get the count choices.
void WorkspaceController::pickCell(const std::string& key) {
    const CellEntry* found = view_->cell(key, model_.record().id);
    if (!found) return;
    std::vector<std::string> choices;
    if (key == "species" || key == "preservative") {
        for (const auto& [code, label] : ReferenceStore(context_.database).referenceValues(key)) choices.push_back(code);
    } else if (key == "class" || key == "height") {
        choices = ReferenceStore(context_.database).referenceCodes(key);
    } else if (key == "customer") {
        for (const config::Customer& customer : config::readCustomers(context_.programFolder / "Customers.xml"))
            choices.push_back(customer.name);
    } else if (key == "weather") {
        choices = config::weatherChoices(model_.record().header.weather);
    } else {
        choices = countChoices();
    }
    // A list from an earlier tap is removed first. The QPointer becomes null by itself once its
    // list is destroyed, so the pointer never dangles.
    if (choiceFlyout_) choiceFlyout_->deleteLater();
    auto* list = new ChoiceList(*found->button, toQString(fieldCaption(key)));
    choiceFlyout_ = list;
    const std::weak_ptr<WorkspaceController> weak = weak_from_this();
    for (const std::string& choice : choices) {
        const QString text = choice.empty() ? QStringLiteral("Clear") : toQString(choice);
        // The key and choice are captured by value, since both references are gone by the time the
        // user picks. An empty choice is shown as Clear and stores an empty text.
        list->addChoice(text, [weak, key, choice] {
            const auto self = weak.lock();
            // The list can outlast the record it was opened for, so a late pick without an open
            // record is dropped.
            if (!self || !self->model_.isEditing()) return;
            if (key == "customer") self->model_.setCustomer(choice);
            else if (key == "weather") self->model_.setWeatherCondition(choice);
            else self->model_.setText(key, choice);
            if (self->choiceFlyout_) self->choiceFlyout_->hide();
            self->saveDraft();
            self->render();
        });
    }
    inline_->keyboard(false);
    list->popUp();
}

// --- Ending a record ---

Detached WorkspaceController::saveRecordHandler() {
    const auto self = shared_from_this();
    if (model_.isBusy()) co_return;
    if (!inline_->commit()) co_return;
    // A co_await cannot stand in a catch block, so the text is carried out of it and shown
    // afterwards.
    std::string failure;
    try {
        bool saved = false;
        co_await saveRecord(saved);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!failure.empty() && !released_) co_await messageAsync(plain(failure));
}

// Sets saved only when the record was really completed, because finishEditing passes its command
// word on only then. Problems end the save with a message, while warnings only delay it.
QCoro::Task<> WorkspaceController::saveRecord(bool& saved) {
    const auto self = shared_from_this();
    saved = false;
    if (!inline_->commit()) co_return;
    if (model_.isSaving() || model_.isEditorOpen() || !model_.isEditing()) co_return;
    // The hold lasts until the coroutine returns, dialogs included, so a second save tapped
    // meanwhile is refused.
    const BusyHold saving = model_.holdSaving();

    const std::string problems = model_.completionProblems();
    if (!problems.empty()) {
        co_await messageAsync(plain(problems));
        co_return;
    }
    if (const std::optional<WorkspaceModel::SaveWarning> cadastral = model_.cadastralWarningDue()) {
        // Continue is the only button and the answer is not read: closing the dialog in another
        // way goes on as well. Only a release stops the save here.
        co_await ask(QStringLiteral("GPS/Cadastral warning - may continue"), wrappedText(plain(cadastral->text)), {},
                     {}, QStringLiteral("Continue"));
        if (released_) co_return;
        model_.acknowledgeCadastral(*cadastral);
    }
    if (const std::optional<WorkspaceModel::SaveWarning> warning = model_.inspectionWarningDue()) {
        co_await ask(QStringLiteral("Inspection warning - may continue"), wrappedText(plain(warning->text)), {}, {},
                     QStringLiteral("Continue"));
        if (released_) co_return;
        model_.acknowledgeWarning(*warning);
    }
    // The dialogs may have waited while the record was closed elsewhere.
    if (!model_.isEditing()) co_return;
    model_.completeSave();
    // Set after completeSave has returned, so an exception from it leaves saved false.
    saved = true;
    render();
}

void WorkspaceController::discard(bool clearStatus) {
    // render() starts by committing the typed cell. It is cancelled first, so that its text is not
    // written after the record has been dropped.
    inline_->cancel();
    model_.discard(clearStatus);
    render();
}

Detached WorkspaceController::discardPrompt() {
    const auto self = shared_from_this();
    if (model_.isBusy()) co_return;
    // Return keeps the changes: discarding them takes a choice of its own.
    const ContentDialogResult answer =
        co_await ask(QStringLiteral("Discard changes?"), nullptr, QStringLiteral("Discard"), {},
                     QStringLiteral("Stay"), ContentDialogButton::Close);
    // The record may have been closed while the question was open, so the model is asked again
    // before anything is discarded.
    if (answer == ContentDialogResult::Primary && model_.isEditing()) discard(true);
}

// Without an open record the word goes out at once. Otherwise it waits for the answer: Save sends
// it only after a completed save, Discard after the changes are dropped. Stay, a closed dialog or
// a failed check drops the word, and the user remains on the record.
Detached WorkspaceController::finishEditing(std::string word) {
    const auto self = shared_from_this();
    if (!acceptsTaps()) co_return;
    if (!model_.isEditing()) {
        model_.invalidateRows();
        if (context_.command) context_.command(std::move(word));
        co_return;
    }
    const ContentDialogResult answer =
        co_await ask(QStringLiteral("Finish editing this record?"), nullptr, QStringLiteral("Save"),
                     QStringLiteral("Discard"), QStringLiteral("Stay"));
    if (answer == ContentDialogResult::Primary) {
        bool saved = false;
        co_await saveRecord(saved);
        if (!saved || released_) co_return;
    } else if (answer == ContentDialogResult::Secondary) {
        if (!model_.isEditing()) co_return;
        discard(false);
    } else {
        co_return;
    }
    // The rows are marked stale before the command runs, because the command may lead to the form
    // being drawn again.
    model_.invalidateRows();
    if (context_.command) context_.command(std::move(word));
}

Detached WorkspaceController::confirmPoleDelete(std::int64_t id, std::string uuid, std::string poleNumber) {
    const auto self = shared_from_this();
    // Rows are deleted only while no record is open, so the record being edited cannot vanish
    // under its editor.
    if (model_.isEditing() || !acceptsTaps()) co_return;
    auto* content = stackPanel(12);
    QLabel* text = wrappedText(QStringLiteral("This action will permanently delete \"%1\". Are you sure? This action is irrevocable.")
                                   .arg(plain(poleNumber)));
    QFont font = text->font();
    font.setPixelSize(16);
    text->setFont(font);
    append(content, text);
    // Both buttons belong to the content and close the dialog with reject(), so its result cannot
    // tell them apart. This flag does, and it is shared because the click handler and the waiting
    // coroutine both hold it.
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
    // Return at once keeps the record.
    co_await ask(QStringLiteral("Delete record?"), content, {}, {}, {}, ContentDialogButton::None, cancel);
    // Closing the dialog in any way other than the confirm button leaves the flag false and the
    // record in place.
    if (!*confirmed || released_) co_return;
    model_.deleteRecord(id, uuid);
    render();
}

}  // namespace pole::ui
