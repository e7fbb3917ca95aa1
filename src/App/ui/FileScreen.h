#pragma once

#include "App/ScreenId.h"
#include "App/ui/Screen.h"

namespace pole {

class ScreenContext;

// The handheld hub of the operations that move records in or out of the
// device: four rows of image buttons with captions (the report PDF and the
// exports; the timesheet; backup, restore and sync; back and clear). Each
// button starts an operation that checks its own guards.
class FileScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::File;
    static constexpr const char* label = "FILE";

    explicit FileScreen(ScreenContext& context);
    ~FileScreen() override;
};

}  // namespace pole
