#pragma once

#include "App/ScreenId.h"
#include "App/Mode.h"
#include "App/ui/Screen.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Inspection.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include "UI/Detached.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QScrollArea;
class QWidget;

namespace pole {

class BusyCount;
class Database;
class Dialogs;
class HandheldRecord;
class IntegrityIndicator;
class OpenDatabase;
class ScreenHost;
class SettingsInForce;

// What the home screen's buttons ask of the other rooms.
struct HomeCalls {
    // The home of the layout in force with the card of `recordId` (PREV, NEXT).
    std::function<void(std::optional<std::int64_t> recordId)> showHome;
    // The header, pole, FILE and settings screens.
    std::function<void()> showHeader;
    std::function<void()> showPole;
    std::function<void()> showFiles;
    std::function<void(bool inWindow)> showSettings;
    // Saves the current record; false when the save failed.
    std::function<bool()> saveCurrentInspection;
    // Asks, then deletes the record on the card.
    std::function<Detached(std::int64_t id, std::string uuid, std::string poleNumber,
                           std::optional<std::int64_t> afterDeleteId)>
        deleteRecord;
    // The mode button's word ("cycle-mode").
    std::function<void(std::string word)> requestTabletAction;
};

// What the home screen needs of the application: the panel it builds into
// and the scroller whose viewport it fills, the main window (null before
// it exists), the current record (replaced by start and EDIT), the settings
// in force and the layout shown, the open database as it is at each use
// (null when none), whether work is in progress, a way to show a message,
// and what its buttons ask of the other rooms.
struct HomeContext {
    QWidget* content = nullptr;
    QScrollArea* scroller = nullptr;
    QWidget* window = nullptr;
    const Inspection& record;
    // A new record, its header copied from the saved record `source` (else
    // from the newest one), saved and made the current one; throws.
    std::function<void(std::optional<std::int64_t> source)> begin;
    // Makes the saved record `id` the current one once what the current one
    // holds unsaved is stored, or the crew chose to drop it; false when they
    // stay. Throws when the record cannot be read.
    std::function<QCoro::Task<bool>(std::int64_t id)> open;
    const DeviceSettings& settings;
    Mode mode = Mode::Handheld;
    std::function<Database*()> database;
    std::function<bool()> busy;
    std::function<void(const QString& title, const QString& text)> notify;
    HomeCalls calls;
};

// The shared state the home screen is built from; its room enters the
// screen with it.
struct HomeParts {
    Dialogs& dialogs;
    ScreenHost& screens;
    const SettingsInForce& inForce;
    const OpenDatabase& database;
    HandheldRecord& record;
    const BusyCount& busy;
};

// The home screen's context as the shared state has it now.
HomeContext homeContext(const HomeParts& parts, const HomeCalls& calls);

// The home screen of the handheld layout: the header band with the logo,
// the integrity mark and the mode button; the start button; the count of
// completed records and the card of one saved record with PREV, EDIT and
// NEXT; HEADER, FILE and SETTINGS; Exit. It fills the viewport's height.
class HomeScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Home;
    static constexpr const char* label = "HOME";

    // Builds the screen into the content panel, with the card of
    // `recordId`, else of the current record. Throws when the records are
    // not open.
    HomeScreen(HomeContext context, IntegrityIndicator& integrity, std::optional<std::int64_t> recordId);
    ~HomeScreen() override;

    void viewportResized(QSize size) override;

    // The grid that holds the screen and fills the viewport.
    QWidget* fill() const { return fill_; }

private:
    IntegrityIndicator& integrity_;
    QPointer<QWidget> fill_;
};

}  // namespace pole
