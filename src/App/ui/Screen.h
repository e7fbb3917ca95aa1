#pragma once

#include <QObject>
#include <QSize>

namespace pole {

// A screen of the main window. The screen host makes it when the screen is
// entered and destroys it when the next screen begins; it owns the widgets
// it builds into the host's content panel and its own state. Connections
// made with the screen as their context end with it.
//
// A screen class names its id and frame label:
//     static constexpr ScreenId id = ScreenId::Home;
//     static constexpr const char* label = "HOME";
class Screen : public QObject {
public:
    Screen() = default;
    ~Screen() override;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The page's viewport now has `size`.
    virtual void viewportResized(QSize size);
};

}  // namespace pole
