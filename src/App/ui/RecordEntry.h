#pragma once

#include "App/DrawingState.h"
#include "App/GpsGuard.h"
#include "App/ReferenceWarnings.h"
#include "App/ui/RecordFlowState.h"
#include "Configuration/Catalogs.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace pole {

struct AppServices;
class BusyCount;
class Database;
class Dialogs;
struct GpsReading;
class HandheldRecord;
struct Inspection;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;
class StatusLine;

namespace ui {
class GpsCaptureView;
class RecordDrawing;
class PhotoHost;
}  // namespace ui

// The handheld record flow: header, pole, custom fields, NOTES and the
// screens it leads to (comment abbreviations, IMAGES, GPS), the record
// check, COPY PREV, the construction codes and the calculator, and the
// record actions (save, complete, delete). It keeps the record's drawing,
// the GPS screen's view and last fix, the GPS warnings already shown and
// why the reference data could not be set up at start-up.
class RecordEntry {
public:
    // The shared state record entry works with.
    struct Parts {
        const AppServices& services;
        Dialogs& dialogs;
        StatusLine& status;
        ScreenHost& screens;
        const SettingsInForce& inForce;
        const OpenDatabase& database;
        HandheldRecord& record;
        BusyCount& busy;
    };

    // What record entry asks of the other rooms.
    struct OtherRooms {
        // HOME, on the card of `recordId`, else of the current record.
        std::function<void(std::optional<std::int64_t> recordId)> showHome;
        // The weather: the state of its line and a new reading.
        std::function<void()> showWeatherStatus;
        std::function<void()> refreshWeather;
        // The numeric keypad for the field `key` of `record`; the text
        // accepted, else none.
        std::function<QCoro::Task<std::optional<QString>>(const Inspection& record, std::string key, QString title)>
            numericDialog;
    };

    RecordEntry(Parts parts, OtherRooms others);
    ~RecordEntry();
    RecordEntry(const RecordEntry&) = delete;
    RecordEntry& operator=(const RecordEntry&) = delete;

    // Each screen is rebuilt from the current record when it is shown.
    void showHeader();
    void showPole();

    // Imports the brand catalogs and installs the circumference reference of
    // the program folder. A failure is logged and kept, to be named by the
    // pole screen and the record check.
    void installReferences(Database& database, const std::filesystem::path& programFolder);

    // Saves the current record; a failure is shown in the status line.
    bool saveCurrentInspection();
    // Asks, then deletes a saved record; parameters are copied into the frame.
    Detached deleteRecord(std::int64_t id, std::string uuid, std::string poleNumber,
                              std::optional<std::int64_t> afterDeleteId);

    // A close of the main window asked for while the GPS screen is open:
    // stops the capture, then closes the window from "gps-exit". True when
    // the close is held back for that.
    bool holdCloseForGps();
    // A close of the main window asked for while the current record holds
    // what could not be stored: asks first, then closes the window when the
    // crew drops it. True when the close is held back for that.
    bool holdCloseForUnsaved();

    // The last position the GPS screen stored.
    const LastFix& lastFix() const { return flow_.lastFix; }
    // The location check or the receiver changed: every GPS warning may be
    // shown again.
    void forgetGpsWarnings();
    // Every record was cleared: the drawing's state goes with them.
    void recordsCleared();
    // The records were replaced: the drawing is made anew on next use.
    void recordsReplaced();

private:
    // The screens only record entry leads to.
    void showDocumentation();
    void showGpsScreen();
    void showExtensionFields();
    Detached showCommentAbbreviations(QPointer<QPlainTextEdit> comments);
    void showImages();
    // NOTES' finish button: the record's checks, then its drawing is saved
    // and it is completed.
    Detached completeInspection();
    // CLEAR on NOTES; may ask first.
    void clearDrawing();
    // NEXT on the pole screen: the record check, then save and NOTES.
    Detached checkRecord();
    // COPY PREV: the previous record's pole fields into the current one.
    Detached copyPrevious();
    // The construction codes, after whose save the pole screen is shown again.
    Detached editConstruction();
    // The decay calculator; its commit saves the result and a new diagram
    // bitmap into the record.
    Detached editCalculator();
    // CONTINUE is offered while the header passes (location not required),
    // an inspector is set and the time zone is supported.
    bool headerValid() const;

    // Stores the stroke text and the next drawing bitmap of the current
    // record; false when it was not saved.
    bool saveDrawing(const std::string& strokesText);
    // The current record's drawing holder, made on first use (and again for
    // another database).
    ui::RecordDrawing& notesDrawing();
    // What the image chooser and the photo slot actions work with.
    std::shared_ptr<ui::PhotoHost> photoHost();
    // The catalog help of a brand choice; a handheld pick is saved into the
    // current record and the pole screen is shown again.
    Detached showBrandHelp(QString title, std::vector<Brand> catalog);
    // Stores an accepted reading in the record the GPS screen was opened for.
    void storeReading(std::int64_t recordId, const GpsReading& reading);
    void leaveGps();
    Detached closeFromGps(std::shared_ptr<ui::GpsCaptureView> view);
    Detached closeOnceReleased();

    const Parts parts_;
    const OtherRooms others_;
    ReferenceWarnings warnings_;
    RecordFlowState flow_;
    DrawingState drawing_;
    GpsGuard gps_;
    // The record was let go for a close: stored, or what could not be
    // stored dropped by the crew's choice.
    bool closeReleased_ = false;
};

}  // namespace pole
