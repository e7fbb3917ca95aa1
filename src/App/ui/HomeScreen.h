#pragma once

#include "App/ScreenId.h"
#include "App/Mode.h"
#include "App/ui/Screen.h"
#include "Configuration/DeviceSettings.h"
#include "Records/Inspection.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QScrollArea;
class QWidget;

namespace pole {

class Database;
class IntegrityIndicator;
class ScreenActions;
class ScreenContext;
class ScreenNavigator;

// What the home screen needs of the application: the panel it builds into
// and the scroller whose viewport it fills, the main window (null before
// it exists), the current record (replaced as a whole by start and EDIT),
// the settings in force and the layout shown, the open database as it is
// at each use (null when none), whether work is in progress, a way to show
// a message, the screens it goes to and the record and layout actions.
struct HomeContext {
    QWidget* content = nullptr;
    QScrollArea* scroller = nullptr;
    QWidget* window = nullptr;
    const Inspection& record;
    // Makes another record the current one.
    std::function<void(Inspection)> replace;
    const DeviceSettings& settings;
    Mode mode = Mode::Handheld;
    std::function<Database*()> database;
    std::function<bool()> busy;
    std::function<void(const QString& title, const QString& text)> notify;
    ScreenNavigator& navigator;
    ScreenActions& actions;
};

// The home screen's context as the application has it now.
HomeContext homeContext(ScreenContext& context);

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
