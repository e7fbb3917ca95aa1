#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace pole {

class Database;

namespace ui {
class GpsCaptureView;
class RecordDrawing;
}  // namespace ui

// The last position the GPS screen stored, for the weather of records of
// the same job.
struct LastFix {
    bool present = false;
    double latitude = 0.0;
    double longitude = 0.0;
    std::string jobNumber;
    std::chrono::system_clock::time_point taken;
};

// What the record screens after the pole screen keep across screens.
struct RecordFlowState {
    // The current record's drawing: made on first use; its canvas is open
    // while NOTES shows it.
    std::shared_ptr<ui::RecordDrawing> drawing;
    const Database* drawingDatabase = nullptr;
    // The GPS screen's capture view while that screen is open.
    std::shared_ptr<ui::GpsCaptureView> gpsView;
    LastFix lastFix;
};

}  // namespace pole
