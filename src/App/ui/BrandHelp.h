#pragma once

#include "Configuration/Catalogs.h"
#include "UI/Detached.h"

#include <QString>

#include <functional>
#include <vector>

namespace pole {

class Dialogs;
class HandheldRecord;
class SettingsInForce;
class StatusLine;

// The shared state the brand help works with.
struct BrandHelpParts {
    Dialogs& dialogs;
    StatusLine& status;
    const SettingsInForce& inForce;
    HandheldRecord& record;
};

// The catalog help of a brand choice: its codes and names. Where the
// choice is the handheld's own field, a row picks its code, which is saved
// into the current record before `showPole` shows the pole screen again.
Detached brandHelpDialog(BrandHelpParts parts, QString title, std::vector<Brand> catalog,
                         std::function<void()> showPole);

}  // namespace pole
