#pragma once

#include <QPointer>
#include <QWidget>

#include <string>

namespace pole {

// The tablet settings window while it is open, and the settings action
// word to run once it (or the settings dialog) has closed.
struct SettingsWindowState {
    QPointer<QWidget> window;
    std::string pendingAction;
};

}  // namespace pole
