#pragma once

#include <QString>

#include <string_view>

namespace pole {

class App;

// Puts the text in the status line and shows the line, which some screens
// hide.
void showStatus(App& app, const QString& text);

// Says in the status line, shown for it, that an action's feature is not
// part of this version.
void showUnavailable(App& app, std::string_view action);

}  // namespace pole
