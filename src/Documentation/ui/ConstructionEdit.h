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
    Inspection* current = nullptr;  // the screen's current record, changed only as a whole
    DialogPresenter presenter;
    std::function<bool()> saveCurrent;  // stores the current record, reports its own outcome
    std::function<void(const QString&)> status;
    std::shared_ptr<platform::DocumentOpener> opener;
};

// Runs the construction dialogs on the current record. True when a
// selection was saved and that record is still the current one. A failure
// of the dialogs goes to the status as "Construction picker unavailable: "
// and the reason.
QCoro::Task<bool> editConstruction(ConstructionEditHost host);

}  // namespace pole::ui
