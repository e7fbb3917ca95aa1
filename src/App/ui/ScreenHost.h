#pragma once

#include "App/Mode.h"
#include "App/ScreenId.h"
#include "App/ui/Screen.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <cstdint>
#include <memory>
#include <utility>

class QLabel;
class QMenuBar;
class QScrollArea;
class QWidget;

namespace pole {

class Dialogs;
class SettingsInForce;
class StatusLine;

// What the host reads as it frames each screen, as it is at each use: the
// status line, the main window and keyboard (null until made), the layout
// in force and the sync state the ribbon shows.
struct ScreenHostContext {
    StatusLine& status;
    // The window framed and the keyboard hidden on each screen.
    const Dialogs& dialogs;
    const SettingsInForce& inForce;
    // A stored sync login, and the active configuration's sync switch.
    std::function<bool()> isSyncConfigured;
    std::function<bool()> isSyncDisabled;
};

// Enters and leaves the screens of the main window. It owns the page (the
// content panel in a scroller, the status line under it), the screen shown
// and its id; it frames the window for each screen (title, ribbon, status
// line) and gives the page the chrome of the layout.
class ScreenHost {
public:
    explicit ScreenHost(ScreenHostContext context);
    ~ScreenHost();
    ScreenHost(const ScreenHost&) = delete;
    ScreenHost& operator=(const ScreenHost&) = delete;

    // Builds the page with the content panel, and `statusLine` under it;
    // returns the column that holds the padded host of the page, to be
    // placed in the window.
    QWidget* createPage(QLabel* statusLine);

    // Enters screen S: S::id becomes the current screen, the status line is
    // emptied when that is another screen, the window is framed with
    // S::label, the screen begins (the previous screen is released and the
    // content panel emptied), then S is made from `args` and builds into
    // content(). A screen's constructor enters no screen.
    // The focus then goes to the screen's first control; a screen built
    // again keeps it on the control of the same name where it has one, else
    // on the control of the same object name (a switch named by its state,
    // the button that adds the next photo).
    template <typename S, typename... Args>
    S& enter(Args&&... args) {
        const FocusedControl kept = current_ == S::id ? focusedControl() : FocusedControl{};
        if (current_ != S::id) clearStatus();
        current_ = S::id;
        screenFrame(QString::fromUtf8(S::label));
        beginScreen();
        auto screen = std::make_unique<S>(std::forward<Args>(args)...);
        S& made = *screen;
        shown_ = std::move(screen);
        focusScreen(kept);
        return made;
    }

    // The window title, the ribbon's item states and the status line's
    // visibility for the label.
    void screenFrame(const QString& label);
    // Colours, spacing, padding and scrolling for the layout and screen.
    void applyChrome();
    // Appends a wrapping line of text to the content panel.
    void addText(const QString& text);
    // Releases the screen shown; its widgets stay until the next beginScreen().
    void leave();

    ScreenId current() const { return current_; }
    // The screen shown when it is an S, else null.
    template <typename S>
    S* shown() const {
        return dynamic_cast<S*>(shown_.get());
    }

    QWidget* content() const;
    // Makes `panel` the content panel that screens build into and returns
    // the former one; the page keeps showing what it shows.
    QWidget* swapContent(QWidget* panel);
    QScrollArea* scroller() const;
    QWidget* pageHost() const;
    // The tablet ribbon, when there is one; hidden in the handheld layout.
    QMenuBar* ribbon() const;
    void setRibbon(QMenuBar* ribbon);

    // Called when the page's viewport changes size.
    void viewportResized(QSize size);

private:
    // Prepares the page for the current screen: the layout's chrome, the
    // keyboard hidden, the previous screen released, the content panel
    // empty and scrolled to the top.
    void beginScreen();
    // Empties the status line: a message belongs to the screen it was shown on.
    void clearStatus();
    struct FocusedControl {
        QString name;
        QString objectName;
    };
    // The content's control that has the focus, or that will have it when
    // the window takes the keys back from a dialog that just closed.
    FocusedControl focusedControl() const;
    // Focuses the content's control named as `kept` was, else its first
    // control; the on-screen keyboard stays down until a text box is tapped.
    void focusScreen(const FocusedControl& kept);

    ScreenHostContext context_;
    ScreenId current_ = ScreenId::None;
    std::unique_ptr<Screen> shown_;
    // Counts the screens entered, so that a focus still waiting for its
    // screen's controls lets a later screen's go first.
    std::shared_ptr<std::uint64_t> entries_ = std::make_shared<std::uint64_t>(0);
    QPointer<QWidget> content_;
    QPointer<QScrollArea> scroller_;
    QPointer<QWidget> page_;
    QPointer<QLabel> statusLine_;
    QPointer<QWidget> pageHost_;
    QPointer<QWidget> column_;
    QPointer<QMenuBar> ribbon_;
};

}  // namespace pole
