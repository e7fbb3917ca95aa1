#include "App/ui/SettingsRoom.h"

#include "App/TabletSettingsWindow.h"
#include "App/ui/Commands.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenHost.h"
#include "UI/ui/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QWindow>

#include <cmath>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace pole {
namespace {

Rect rectOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The settings window; tells its owner once it has been closed. It lies
// where the rule places it, its window manager's frame included: placed
// again once the frame is known, which is only after mapping.
class SettingsWindow : public QWidget {
public:
    explicit SettingsWindow(QWidget* owner) : QWidget(owner, Qt::Window), owner_(owner) {}
    std::function<void()> onClosed;

    // Places the window by the rule in physical pixels, on the main window's screen.
    void place() {
        const QScreen* screen = owner_ ? owner_->screen() : nullptr;
        if (!screen) return;
        const double ratio = screen->devicePixelRatio();
        const auto physical = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
        const auto logical = [ratio](int v) { return static_cast<int>(std::lround(v / ratio)); };
        const Rect work = rectOf(screen->availableGeometry());
        const Rect placed = settingsWindowRect(
            {physical(work.left), physical(work.top), physical(work.right), physical(work.bottom)},
            static_cast<unsigned>(std::lround(96 * ratio)));
        framed_ = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        resize(logical(placed.width()) - framed_.left() - framed_.right(),
               logical(placed.height()) - framed_.top() - framed_.bottom());
        move(logical(placed.left), logical(placed.top));
    }

protected:
    // Escape closes it, as its close button does.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && onClosed) onClosed();
    }
    void moveEvent(QMoveEvent* event) override {
        QWidget::moveEvent(event);
        if (isVisible() && windowHandle() && windowHandle()->frameMargins() != framed_)
            QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection);
    }

private:
    QPointer<QWidget> owner_;
    QMargins framed_;
};

// The settings window reads as the dialog it is; a plain window is a
// "filler" to assistive technology. Qt may make a widget's interface while
// its base class is being built, so which window it is, is asked each time.
class SettingsWindowAccessible final : public QAccessibleWidget {
public:
    explicit SettingsWindowAccessible(QWidget* window) : QAccessibleWidget(window) {}
    QAccessible::Role role() const override {
        return dynamic_cast<const SettingsWindow*>(widget()) ? QAccessible::Dialog : QAccessibleWidget::role();
    }
};

QAccessibleInterface* plainWindowAccessible(const QString& key, QObject* object) {
    auto* window = qobject_cast<QWidget*>(object);
    if (key != QLatin1String("QWidget") || !window || !window->isWindow() ||
        window->metaObject() != &QWidget::staticMetaObject)
        return nullptr;
    return new SettingsWindowAccessible(window);
}

// Resumes the awaiting coroutine once the window has closed, after the
// close has been handled, or at once when the window is destroyed (with
// the main window).
class WindowClosed {
public:
    explicit WindowClosed(SettingsWindow* window) : window_(window) {}
    bool await_ready() const noexcept { return !window_ || window_->isHidden(); }
    void await_suspend(std::coroutine_handle<> waiting) {
        auto resumed = std::make_shared<bool>(false);
        auto resume = [waiting, resumed] {
            if (std::exchange(*resumed, true)) return;
            waiting.resume();
        };
        SettingsWindow* window = window_;
        window->onClosed = [window, resume] { QMetaObject::invokeMethod(window, resume, Qt::QueuedConnection); };
        QObject::connect(window, &QObject::destroyed, resume);
    }
    void await_resume() const noexcept {}

private:
    QPointer<SettingsWindow> window_;
};

// The window around the settings panel: a light blue page indented on the
// left, scrolling up and down only.
SettingsWindow* settingsWindowFor(QWidget* owner, QWidget* panel) {
    [[maybe_unused]] static const bool readAsDialog = (QAccessible::installFactory(plainWindowAccessible), true);
    auto* shown = new SettingsWindow(owner);
    shown->setWindowTitle(QStringLiteral("DWKS NORV - SETTINGS"));
    shown->setWindowIcon(owner->windowIcon());
    auto* layout = new QVBoxLayout(shown);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* border = new QWidget;
    border->setObjectName("settingsBorder");
    border->setStyleSheet(QStringLiteral("#settingsBorder, #settingsPage { background-color: #EFF7FD; }"));
    auto* borderLayout = new QVBoxLayout(border);
    borderLayout->setContentsMargins(24, 0, 0, 0);
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    // The rows keep their height at the top of a taller window.
    auto* page = new QWidget;
    page->setObjectName("settingsPage");
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(panel);
    pageLayout->addStretch(1);
    scroller->setWidget(page);
    borderLayout->addWidget(scroller);
    layout->addWidget(border);
    // The main window takes no input while this one is open.
    shown->setWindowModality(Qt::WindowModal);
    shown->place();
    return shown;
}

// Puts the main window back in charge however a pass ends: the settings
// window goes, and the main window is brought forward.
struct MainWindowBack {
    const Dialogs& dialogs;
    SettingsWindowState& state;
    ~MainWindowBack() {
        // Its own queued close notice may still be running.
        if (state.window) state.window->deleteLater();
        state.window.clear();
        if (dialogs.window()) {
            dialogs.window()->activateWindow();
            dialogs.window()->raise();
        }
    }
};

// The operation of a word chosen in the settings window, run over the main
// window; a word without one does nothing. `calls` outlives the operation.
QCoro::Task<> runSettingsWord(const SettingsWordCalls& calls, std::string word) {
    if (const SettingsCommand* command = settingsCommand(word)) co_await command->run(calls, std::move(word));
}

// Builds the settings page (`showPage`) into a panel of its own; the main
// window keeps showing what it shows, framed as the settings screen.
QWidget* settingsPanel(ScreenHost& screens, const std::function<void()>& showPage) {
    QWidget* panel = ui::stackPanel(12);
    QWidget* kept = screens.swapContent(panel);
    try {
        showPage();
    } catch (...) {
        screens.swapContent(kept);
        delete panel;
        throw;
    }
    screens.swapContent(kept);
    return panel;
}

}  // namespace

Detached SettingsRoom::tabletSettings() {
    if (window_.window || !parts_.dialogs.window()) co_return;
    try {
        for (;;) {
            QWidget* panel = settingsPanel(parts_.screens, [this] { showSettings(true); });
            {
                MainWindowBack back{parts_.dialogs, window_};
                SettingsWindow* shown = settingsWindowFor(parts_.dialogs.window(), panel);
                window_.window = shown;
                shown->show();
                shown->activateWindow();
                shown->raise();
                co_await WindowClosed(shown);
            }
            // Closed with the main window: the program is ending.
            if (!parts_.dialogs.window()) co_return;
            const std::string word = std::exchange(window_.pendingAction, std::string());
            if (word.empty()) {
                calls_.showHome();
                co_return;
            }
            co_await runSettingsWord(words_, word);
            if (!parts_.dialogs.window()) co_return;
        }
    } catch (...) {
        reportUnhandledException(std::current_exception());
        try {
            if (parts_.dialogs.window()) calls_.showHome();
        } catch (...) {
            // The failure has been reported; the screen stays as it is.
        }
    }
}

}  // namespace pole
