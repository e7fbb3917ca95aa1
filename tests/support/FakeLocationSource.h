/*
 * Counts a request, then posts its answer to the event loop with a zero timer, so no handler runs
 * inside requestPosition or cancel. A request has at most one outcome: whichever of a fix, an
 * error or a cancellation comes first wins. Set the fields before the request, since they are read
 * when it is made.
 */
#pragma once

#include "Platform/LocationSource.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>

namespace norv::test {

// A location service that answers every request the way a test says: with
// `fix`, with a LocationError carrying `errorText`, or not at all until the
// request is cancelled (`silent`). Answers arrive from the event loop.
class FakeLocationSource : public pole::platform::LocationSource {
public:
    std::optional<pole::platform::LocationFix> fix;
    std::string errorText;
    bool silent = false;
    int requests = 0;
    // Answers handed to requesters so far, cancellations included.
    std::shared_ptr<int> answers = std::make_shared<int>(0);
    std::chrono::milliseconds lastTimeout{0};

    std::shared_ptr<pole::platform::LocationRequest> requestPosition(std::chrono::milliseconds timeout,
                                                                     FixHandler onFix,
                                                                     ErrorHandler onError) override {
        ++requests;
        lastTimeout = timeout;
        auto request = std::make_shared<Request>(std::move(onFix), std::move(onError), answers);
        // silent wins over fix and errorText; only cancel ends such a request.
        if (silent) return request;
        if (fix) {
            auto answer = *fix;
            // The timer holds the request, so the answer arrives even when the caller has dropped
            // it.
            QTimer::singleShot(0, QCoreApplication::instance(), [request, answer] { request->answer(answer); });
        } else {
            auto error = std::make_exception_ptr(pole::platform::LocationError(errorText));
            QTimer::singleShot(0, QCoreApplication::instance(), [request, error] { request->failWith(error); });
        }
        return request;
    }

private:
    class Request : public pole::platform::LocationRequest {
    public:
        Request(FixHandler onFix, ErrorHandler onError, std::shared_ptr<int> answers)
            : onFix_(std::move(onFix)), onError_(std::move(onError)), answers_(std::move(answers)) {}
        void cancel() override {
            if (done_) return;
            done_ = true;
            // The timer takes copies and not this, because the request may be gone before it runs.
            // done_ is already set, so a fix queued earlier finds it and returns: only the
            // cancellation is heard, and answers rises by one.
            auto handler = onError_;
            QTimer::singleShot(0, QCoreApplication::instance(), [handler, answers = answers_] {
                ++*answers;
                handler(std::make_exception_ptr(pole::platform::LocationCancelled()));
            });
        }
        void answer(const pole::platform::LocationFix& fix) {
            if (done_) return;
            done_ = true;
            // Counted before the handler runs, so the handler sees itself included.
            ++*answers_;
            onFix_(fix);
        }
        void failWith(std::exception_ptr error) {
            if (done_) return;
            done_ = true;
            ++*answers_;
            onError_(error);
        }

    private:
        FixHandler onFix_;
        ErrorHandler onError_;
        std::shared_ptr<int> answers_;
        bool done_ = false;
    };
};

}  // namespace norv::test
