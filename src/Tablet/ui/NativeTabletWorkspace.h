#pragma once

#include "Platform/CameraFrameSource.h"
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

#include <array>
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
class QMenu;
class QWidget;

namespace pole {
class Database;
struct DeviceSettings;
}  // namespace pole

namespace pole::platform {
class DocumentOpener;
class LocationSource;
class SerialPorts;
}  // namespace pole::platform

namespace pole::ui {

class FileChooser;
class Drawing;
class FormCanvas;
class FormCell;
class ContentDialog;
class VirtualKeyboard;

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
    // The index in `rows` of a record's row; rows.size() for none.
    std::size_t rowOf(std::int64_t id) const;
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
    // Paths of the open record's older photo files that could not be read:
    // kept in the record, and their slots stay taken.
    std::vector<std::string> unreadPhotos;
    // Set while the open record was created by opening it: the selection
    // before, restored when the record is discarded (and deleted).
    std::optional<std::int64_t> selectionBeforeNew;
    // Drawings written for the open record.
    std::vector<std::filesystem::path> drawnFiles;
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

    // --- Cell editing: the typed cell's moves and keyboard, the choice
    // lists and the field editors ---
    void moveCell(bool backwards);
    void keyboard(bool show);
    void pickCell(const std::string& key);
    QCoro::Task<> editReferenceBrand(std::string key);
    QCoro::Task<> editDisposition();
    QCoro::Task<> editComments();
    QCoro::Task<> copyPrevious();
    QCoro::Task<> editMeasurements(std::string key);
    QCoro::Task<> editPlss();
    QCoro::Task<> editCalculator();
    QCoro::Task<> editConstruction();
    QCoro::Task<> gpsDialog();
    // An empty dialog of the window with a title and a maximum width of 660.
    ContentDialog* dialog(const QString& title);
    std::string previousBasis;
    QPointer<QMenu> choiceFlyout;
    // The on-screen keyboard under the form, in a spacer as high as it is.
    QPointer<VirtualKeyboard> inputPane;
    QPointer<QWidget> keyboardSpacer;
    // Lent by the application: opens the reference documents, and the
    // sources of GPS readings (the serial ports default to the device folder).
    std::shared_ptr<platform::DocumentOpener> documentOpener;
    std::shared_ptr<platform::SerialPorts> serialPorts;
    std::shared_ptr<platform::LocationSource> locationSource;

    // The workspace handle is gone: the application's database and settings
    // may be too, so a coroutine that resumes ends without touching them.
    bool released = false;
    QTimer draftTimer;

    // Media dialogs: photo slots from the camera or a file, and the drawing.
    // Both sources may be null: no camera is listed, the file picker fails.
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<platform::CameraFrameSource> camera;
    // Decoded pictures of a working copy of the photo slots, 150 high.
    using Thumbnails = std::array<std::optional<QImage>, 3>;
    // The button of the images dialog that closed it: the slot to add to or
    // delete; -1 for none.
    struct PhotoRequest {
        int slot = -1;
        bool deleteRequested = false;
    };
    // Fills the images dialog's panel: each photo from slot 1 up with its
    // delete button, then "IMAGE" for the first empty slot. Decodes the
    // thumbnails it lacks; throws when photo bytes cannot be decoded.
    QCoro::Task<> renderStagedPhotos(QWidget* panel, const PhotoSlots& working, Thumbnails& thumbnails,
                                     std::shared_ptr<PhotoRequest> request);
    // Appends the video-capture devices; a failure ends the list silently.
    void listCameras(std::vector<platform::CameraDevice>& devices) const;
    // "Image source": sets 1 for CAPTURE, 2 for FILE, leaves `choice` otherwise.
    QCoro::Task<> chooseImageSource(const std::vector<platform::CameraDevice>& devices, int& choice);
    // Fills the slot with an accepted camera photo; a failure of the camera
    // goes to `error`.
    QCoro::Task<> capturePhoto(std::vector<platform::CameraDevice> devices, int slot, PhotoSlots& working,
                               Thumbnails& thumbnails, std::string& error);
    // Fills the slot with a picked JPEG or PNG file; refusals are thrown.
    QCoro::Task<> importImage(int slot, PhotoSlots& working, Thumbnails& thumbnails);
    // The form's drawing: live drawing previews of the rows shown, and the
    // saved drawings' pictures by file.
    std::vector<std::shared_ptr<Drawing>> rowDrawings;
    std::map<std::string, QImage> drawingThumbnails;

private:
    void discard(bool clearStatus);
    // Opens `record`; answers why a photo of it was not loaded, or nothing.
    std::string openRecord();
    std::string stagePhotos();
    // `target` with the photo file fields of a write with `staged`.
    Inspection withPhotoFields(Inspection target, const PhotoSlots& staged) const;
    void rasterizeDrawingInto(Inspection& target);
    void renderHeader();
    void renderPageRows();
    void renderControls();
    void showStatus();
    QString statusLine() const;
    void placeBranding(FormCanvas& canvas);
    void placeDrawingMark(FormCanvas& canvas, const Inspection& row, const QRectF& box);
    QImage drawingThumbnail(const std::string& storedPath);
};

}  // namespace pole::ui
