#pragma once

namespace pole {

// The notes screen's drawing, kept across visits of that screen.
struct DrawingState {
    // The last save of the drawing failed; a successful save clears it.
    bool saveFailed = false;
    // The larger brush is selected; cleared when any other screen begins.
    bool largerBrush = false;
};

}  // namespace pole
