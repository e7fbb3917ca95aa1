#pragma once

#include "App/ui/App.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "ScreenTest.h"

#include <QCoreApplication>
#include <QString>
#include <QWidget>

#include <cstdlib>

namespace norv::test {

// With NORV_SCREENSHOT_DIR set: pictures of the window, of the whole page
// and of an open dialog, for a person to look at.
inline void screenshot(pole::App& app, const QString& name) {
    const char* folder = std::getenv("NORV_SCREENSHOT_DIR");
    if (!folder) return;
    QCoreApplication::processEvents();
    const QString base = QString::fromLocal8Bit(folder) + "/" + name;
    EXPECT_TRUE(app.window->grab().save(base + ".png"));
    EXPECT_TRUE(app.screens.page()->grab().save(base + "-page.png"));
    if (auto* dialog = openDialog()) {
        EXPECT_TRUE(dialog->grab().save(base + "-dialog.png"));
    }
}

}  // namespace norv::test
