#pragma once

#include "Tablet/WorkspaceModel.h"
#include "Tablet/ui/EditorHost.h"
#include "Tablet/ui/FormView.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/Detached.h"

#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>

namespace pole::ui {

class ChoiceList;
class InlineEditor;

// The tablet workspace's record life cycle on the form: taps open records
// and their editors, SAVE RECORD, Cancel Edit and leaving end them. The form
// and the typed cell hold it weakly and end when it is gone; coroutines keep
// it alive while they wait, and end when the handle is released.
class WorkspaceController : public FormActions, public std::enable_shared_from_this<WorkspaceController> {
public:
    static std::shared_ptr<WorkspaceController> create(WorkspaceContext context);
    ~WorkspaceController() override;
    WorkspaceController(const WorkspaceController&) = delete;
    WorkspaceController& operator=(const WorkspaceController&) = delete;

    // The handle is gone: the open draft is written once more, and a
    // coroutine that resumes ends without touching the application's
    // database and settings.
    void release();

    // Draws the form again, once the typed cell is committed.
    void render();
    // A tap on a cell, a tool or a help button of the form: selects the row,
    // opens its record (asking first) or edits the key of the open record.
    Detached selectRow(std::int64_t id, std::string key);
    // The word reaches the command callback once the open record is saved
    // or discarded (the user is asked), or at once when none is open.
    Detached finishEditing(std::string word);

    // Where the failures of its detached coroutines go: a message dialog.
    FailureReporter failureReporter();

    WorkspaceModel& model() { return model_; }

private:
    explicit WorkspaceController(WorkspaceContext context);

    // FormActions.
    void tapCell(std::int64_t recordId, std::string key) override;
    void deleteRow(std::int64_t recordId, std::string uuid, std::string poleNumber) override;
    void cycleMode() override;
    void cancelEdit() override;
    void saveRecord() override;
    void turnPage(bool forward) override;
    void setEstimated(bool estimated) override;
    bool isSaving() const override;
    void showFailure(QString text) override;

    // Writes the open record's draft; a failure shows in the status line.
    void saveDraft();
    // No save, editor or opening is under way, nor anything of the application.
    bool acceptsTaps() const;
    // Opens the tapped record or a new one, once asked; false when none opened.
    QCoro::Task<bool> openForTap(std::int64_t id, const std::string& key);
    // Edits a key of the open record in place, from a list or in its editor.
    QCoro::Task<> editTappedKey(std::string key);
    // The editor of a key that is neither typed in place nor picked from a
    // list: changes the record at once or awaits the key's editor. Neither
    // saves nor redraws; throws for a key without an editor.
    QCoro::Task<> editField(std::string key);
    // The choices of a key in a list under its cell.
    void pickCell(const std::string& key);
    QCoro::Task<> copyPrevious();
    EditorHost editorHost();
    std::weak_ptr<WorkspaceModel> weakModel();

    Detached saveRecordHandler();
    QCoro::Task<> saveRecord(bool& saved);
    void discard(bool clearStatus);
    Detached discardPrompt();
    Detached confirmPoleDelete(std::int64_t id, std::string uuid, std::string poleNumber);
    Detached message(QString text);
    QCoro::Task<> messageAsync(QString text);
    // Asks with a dialog titled `title`; `content` may be null. The result
    // of the presenter (None when another dialog is open or the handle is
    // released). A default button other than None has the focus when the
    // dialog opens, so Return presses it; else `focus`, a control of the
    // content, has it when given.
    QCoro::Task<ContentDialogResult> ask(QString title, QWidget* content, QString primary, QString secondary,
                                         QString close, ContentDialogButton defaultButton = ContentDialogButton::None,
                                         QWidget* focus = nullptr);

    WorkspaceContext context_;
    WorkspaceModel model_;
    std::shared_ptr<FormView> view_;
    std::shared_ptr<InlineEditor> inline_;
    QPointer<ChoiceList> choiceFlyout_;
    QTimer draftTimer_;
    bool released_ = false;
};

}  // namespace pole::ui
