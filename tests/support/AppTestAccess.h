#pragma once

#include "App/ui/App.h"

namespace pole {

// The tests' door to the features' state of the application object, which
// no screen or caller outside the application reaches.
class AppTestAccess {
public:
    static AppFeatures& features(App& app) { return app; }
    static const AppFeatures& features(const App& app) { return app; }
};

}  // namespace pole
