#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include "Configuration/CustomFields.h"

#include <memory>
#include <vector>

namespace pole {

class ScreenContext;

namespace ui {
class ExtensionFieldsForm;
}

// CUSTOM FIELDS: the measurements and custom fields of the current record,
// edited on a copy that BACK checks, saves and makes current before it
// returns to the pole screen. Leaving any other way keeps nothing.
class ExtensionFieldsScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Extensions;
    static constexpr const char* label = "CUSTOM FIELDS";

    // `layout` is read before the screen is entered.
    ExtensionFieldsScreen(ScreenContext& context, std::vector<config::CustomField> layout);
    ~ExtensionFieldsScreen() override;

private:
    std::shared_ptr<ui::ExtensionFieldsForm> form_;
};

}  // namespace pole
