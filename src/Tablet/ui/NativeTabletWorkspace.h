#pragma once

#include "Platform/CameraFrameSource.h"
#include "Records/Inspection.h"
#include "UI/ui/DialogPresenter.h"

#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace pole {
class Database;
struct DeviceSettings;
class GpsReceivers;
}  // namespace pole

namespace pole::platform {
class DocumentOpener;
}  // namespace pole::platform

namespace pole::ui {

class FileChooser;
class WorkspaceController;

// The outside services the form's editors reach; any may be null: no
// document viewer, no camera listed, no file picker.
struct WorkspaceServices {
    std::shared_ptr<platform::DocumentOpener> documentOpener;
    // The sources of GPS readings.
    std::shared_ptr<GpsReceivers> gpsReceivers;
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
    const DeviceSettings& settings;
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

    // A tap on a cell, a tool or a help button of a record's row (0 for none).
    void tap(std::int64_t recordId, std::string key);

private:
    std::shared_ptr<WorkspaceController> controller_;
};

}  // namespace pole::ui
