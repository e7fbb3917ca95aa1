/*
 * Shows the FILE screen, or hands over to the tablet workspace when the tablet layout is in force.
 * The screen gets one bundle of calls: the file operations, the PDF report and clearing run in
 * this room, while sync, timesheet and home go straight to the other rooms.
 */
#include "App/ui/FileRoom.h"

#include "App/ui/FileScreen.h"
#include "App/ui/ScreenHost.h"
#include "App/ui/ScreenParts.h"

#include <utility>

namespace pole {

FileRoom::FileRoom(Parts parts, FileCalls calls) : parts_(parts), calls_(std::move(calls)) {}

void FileRoom::showFiles() {
    if (parts_.inForce.mode() == Mode::Tablet) {
        calls_.showTablet();
        return;
    }
    // The first three calls capture this room, so it must outlive the screen; the rest are copies
    // of the calls it was given.
    parts_.screens.enter<FileScreen>(
        parts_.screens.content(),
        FileScreenCalls{.fileOperation = [this](FileOperation kind) { return fileOperation(kind); },
                        .exportPdfReport = [this] { return exportPdfReport(); },
                        .clearRecords = [this] { return clearRecords(); },
                        .syncData = calls_.syncData,
                        .isSyncDisabled = calls_.isSyncDisabled,
                        .isSyncConfigured = calls_.isSyncConfigured,
                        .hasSyncServer = calls_.hasSyncServer,
                        .showTimesheet = calls_.showTimesheet,
                        .showHome = calls_.showHome});
}

}  // namespace pole
