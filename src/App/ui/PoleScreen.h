#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

namespace pole {

class App;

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
    explicit PoleScreen(App& app);
};

}  // namespace pole
