#pragma once

#include "App/FileOperations.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Inspection.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QPlainTextEdit;

namespace pole {

// The screens of the main window a screen may go to.
class ScreenNavigator {
public:
    // The home screen; shows the card of `recordId`, else of the current
    // record.
    virtual void showHome(std::optional<std::int64_t> recordId = std::nullopt) = 0;
    // The tablet workspace screen; makes the workspace when there is none.
    virtual void showTablet() = 0;
    // The settings page; `inWindow` only for the tablet settings window.
    virtual void showSettings(bool inWindow) = 0;
    // Record entry, handheld layout: header, pole, custom fields, NOTES and
    // the screens NOTES leads to.
    virtual void showHeader() = 0;
    virtual void showPole() = 0;
    virtual void showExtensionFields() = 0;
    virtual void showDocumentation() = 0;
    virtual Detached showCommentAbbreviations(QPointer<QPlainTextEdit> comments) = 0;
    virtual void showImages() = 0;
    virtual void showGpsScreen() = 0;
    // The FILE screen (the tablet workspace in the tablet layout).
    virtual void showFiles() = 0;
    virtual void showTimesheet() = 0;

protected:
    ~ScreenNavigator() = default;
};

// What a screen asks of the application beyond its own page: the record
// actions, the file and sync actions, the settings and the tablet commands.
class ScreenActions {
public:
    // Records.
    virtual bool saveCurrentInspection() = 0;
    virtual Detached deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                                      std::optional<std::int64_t> afterDeleteId) = 0;
    virtual Detached checkRecord() = 0;
    virtual Detached copyPrevious() = 0;
    virtual Detached completeInspection() = 0;
    virtual Detached editConstruction() = 0;
    virtual Detached editCalculator() = 0;
    virtual void clearDrawing() = 0;
    virtual bool headerValid() const = 0;
    virtual void refreshWeather() = 0;
    virtual void showWeatherStatus() = 0;
    virtual QCoro::Task<std::optional<QString>> numericDialog(const Inspection& record, std::string key, QString title,
                                                              std::shared_ptr<bool> estimate) = 0;

    // Files and sync.
    virtual Detached fileOperation(FileOperation kind) = 0;
    virtual Detached exportPdfReport() = 0;
    virtual Detached clearRecords() = 0;
    virtual Detached syncData() = 0;
    virtual bool isSyncConfigured() const = 0;
    virtual bool isSyncDisabled() const = 0;
    // Whether a "sync.ini" is in force.
    virtual bool hasSyncServer() const = 0;
    virtual QCoro::Task<> authenticationDialog() = 0;

    // Settings and configuration.
    virtual void applySettings(DeviceSettings changed) = 0;
    virtual void applyKeyboardSetting() = 0;
    virtual QCoro::Task<> editHandheldSetting(std::string key) = 0;
    virtual QCoro::Task<> dataControlsDialog() = 0;
    virtual QCoro::Task<> reportLayoutDialog() = 0;
    virtual QCoro::Task<> gpsPortScan() = 0;
    virtual QCoro::Task<> gpsTest() = 0;
    virtual QCoro::Task<> installConfiguration() = 0;
    virtual void resetAfterConfigurationInstall() = 0;

    // The tablet layout.
    virtual Detached tabletSettings() = 0;
    virtual void requestTabletAction(std::string word) = 0;
    virtual void cycleMode() = 0;

protected:
    ~ScreenActions() = default;
};

}  // namespace pole
