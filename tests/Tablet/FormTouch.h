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
inline void touch(QWidget* target) {
    QWidget* window = target->window();
    const QPoint middle = target->mapTo(window, target->rect().center());
    QWidget* hit = window->childAt(middle);
    EXPECT_EQ(hit, target) << target->accessibleName().toStdString() << " lies under "
                           << (hit ? hit->accessibleName().toStdString() : std::string("nothing"));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, middle);
    QCoreApplication::processEvents();
}

}  // namespace norv::test
