#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include "Configuration/CustomFields.h"
#include "Entry/ui/ExtensionFieldsForm.h"
#include "Records/Inspection.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace pole {

// What CUSTOM FIELDS needs of the application: the panel it builds into,
// the measurements switched on, a copy of the current record, and the
// ways to keep the values edited on the copy, to show a message and to go
// back.
struct ExtensionFieldsContext {
    QWidget* content = nullptr;
    ui::ExtensionFieldsForm::Measurements measurements;
    Inspection record;
    // Saves the measurements and custom values of the checked copy into the
    // current record; throws when the save fails, keeping the record.
    std::function<void(const Inspection& copy)> keep;
    std::function<void(const QString& title, const QString& text)> notify;
    std::function<void()> showPole;
};

// CUSTOM FIELDS: the measurements and custom fields of the current record,
// edited on a copy whose values BACK checks and saves into the current
// record (what others changed there meanwhile stays) before it returns to
// the pole screen. Leaving any other way keeps nothing.
class ExtensionFieldsScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Extensions;
    static constexpr const char* label = "CUSTOM FIELDS";

    // `layout` is read before the screen is entered.
    ExtensionFieldsScreen(ExtensionFieldsContext context, std::vector<config::CustomField> layout);
    ~ExtensionFieldsScreen() override;

private:
    std::shared_ptr<ui::ExtensionFieldsForm> form_;
};

}  // namespace pole
