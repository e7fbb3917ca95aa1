#pragma once

#include <QCoreApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <string>

namespace norv::test {

// A finger on the middle of a control, through its window: whatever lies
// over the control there takes the tap, and the test says so.
// Something on its way off the control is given time to go, as a person
// would wait; something that stays fails the test.
inline void touch(QWidget* target) {
    QWidget* window = target->window();
    const QPoint middle = target->mapTo(window, target->rect().center());
    QWidget* hit = nullptr;
    (void)QTest::qWaitFor([&] {
        hit = window->childAt(middle);
        return hit == target;
    }, 3000);
    EXPECT_EQ(hit, target) << target->accessibleName().toStdString() << " lies under "
                           << (hit ? hit->metaObject()->className() + std::string(" \"") +
                                         hit->accessibleName().toStdString() + "\" in " +
                                         (hit->parentWidget() ? hit->parentWidget()->metaObject()->className() : "") + " " +
                                         (hit->isVisible() ? "shown" : "hidden")
                                   : std::string("nothing"));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, middle);
    QCoreApplication::processEvents();
}

}  // namespace norv::test
