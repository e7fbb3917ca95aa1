#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"
#include "Configuration/Catalogs.h"
#include "UI/Detached.h"

#include <QString>

#include <vector>

namespace pole {

struct ReferenceWarnings;
class ScreenContext;

// ENTER POLE RECORD: the record's location summary, COPY PREV and BACK, the
// pole form of the current record (saved after every change), CUSTOM
// FIELDS when there is something to enter there, and NEXT to the record
// check.
class PoleScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::Pole;
    static constexpr const char* label = "ENTER POLE RECORD";

    // Builds the screen into the content panel. Database failures while
    // building propagate.
    PoleScreen(ScreenContext& context, const ReferenceWarnings& warnings);
};

// The catalog help of a brand choice; a handheld pick is saved into the
// current record and the pole screen is shown again.
ui::Detached showBrandHelp(ScreenContext& context, QString title, std::vector<Brand> catalog);

}  // namespace pole
