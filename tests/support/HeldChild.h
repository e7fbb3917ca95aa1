#pragma once

#include <filesystem>
#include <functional>

namespace norv::test {

// Where a HeldChild stops until it is resumed, in the calls every writer
// and sweep of a folder makes: its first exclusive flock of the folder (a
// sweep taking it), before the lock is asked for or once it is granted;
// right after its first fsync of the folder (a writer's file made durable
// under its name); or right after its first unlinkat in a folder below it
// (a sweep inside the removal of a leftover folder). The calls are this
// program's own stand-ins for the C library's (HeldChild.cpp), inert
// outside a HeldChild.
enum class HoldPoint { beforeSweepTakes, afterSweepTakes, afterFolderFlush, insideLeftoverRemoval };

// Runs `action` in a forked child that stops at `point` for `folder`. The
// child waits for the first resume() before it begins: a flock belongs to
// the open file, which the child shares, so holds the test takes after the
// fork are the test's alone.
class HeldChild {
public:
    HeldChild(const std::filesystem::path& folder, HoldPoint point, const std::function<void()>& action);
    ~HeldChild();
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    // Waits until the child is at the point: false when it ended first.
    bool held();
    // Starts the child, or lets it go on from the point.
    void resume();
    // Waits for the child to end: 0 when `action` returned, 1 when it threw,
    // -1 when it died otherwise.
    int finish();

private:
    int pid_ = -1;
    int heldRead_ = -1;
    int resumeWrite_ = -1;
};

// Runs `sweep` in a child held at `point` (where it has taken `folder`, by
// default), then has a writer of this process ask for the folder's hold
// (platform::FolderHold) and, once the writer is seen waiting (by the read
// lock a waiting hold puts on the folder's first byte), lets the sweep go
// on. Calls `atHold` as soon as the writer has the hold; returns the
// child's finish(), or -2 when the writer was never seen waiting.
int writerBesideSweep(const std::filesystem::path& folder, const std::function<void()>& sweep,
                      const std::function<void()>& atHold, HoldPoint point = HoldPoint::afterSweepTakes);

// True while a hold waits for `folder` (platform::FolderHold's mark).
bool holdWaitsFor(const std::filesystem::path& folder);

}  // namespace norv::test
