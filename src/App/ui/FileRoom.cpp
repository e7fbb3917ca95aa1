#include "App/ui/FileRoom.h"

#include "App/ui/FileScreen.h"
#include "App/ui/ScreenContext.h"

#include <utility>

namespace pole {

FileRoom::FileRoom(ScreenContext& context, FileCalls calls) : context_(context), calls_(std::move(calls)) {}

void FileRoom::showFiles() {
    if (context_.mode() == Mode::Tablet) {
        calls_.showTablet();
        return;
    }
    context_.screens().enter<FileScreen>(
        context_.screens().content(),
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
