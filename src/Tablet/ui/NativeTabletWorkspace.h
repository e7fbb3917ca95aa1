#pragma once

#include "Records/Inspection.h"
#include "Reports/ReportPages.h"
#include "Reports/ReportRow.h"
#include "UI/Detached.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace pole {
class Database;
struct DeviceSettings;
}  // namespace pole

namespace pole::ui {

class Drawing;
class FormCanvas;
class FormCell;

// What the workspace needs of the application. The database and the
// settings must outlive the workspace.
struct WorkspaceContext {
    // The panel the workspace renders into (a widget with a box layout); the
    // application may hand a new one for each showing.
    std::function<QWidget*()> host;
    QPointer<QWidget> window;  // owns the dialogs; its height bounds the form
    Database& database;
    DeviceSettings& settings;
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
    DialogPresenter showDialog;
    std::function<void(std::string)> command;  // an action word of the tablet ribbon
    std::function<bool()> isBusy;
};

// The tablet layout's inspection screen: the paper form page by page, one
// record open at a time, a draft of it in the database after every change.
class NativeTabletWorkspace {
public:
    class State;

    explicit NativeTabletWorkspace(WorkspaceContext context);
    // Writes the open draft once more.
    ~NativeTabletWorkspace();
    NativeTabletWorkspace(const NativeTabletWorkspace&) = delete;
    NativeTabletWorkspace& operator=(const NativeTabletWorkspace&) = delete;

    void render();
    bool isEditing() const;
    // The word reaches the command callback once the open record is saved
    // or discarded (the user is asked), or at once when none is open.
    void requestLeave(std::string word);
    std::optional<Inspection> currentRecord() const;
    Inspection currentOrNewRecord() const;

    State& state() { return *state_; }

private:
    std::shared_ptr<State> state_;
};

// One tappable cell of the form.
struct CellEntry {
    std::string key;
    std::int64_t recordId = 0;
    double x = 0, y = 0, width = 0, height = 0;
    QPointer<FormCell> button;
};

// The one state of the workspace. Handlers hold it weakly and end when it
// is gone; coroutines keep it alive while they wait.
class NativeTabletWorkspace::State : public std::enable_shared_from_this<State> {
public:
    explicit State(WorkspaceContext context);
    ~State();

    // Lifetime and screen.
    void render();
    void fitCanvas(double width);
    std::optional<Inspection> currentRecord() const;
    Inspection currentOrNewRecord() const;
    bool usesWrznLayout() const;
    Detached message(QString text);
    QCoro::Task<> messageAsync(QString text);
    FailureReporter failureReporter();

    // Rows, selection and drafts.
    void reloadRows();
    void upsertRow(const Inspection& record);
    Detached selectRow(std::int64_t id, std::string key);
    void saveDraft();
    void refreshRecordCells();

    // The editor of a key that is neither typed in place nor picked from a
    // list: changes the record at once or awaits the key's editor. Neither
    // saves nor redraws; throws for a key without an editor.
    QCoro::Task<> editField(std::string key);
    // The media dialogs of the "images" and "diagram" keys.
    QCoro::Task<> imagesDialog();
    QCoro::Task<> drawingDialog();

    // The typed cell.
    void beginCell(const std::string& key);
    bool commitActiveCell();
    void cancelCell();

    // Ending a record.
    Detached saveRecordHandler();
    QCoro::Task<> saveRecord(bool& saved);
    Detached discardPrompt();
    Detached finishEditing(std::string word);
    Detached confirmPoleDelete(std::int64_t id, std::string uuid, std::string poleNumber);

    // Asks with a dialog titled `title`; `content` may be null. The result
    // of the presenter (None when another dialog is open).
    QCoro::Task<ContentDialogResult> ask(QString title, QWidget* content, QString primary, QString secondary,
                                         QString close);

    WorkspaceContext context;
    QPointer<FormCanvas> formCanvas;
    QPointer<QLabel> statusText;
    QPointer<QWidget> watchedHost;

    std::vector<reports::Row> rows;
    std::vector<reports::Page> pages;
    bool rowsLoaded = false;
    std::size_t currentPage = 0;
    std::int64_t selectedId = 0;
    Inspection record;
    Inspection savedRecord;
    PhotoSlots photos;
    PhotoSlots savedPhotos;
    bool editing = false;
    bool saving = false;
    bool editorOpen = false;
    bool opening = false;
    bool drawingChanged = false;
    std::string acknowledgedWarnings;
    std::string status;
    std::map<std::int64_t, std::string> acknowledgedCadastral;
    std::vector<CellEntry> cells;
    QPointer<QLineEdit> editor;
    std::string activeKey;
    std::string previousValue;
    bool suppressEditorEvents = false;
    // The workspace handle is gone: the application's database and settings
    // may be too, so a coroutine that resumes ends without touching them.
    bool released = false;
    QTimer draftTimer;

    // The form's drawing: live drawing previews of the rows shown, and the
    // saved drawings' pictures by file.
    std::vector<std::shared_ptr<Drawing>> rowDrawings;
    std::map<std::string, QImage> drawingThumbnails;

private:
    void discard(bool clearStatus);
    void openRecord();
    void stagePhotos();
    void rasterizeDrawingInto(Inspection& target);
    void renderHeader();
    void renderPageRows();
    void renderControls();
    void showStatus();
    void placeBranding(FormCanvas& canvas);
    void placeDrawingMark(FormCanvas& canvas, const Inspection& row, const QRectF& box);
    QImage drawingThumbnail(const std::string& storedPath);
};

}  // namespace pole::ui
