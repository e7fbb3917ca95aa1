#include "Platform/DurableFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

TEST(DurableFile, SyncStepsTellWhichStepFailed) {
    norv::test::TempDir folder;
    norv::test::writeFile(folder / "bitmap.bmp", "BM");
    const struct {
        std::filesystem::path file;
        int openError, flushError;
    } cases[] = {
        {folder / "bitmap.bmp", 0, 0},
        {folder / "missing.bmp", ENOENT, 0},
        {folder.path(), EISDIR, 0},
        {"/dev/null", 0, EINVAL},  // a device that cannot be flushed
    };
    for (const auto& [file, openError, flushError] : cases) {
        const auto steps = pole::platform::syncFileSteps(file);
        EXPECT_EQ(steps.open.value(), openError) << file;
        EXPECT_EQ(steps.flush.value(), flushError) << file;
        EXPECT_EQ(pole::platform::syncFile(file).value(), openError ? openError : flushError) << file;
    }
}

}  // namespace
