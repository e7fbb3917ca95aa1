#pragma once

#include "App/ScreenId.h"
#include "App/FileOperations.h"
#include "App/ui/Screen.h"
#include "UI/Detached.h"

#include <functional>

class QWidget;

namespace pole {

// What the FILE screen's buttons start and where they go.
struct FileScreenCalls {
    // The file operations, the report PDF and clearing every record.
    std::function<Detached(FileOperation kind)> fileOperation;
    std::function<Detached()> exportPdfReport;
    std::function<Detached()> clearRecords;
    // One sync; SYNC is shown unless the configuration switches sync off,
    // and usable with a stored login; without one it says why (no
    // "sync.ini" in force, or no login yet).
    std::function<Detached()> syncData;
    std::function<bool()> isSyncDisabled;
    std::function<bool()> isSyncConfigured;
    std::function<bool()> hasSyncServer;
    // TIME SHEET and BACK.
    std::function<void()> showTimesheet;
    std::function<void()> showHome;
};

// The handheld hub of the operations that move records in or out of the
// device: four rows of image buttons with captions (the report PDF and the
// exports; the timesheet; backup, restore and sync; back and clear). Each
// button starts an operation that checks its own guards.
class FileScreen : public Screen {
public:
    static constexpr ScreenId id = ScreenId::File;
    static constexpr const char* label = "FILE";

    // Builds into `content`; the buttons run `calls`.
    FileScreen(QWidget* content, const FileScreenCalls& calls);
    ~FileScreen() override;
};

}  // namespace pole
