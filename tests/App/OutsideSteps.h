#pragma once

#include "App/ui/HomeScreen.h"
#include "App/ui/PoleScreen.h"
#include "AppOutside.h"
#include "ScreenTest.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

#include <cstdint>

namespace norv::test {

// Waits until no dialog of the application is shown, then lets the code
// that awaited the last one go on (it resumes from the event loop), so that
// the application takes the next action. False when a dialog stays open.
inline bool dialogsClosed() {
    const bool closed = waitUntil([] { return !dialogShown(); });
    QCoreApplication::processEvents();
    return closed;
}

// Makes the saved record `id` the one the screens work on, as the crew does
// in the handheld layout: HOME shows its card and EDIT opens it on POLE,
// read afresh from the records file. False when that is not possible now.
inline bool openForEditing(pole::App& app, std::int64_t id) {
    navigatorOf(app).showHome(id);
    // The screen replaced goes first, with its buttons.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!showing<pole::HomeScreen>()) return false;
    QAbstractButton* edit = nullptr;
    if (QWidget* content = contentPanel())
        for (QAbstractButton* button : content->findChildren<QAbstractButton*>())
            if (button->accessibleName() == QStringLiteral("Edit record") && button->isEnabled()) edit = button;
    if (!edit) return false;
    edit->click();
    return waitUntil([] { return showing<pole::PoleScreen>(); });
}

}  // namespace norv::test
