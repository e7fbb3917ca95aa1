#include "Devices/CameraReader.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace pole::camera {

Reader::Reader(platform::CameraFrameSource& source, Clock clock) : source_(&source), clock_(std::move(clock)) {}

Reader::~Reader() {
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
    bool selected = false;
    for (const std::size_t index : formatCandidates(stream_->formats())) {
        if (stream_->selectFormat(index)) {
            selected = true;
            break;
        }
    }
    if (!selected) throw std::runtime_error("The camera has no supported RGB photo/preview format.");
    handler_ = std::make_shared<FrameHandler>(state_, stream_->output(), clock_);
    stream_->start(handler_);
}

}  // namespace pole::camera
