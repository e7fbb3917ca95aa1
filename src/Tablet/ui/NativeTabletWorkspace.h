#pragma once

#include "Platform/CameraFrameSource.h"
#include "Records/Inspection.h"
#include "Tablet/WorkspaceModel.h"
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

// The outside services the form's editors reach; any may be null: no
// document viewer, no camera listed, no file picker.
struct WorkspaceServices {
    std::shared_ptr<platform::DocumentOpener> documentOpener;
    // The sources of GPS readings; the serial ports default to the device folder.
    std::shared_ptr<platform::SerialPorts> serialPorts;
    std::shared_ptr<platform::LocationSource> locationSource;
    // The photo slots take pictures from these.
    std::shared_ptr<FileChooser> fileChooser;
    std::shared_ptr<platform::CameraFrameSource> camera;
};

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
    WorkspaceServices services;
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
    Detached message(QString text);
    QCoro::Task<> messageAsync(QString text);
    FailureReporter failureReporter();

    // A tap on a cell, a tool or a help button of the form: selects the row,
    // opens its record (asking first) or edits the key of the open record.
    Detached selectRow(std::int64_t id, std::string key);
    // Writes the open record's draft; a failure shows in the status line.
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
    WorkspaceModel model;
    QPointer<FormCanvas> formCanvas;
    QPointer<QLabel> statusText;
    QPointer<QWidget> watchedHost;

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

    // The workspace handle is gone: the application's database and settings
    // may be too, so a coroutine that resumes ends without touching them.
    bool released = false;
    QTimer draftTimer;

    // Media dialogs: photo slots from the camera or a file, and the drawing.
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
    // No save, editor or opening is under way, nor anything of the application.
    bool acceptsTaps() const;
    // Opens the tapped record or a new one, once asked; false when none opened.
    QCoro::Task<bool> openForTap(std::int64_t id, const std::string& key);
    // Edits a key of the open record in place, from a list or in its editor.
    QCoro::Task<> editTappedKey(std::string key);
    void discard(bool clearStatus);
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
