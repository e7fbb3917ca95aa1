#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "Configuration/Catalogs.h"
#include "Configuration/DeviceSettings.h"
#include "Entry/FieldViews.h"
#include "Entry/RecordEditor.h"
#include "UI/Detached.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace pole {

class Database;
struct Inspection;
struct ReferenceWarnings;

// What ENTER POLE RECORD needs of the application: the panel it builds
// into and a way to add a line of text to it, the widget the keypad and
// help place themselves against (null without a window), the owner of the
// current record, the settings in force, the open database, the
// brand help, a way to show a message, and the calls behind its buttons
// and field editors.
struct PoleContext {
    QWidget* content = nullptr;
    std::function<void(const QString& text)> addText;
    QWidget* reference = nullptr;
    RecordEditor& record;
    const DeviceSettings& settings;
    Database* database = nullptr;
    std::function<void(const QString& caption, const std::vector<Brand>& brands)> brandHelp;
    std::function<void(const QString& title, const QString& text)> notify;
    // COPY PREV and BACK.
    std::function<void()> copyPrevious;
    std::function<void()> showHome;
    // CUSTOM FIELDS (throws when the screen cannot be shown) and NEXT.
    std::function<void()> showExtensionFields;
    std::function<void()> checkRecord;
    // The keypad of a field: the text accepted, else none.
    using NumericDialog =
        std::function<QCoro::Task<std::optional<QString>>(const Inspection& record, std::string key, QString title)>;
    NumericDialog numericDialog;
    // The construction codes and the decay calculator.
    std::function<void()> editConstruction;
    std::function<void()> editCalculator;
};

// ENTER POLE RECORD: the record's location summary, COPY PREV and BACK, the
// pole form of the current record (saved after every change and shown
// again after every change of the record), CUSTOM
// FIELDS when there is something to enter there, and NEXT to the record
// check.
class PoleScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Pole;
    static constexpr const char* label = "ENTER POLE RECORD";

    // Builds the screen into the content panel. Database failures while
    // building propagate.
    PoleScreen(PoleContext context, const ReferenceWarnings& warnings);

private:
    FieldViews views_;
    Subscription changes_;
};

}  // namespace pole
