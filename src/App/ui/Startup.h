#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pole {

class App;

struct StartupOptions {
    // Runs the application once `App` exists; returns the exit code.
    // Default: launch, then the event loop.
    std::function<int(App&)> run;
    // Shows a start-up failure. Default: an error box captioned
    // "Ardvane startup error" (standard error when no box can be shown).
    std::function<void(const std::string&)> showError;
};

// The process entry's application branch: owner-only files, the
// "--data-dir" override, the log, the Qt application, `App` and its run. 0
// after a normal end, 1 after a start-up failure (logged and shown).
int startApplication(int& argc, char** argv, const StartupOptions& options = {});

}  // namespace pole
