#pragma once

#include "Platform/BackgroundJobs.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace norv::test {

// Qt's global pool and the programs' job pool at one thread each while this
// lives, as on a device with one processor (the job pool at its least).
// Work that waits on itself across the pools never ends there, and the UI
// thread may wait with it; so once `deadline` has passed, a watchdog counts
// a hang and lifts the limits, letting the work end and the test fail
// instead of blocking for good. The limits are restored at the end.
class OneThreadPools {
public:
    explicit OneThreadPools(std::chrono::seconds deadline = std::chrono::seconds(120))
        : globalBefore_(QThreadPool::globalInstance()->maxThreadCount()),
          jobsBefore_(pole::platform::backgroundJobs().maxThreadCount()) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        pole::platform::backgroundJobs().setMaxThreadCount(1);
        watchdog_ = std::thread([this, deadline] {
            std::unique_lock lock(mutex_);
            if (ended_.wait_for(lock, deadline, [this] { return ending_; })) return;
            hung_ = true;
            restore();
        });
    }
    ~OneThreadPools() {
        {
            const std::lock_guard lock(mutex_);
            ending_ = true;
        }
        ended_.notify_all();
        watchdog_.join();
        restore();
    }
    OneThreadPools(const OneThreadPools&) = delete;
    OneThreadPools& operator=(const OneThreadPools&) = delete;

    // The deadline passed with the limits in force.
    bool hung() const {
        const std::lock_guard lock(mutex_);
        return hung_;
    }

private:
    void restore() const {
        QThreadPool::globalInstance()->setMaxThreadCount(globalBefore_);
        pole::platform::backgroundJobs().setMaxThreadCount(jobsBefore_);
    }

    const int globalBefore_;
    const int jobsBefore_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    bool ending_ = false;
    bool hung_ = false;
    std::thread watchdog_;
};

}  // namespace norv::test
