#pragma once

#include "App/ui/MainWindow.h"
#include "App/ui/ScreenContext.h"

#include <QLabel>

namespace norv::test {

// The status line under every screen, as the window shows it.
inline QLabel* statusLine(const pole::ScreenContext& context) {
    return context.window() ? context.window()->findChild<QLabel*>(QStringLiteral("statusText")) : nullptr;
}

}  // namespace norv::test
