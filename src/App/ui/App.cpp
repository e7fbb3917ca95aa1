#include "App/ui/App.h"

#include "App/ScreenFrame.h"
#include "App/StartupLog.h"
#include "App/ui/MainWindow.h"
#include "Configuration/ConfigurationStore.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "UI/ui/Widgets.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <system_error>

namespace pole {
namespace {

constexpr const char* buttonStyle =
    "QPushButton { background-color: #D3D7DC; color: #192028; border: 1px solid #C2C9D1;"
    " border-radius: 4px; padding: 6px 14px; }"
    "QPushButton:hover { background-color: #C2C9D1; color: #192028; }"
    "QPushButton:pressed { background-color: #B0B9C3; color: #192028; }"
    "QPushButton:disabled { background-color: #D3D7DC; color: #7A828C; }";

QString argb(std::uint32_t colour) {
    return QColor::fromRgba(colour).name(QColor::HexRgb);
}

// Keeps screen-sized elements in step with the viewport of the page.
class ViewportWatcher : public QObject {
public:
    explicit ViewportWatcher(App& app) : QObject(app.scroller), app_(app) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize && app_.screen == "home" && app_.homeFill) {
            app_.homeFill->setMinimumHeight(std::max(static_cast<QResizeEvent*>(event)->size().height(), 0));
        }
        return false;
    }

private:
    App& app_;
};

}  // namespace

std::filesystem::path dismissIconPath() {
    return assetsDirectory() / "icons" / "handheld" / "settingsscreen" / "optimized" / "dismiss.png";
}

App::App() {
    diagnostics::log(startup::applicationConstructed);
    ui::setFailureReporter([this](const std::string& message) { notify(QStringLiteral("Ardvane"), ui::toQString(message)); });
}

App::~App() {
    ui::setFailureReporter(nullptr);
    proportions.reset();
    window.reset();
}

void App::onLaunched() {
    diagnostics::log(startup::launchEntered);
    try {
        installSyncIni();
        config::sweepStagingFolders(dataDirectory());
        QScreen* monitor = startupMonitor();
        createMainWindow();
        createWindowContent();
        loadData();
        placeStartupWindow(monitor);
    } catch (const std::system_error& error) {
        diagnostics::logFailure(startup::launchContext, static_cast<std::uint32_t>(error.code().value()), error.what());
        throw;
    }
}

void App::createMainWindow() {
    proportions.reset();
    window = std::make_unique<MainWindow>([this] { return closeGuard(); });
    window->setWindowIcon(QIcon(ui::toQString((assetsDirectory() / "icons" / "NORV.png").string())));
    proportions = std::make_unique<WindowProportions>(window.get(), [this] { return settings.mode == "Tablet"; });
}

void App::createWindowContent() {
    qApp->setStyleSheet(buttonStyle);

    page = new QWidget;
    page->setObjectName("page");
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 24, 0);
    pageLayout->setSpacing(16);
    // The page grows with its content, which makes the scroller scroll.
    pageLayout->setSizeConstraint(QLayout::SetMinimumSize);

    content = ui::stackPanel(12);
    content->setObjectName("content");
    pageLayout->addWidget(content);
    statusText = ui::wrappedText(QString());
    // No accessible name: a screen reader reads the line's own text.
    statusText->setObjectName("statusText");
    pageLayout->addWidget(statusText);
    pageLayout->addStretch(1);

    scroller = new QScrollArea;
    scroller->setObjectName("scroller");
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    scroller->viewport()->installEventFilter(new ViewportWatcher(*this));

    pageHost = new QWidget;
    pageHost->setObjectName("pageHost");
    auto* hostLayout = new QVBoxLayout(pageHost);
    hostLayout->setContentsMargins(24, 0, 0, 0);
    hostLayout->addWidget(scroller);

    auto* root = new QWidget;
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    auto* ribbonHost = new QWidget;
    ribbonHost->setObjectName("ribbonHost");
    ribbonHost->setStyleSheet("#ribbonHost { background-color: #FFFFFF; }");
    auto* ribbonLayout = new QVBoxLayout(ribbonHost);
    ribbonLayout->setContentsMargins(0, 0, 0, 0);
    if (ribbon) {
        ribbonLayout->addWidget(ribbon);
        ribbon->hide();
    }
    rootLayout->addWidget(ribbonHost);
    rootLayout->addWidget(pageHost, 1);
    rootLayout->addWidget(createMainKeyboard());
    window->setCentralWidget(root);
    applyChrome();
}

void App::placeStartupWindow(QScreen* monitor) {
    const StartupGeometry geometry = startupGeometry(window.get(), monitor);
    diagnostics::log(startup::startupWindowLine(geometry));
    if (settings.mode != "Handheld") window->showMaximized();
    else window->show();
    appliedMode = settings.mode;
    window->raise();
    window->activateWindow();
    diagnostics::log(startup::windowActivated);
}

void App::applyWindowMode() {
    if (appliedMode.empty() || appliedMode == settings.mode) return;
    if (settings.mode == "Handheld") {
        window->showNormal();
        startupGeometry(window.get(), startupMonitor());
    } else {
        window->showMaximized();
    }
    appliedMode = settings.mode;
}

bool App::closeGuard() {
    if (syncRunning) return false;
    return true;
}

bool App::isSyncConfigured() const {
    return false;
}

bool App::isSyncDisabled() const {
    return config::isSyncDisabled();
}

void App::applyChrome() {
    if (!page || !pageHost) return;
    const ScreenChrome chrome = screenChrome(settings.mode, screen);
    const QString background = argb(chrome.background);
    page->setStyleSheet(QStringLiteral("#page { background-color: %1; }").arg(background));
    pageHost->setStyleSheet(QStringLiteral("#pageHost { background-color: %1; }").arg(background));
    if (scroller) {
        scroller->setStyleSheet(QStringLiteral("#scroller { background-color: %1; }").arg(background));
        scroller->setVerticalScrollBarPolicy(chrome.scrollBarHidden ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    }
    page->layout()->setSpacing(chrome.pageSpacing);
    if (ribbon) ribbon->setVisible(chrome.ribbonVisible);
    pageHost->layout()->setContentsMargins(chrome.paddingLeft, chrome.paddingTop, chrome.paddingRight,
                                           chrome.paddingBottom);
    page->layout()->setContentsMargins(0, 0, chrome.inset, 0);
}

}  // namespace pole
