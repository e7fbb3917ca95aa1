#pragma once

namespace pole {

// The notes screen's drawing, kept across visits of that screen.
struct DrawingState {
    // The larger brush is selected; the choice holds while the program runs.
    bool largerBrush = false;
};

}  // namespace pole
