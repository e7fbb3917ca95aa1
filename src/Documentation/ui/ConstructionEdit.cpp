/*
 * Runs the construction workflow on a screen's current record: the record's selection is the
 * starting entry, and a RecordConstructionSave built from the host's callbacks is what the
 * workflow saves with. A std::exception on the way becomes a status text and the result false.
 */
#include "Documentation/ui/ConstructionEdit.h"

#include "Documentation/RecordConstructionSave.h"
#include "Documentation/ui/ConstructionWorkflow.h"
#include "Records/Inspection.h"
#include "UI/ui/Widgets.h"

#include <cstdint>
#include <exception>

namespace pole::ui {

QCoro::Task<bool> editConstruction(ConstructionEditHost host) {
    // Noted before the dialogs open, since the screen may move to another record while the
    // coroutine waits; the comparison after run() then gives false even when the save succeeded.
    const std::int64_t recordId = host.current->id;
    try {
        auto status = host.status;
        RecordConstructionSave save(*host.current, host.keep, [status](const std::string& text) {
            if (status) status(toQString(text));
        });
        auto workflow = std::make_shared<ConstructionWorkflow>(host.window, host.assetsFolder,
                                                               readConstructionSelection(*host.current),
                                                               host.presenter, save, false, host.opener);
        const bool saved = co_await workflow->run();
        co_return saved && host.current->id == recordId;
    } catch (const std::exception& error) {
        if (host.status) host.status(QStringLiteral("Construction picker unavailable: ") + toQString(error.what()));
    }
    co_return false;
}

}  // namespace pole::ui
