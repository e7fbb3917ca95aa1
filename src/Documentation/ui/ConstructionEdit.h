#pragma once

#include "Platform/DocumentOpener.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace pole {
struct Inspection;
}

namespace pole::ui {

// What a handheld screen lends to a construction edit of its current record.
struct ConstructionEditHost {
    QWidget* window = nullptr;
    std::filesystem::path assetsFolder;
    const Inspection* current = nullptr;  // the screen's current record
    DialogPresenter presenter;
    // Makes the changed record current and stores it, reporting its own
    // outcome; false, the former record kept, when the save failed.
    std::function<bool(Inspection)> keep;
    std::function<void(const QString&)> status;
    std::shared_ptr<platform::DocumentOpener> opener;
};

// Runs the construction dialogs on the current record. True when a
// selection was saved and that record is still the current one. A failure
// of the dialogs goes to the status as "Construction picker unavailable: "
// and the reason.
QCoro::Task<bool> editConstruction(ConstructionEditHost host);

}  // namespace pole::ui
