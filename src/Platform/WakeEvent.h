#pragma once

#include "Platform/FileDescriptor.h"

namespace pole::platform {

// A flag another thread raises to cut a wait short: an eventfd that polls as
// readable from set() until reset().
class WakeEvent {
public:
    WakeEvent();  // throws std::system_error
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // Safe from any thread.
    void set() noexcept;
    void reset() noexcept;

    int descriptor() const noexcept { return fd_.get(); }

private:
    FileDescriptor fd_;
};

}  // namespace pole::platform
