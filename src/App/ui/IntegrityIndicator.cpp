/*
 * Runs the database integrity check in the background and shows its outcome as a coloured mark
 * with a flyout. The state lives in checking_ and text_, apart from the widgets, so a mark built
 * during or after a check still shows the right result.
 */
#include "App/ui/IntegrityIndicator.h"

#include "App/HomeModel.h"
#include "App/ui/HomeWidgets.h"
#include "Configuration/Diagnostics.h"
#include "Platform/BackgroundJobs.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <utility>

namespace pole {

IntegrityIndicator::IntegrityIndicator() {
    QObject::connect(&watcher_, &QFutureWatcher<Outcome>::finished, &watcher_, [this] { finish(); });
}

void IntegrityIndicator::check(std::function<std::string()> check) {
    checking_ = true;
    text_ = "Checking";
    paint();
    // The job runs on a pool thread and must not touch widgets; finish() brings its outcome to
    // them. Both catches turn failures into an Outcome, since an escaping exception would be
    // thrown again by result(). A new check replaces the watched future, so an earlier unfinished
    // one is not reported.
    watcher_.setFuture(QtConcurrent::run(&platform::backgroundJobs(), [check = std::move(check)] {
        try {
            return Outcome{check(), false};
        } catch (const std::exception& error) {
            return Outcome{error.what(), true};
        } catch (...) {
            return Outcome{"Integrity check failed", true};
        }
    }));
}

void IntegrityIndicator::finish() {
    const Outcome outcome = watcher_.result();
    if (outcome.failed) diagnostics::log("Database integrity check failed: " + outcome.text);
    checking_ = false;
    text_ = outcome.text;
    paint();
}

void IntegrityIndicator::paint() {
    const QString shown = ui::toQString(text_);
    if (mark_) {
        mark_->setColour(QColor::fromRgba(checking_ ? integrityCheckingColour : integrityMarkColour(text_)));
        mark_->setAccessibleName(QStringLiteral("Database integrity: ") + shown);
    }
    if (flyout_) {
        flyout_->setText(shown);
        flyout_->adjustSize();
    }
}

QWidget* IntegrityIndicator::mark(QWidget* window) {
    // The flyout and timer belong to the window, not to the mark, so those of the previous mark
    // must be removed here.
    release();
    auto* button = new ui::IntegrityMark(QColor::fromRgba(integritySoundColour));
    mark_ = button;

    auto* flyout = new QLabel(window, Qt::ToolTip);
    flyout->setObjectName("integrityFlyout");
    flyout->setTextFormat(Qt::PlainText);
    flyout->setWordWrap(true);
    flyout->setMaximumWidth(260);
    flyout->setMargin(8);
    flyout->setStyleSheet("background-color: #FFFFFF; color: #000000; border: 1px solid #999999;");
    flyout_ = flyout;
    auto* timer = new QTimer(window);
    timer->setInterval(7000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, flyout = QPointer<QLabel>(flyout)] {
        // QTimer repeats by default; stopping it makes each start count once.
        timer->stop();
        if (flyout) flyout->hide();
    });
    timer_ = timer;
    paint();
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, flyout = QPointer<QLabel>(flyout), timer = QPointer<QTimer>(timer)] {
                         if (!timer || !flyout) return;
                         // A second click restarts the count: clicked again after 5 seconds, the
                         // flyout closes 12 seconds after the first click.
                         timer->stop();
                         flyout->adjustSize();
                         // The flyout is a window of its own, so its position is in screen
                         // coordinates.
                         flyout->move(button->mapToGlobal(QPoint(0, button->height())));
                         flyout->show();
                         timer->start();
                     });
    return button;
}

void IntegrityIndicator::release() {
    if (timer_) {
        timer_->stop();
        timer_->deleteLater();
    }
    if (flyout_) {
        flyout_->hide();
        flyout_->deleteLater();
    }
    // deleteLater leaves the objects alive until the event loop runs, so the pointers are cleared
    // at once to keep paint() off them.
    timer_ = nullptr;
    flyout_ = nullptr;
}

}  // namespace pole
