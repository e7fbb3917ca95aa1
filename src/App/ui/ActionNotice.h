#pragma once

#include <string_view>

namespace pole {

class App;

// Says in the status line, shown for it, that an action's feature is not
// part of this version.
void showUnavailable(App& app, std::string_view action);

}  // namespace pole
