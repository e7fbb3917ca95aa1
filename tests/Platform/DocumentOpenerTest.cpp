#include "Platform/DocumentOpener.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/stat.h>
#include <system_error>

namespace {

// The errno requireReadableFile reports, 0 when it accepts the file.
int refusalOf(const std::filesystem::path& file) {
    try {
        pole::platform::requireReadableFile(file);
    } catch (const std::system_error& error) {
        return error.code().value();
    }
    return 0;
}

TEST(DocumentOpener, RequiresAReadableRegularFile) {
    norv::test::TempDir folder;
    norv::test::writeFile(folder / "reference.pdf", "%PDF-1.4\n");
    std::filesystem::create_directory(folder / "folder.pdf");
    ASSERT_EQ(::mkfifo((folder / "pipe.pdf").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder / "reference.pdf", folder / "link.pdf");
    std::filesystem::create_symlink(folder / "gone.pdf", folder / "dangling.pdf");

    struct Case {
        const char* name;
        int error;
    };
    const Case cases[] = {
        {"reference.pdf", 0}, {"link.pdf", 0},          {"missing.pdf", ENOENT},
        {"dangling.pdf", ENOENT}, {"folder.pdf", EISDIR}, {"pipe.pdf", EINVAL},
    };
    for (const Case& c : cases) EXPECT_EQ(refusalOf(folder / c.name), c.error) << c.name;

    try {
        pole::platform::requireReadableFile(folder / "missing.pdf");
        ADD_FAILURE() << "accepted a missing file";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code().message(), "No such file or directory");
    }
}

}  // namespace
