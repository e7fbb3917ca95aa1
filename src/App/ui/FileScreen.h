#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

class QWidget;

namespace pole {

class ScreenActions;
class ScreenNavigator;

// The handheld hub of the operations that move records in or out of the
// device: four rows of image buttons with captions (the report PDF and the
// exports; the timesheet; backup, restore and sync; back and clear). Each
// button starts an operation that checks its own guards.
class FileScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::File;
    static constexpr const char* label = "FILE";

    // Builds into `content`; the buttons go to `navigator`'s screens and
    // start `actions`' operations.
    FileScreen(QWidget* content, ScreenNavigator& navigator, ScreenActions& actions);
    ~FileScreen() override;
};

}  // namespace pole
