#pragma once

#include "UI/Detached.h"

#include <QThread>

#include <mutex>
#include <string>
#include <vector>

namespace norv::test {

// A failure reporter that keeps each message with the thread it came on.
class RecordingFailureReporter {
public:
    struct Report {
        std::string message;
        QThread* thread = nullptr;
    };

    pole::FailureReporter reporter() {
        return [this](const std::string& message) {
            const std::lock_guard lock(mutex_);
            reports_.push_back({message, QThread::currentThread()});
        };
    }

    std::vector<Report> reports() const {
        const std::lock_guard lock(mutex_);
        return reports_;
    }

    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const Report& report : reports()) texts.push_back(report.message);
        return texts;
    }

    void clear() {
        const std::lock_guard lock(mutex_);
        reports_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
};

// What the test program's application object was asked to report (programs
// built with the Qt test main).
RecordingFailureReporter& applicationFailures();

}  // namespace norv::test
