#pragma once

#include "ScreenTest.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace norv::test {

// Sync steps reach the network: their dialogs may take a while to come.
inline constexpr int syncWait = 60000;

// Waits for the open dialog with that title.
inline bool waitForTitled(const QString& title) {
    return waitUntil([&] { return openDialog() && norv::test::titleOf(openDialog()) == title; }, syncWait);
}

// Waits for the dialog with that title and presses its button as a person would.
inline void answerDialog(const QString& title, const QString& button) {
    ASSERT_TRUE(waitForTitled(title)) << title.toStdString() << " (open: "
                                      << (openDialog() ? norv::test::titleOf(openDialog()).toStdString() : "none") << ")";
    QAbstractButton* pressed = findButton(openDialog(), button);
    ASSERT_NE(pressed, nullptr) << button.toStdString();
    QTest::mouseClick(pressed, Qt::LeftButton);
}

// Types the PIN into "Download PIN" and presses Download.
inline void downloadWithPin(const QString& pin) {
    ASSERT_TRUE(waitForTitled("Download PIN"));
    QTest::keyClicks(openDialog()->findChild<QLineEdit*>(), pin);
    answerDialog("Download PIN", "Download");
}

}  // namespace norv::test
