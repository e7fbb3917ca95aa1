#include "Platform/BackgroundRemoval.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// Removes a folder once the test opens the gate (or after ten seconds), or
// fails as a file held open would.
class GatedRemoval : public pole::platform::FolderRemoval {
public:
    explicit GatedRemoval(bool fails) : fails_(fails) {}
    void removeAll(const fs::path& folder) override {
        gate_.wait_for(std::chrono::seconds(10));
        if (fails_)
            throw fs::filesystem_error("cannot remove all", folder,
                                       std::make_error_code(std::errc::device_or_resource_busy));
        fs::remove_all(folder);
    }
    void open() { opener_.set_value(); }

private:
    bool fails_;
    std::promise<void> opener_;
    std::shared_future<void> gate_ = opener_.get_future().share();
};

// The caller goes on while a folder is removed; the end waits for the
// removal, and a failed one leaves the folder without a word.
TEST(BackgroundRemoval, TheCallerGoesOnAndTheEndWaitsForTheRemoval) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        norv::test::TempDir dir;
        fs::create_directories(dir / "old" / "deeper");
        norv::test::writeFile(dir / "old" / "deeper" / "photo.jpg", "former");
        const auto removal = std::make_shared<GatedRemoval>(fails);
        {
            pole::platform::BackgroundRemoval background(removal);
            background.removeLater(dir / "old");
            EXPECT_TRUE(fs::exists(dir / "old" / "deeper" / "photo.jpg")) << "the caller does not wait";
            removal->open();
        }
        EXPECT_EQ(fs::exists(dir / "old"), fails);
    }
}

}  // namespace
