#pragma once

namespace pole {

// The editor's process entry: the "--data-dir" override, the log, the Qt
// application and the editor. Returns 0 after a normal end and after a
// launch failure (shown in a message box), 1 when the start-up failed
// before the editor existed.
int startEditor(int argc, char** argv);

}  // namespace pole
