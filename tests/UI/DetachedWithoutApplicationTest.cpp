/*
 * Checks that an exception leaving a detached coroutine reaches the startup log even when no
 * QCoreApplication exists to show it.
 */
#include "Configuration/Diagnostics.h"
#include "TestSupport.h"
#include "UI/Detached.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

pole::Detached failNow() {
    throw std::runtime_error("Backup failed");
    // Never reached, but it makes this a coroutine, so the exception goes to the promise and not
    // to the caller.
    co_return;
}

TEST(DetachedWithoutApplicationTest, AFailureNobodyCanShowIsStillLogged) {
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    norv::test::TestEnvironment env;
    pole::diagnostics::configureLogFolder(env.path(), "NORV");
    failNow();
    pole::diagnostics::configureLogFolder({}, "NORV");
    const std::string log = norv::test::readFile(env / "logs" / "NORV-startup.log");
    EXPECT_NE(log.find("UI unhandled exception code=0x00000000 Backup failed"), std::string::npos) << log;
}

}  // namespace
