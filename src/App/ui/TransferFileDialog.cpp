/*
 * Turns the description of a file operation into a file request, waits for the chooser and checks
 * the extension of the path it returns.
 */
#include "App/ui/TransferFileDialog.h"

#include "App/FileOperations.h"
#include "UI/ui/Widgets.h"

namespace pole::ui {

QCoro::Task<std::optional<std::filesystem::path>> transferFileDialog(FileChooser& chooser, QWidget* owner, FileOperation kind) {
    const TransferKind& what = transferKind(kind);
    FileRequest request;
    request.kind = what.open ? FileRequest::Kind::Open : FileRequest::Kind::Save;
    request.title = toQString(std::string(what.title));
    request.typeName = toQString(std::string(what.typeName));
    request.patterns = {toQString(std::string(what.pattern))};
    request.defaultSuffix = toQString(std::string(what.extension));
    // An open request carries no proposed name, since the file must already exist.
    if (!what.open) request.proposedName = toQString(proposedTransferName(kind));
    std::optional<std::filesystem::path> chosen = co_await chooser.choose(owner, std::move(request));
    // A cancelled dialog has no path to check; the empty result goes straight to the caller.
    if (chosen) checkTransferExtension(*chosen, kind);
    co_return chosen;
}

}  // namespace pole::ui
