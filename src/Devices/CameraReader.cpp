/*
 * Opens a camera and works down its ranked formats until one delivers pictures. startReader()
 * builds the candidate list, startNextFormat() advances through it, and fallBack() resumes there
 * when the handler has flagged a format as rejected. Frames and errors reach the window through
 * the shared state, to which the handler holds only a weak reference.
 */
#include "Devices/CameraReader.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace pole::camera {

namespace {

const char* const noFormat = "The camera has no supported RGB photo/preview format.";

}  // namespace

Reader::Reader(platform::CameraFrameSource& source, Clock clock) : source_(&source), clock_(std::move(clock)) {}

Reader::~Reader() {
    // Set first so that callbacks arriving during the shutdown find the stream closed. An
    // exception from stop() is swallowed because one leaving a destructor would end the program.
    state_->stop.exchange(true);
    if (stream_) {
        try {
            stream_->stop();
        } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): closing goes on regardless
        }
    }
    stream_.reset();
    handler_.reset();
    state_.reset();
}

void Reader::startReader(const Device& device) {
    try {
        stream_ = source_->open(device);
    } catch (const std::exception& e) {
        throw std::runtime_error(cameraFailure("Open camera", e.what()));
    }
    candidates_ = formatCandidates(stream_->formats());
    nextCandidate_ = 0;
    if (!startNextFormat()) throw std::runtime_error(noFormat);
}

bool Reader::startNextFormat() {
    while (nextCandidate_ < candidates_.size()) {
        // The index advances before the result is known, so no candidate is tried twice: with 1,
        // 2, 0, if 1 is refused and 2 is rejected later, the next call starts at 0.
        if (!stream_->selectFormat(candidates_[nextCandidate_++])) continue;
        // A new handler for each format starts with its failure and first-frame flags clear.
        handler_ = std::make_shared<FrameHandler>(state_, stream_->output(), clock_);
        stream_->start(handler_);
        return true;
    }
    return false;
}

void Reader::fallBack() {
    // The exchange clears the flag before the next format starts, so one rejection causes one
    // switch.
    if (!stream_ || !state_->formatRejected.exchange(false)) return;
    stream_->stop();
    handler_.reset();
    if (startNextFormat()) return;
    const std::lock_guard lock(state_->mutex);
    state_->error = noFormat;
}

}  // namespace pole::camera
