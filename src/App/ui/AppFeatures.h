#pragma once

#include "App/ReferenceWarnings.h"

namespace pole {

// The App-lifetime state of the features, each in a type of its own with
// its behaviour; a screen of a feature is handed its part when made.
struct AppFeatures {
    ReferenceWarnings referenceWarnings;
};

}  // namespace pole
