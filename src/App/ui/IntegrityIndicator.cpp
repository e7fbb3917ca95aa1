#include "App/ui/IntegrityIndicator.h"

#include "App/HomeModel.h"
#include "App/ui/HomeWidgets.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QTimer>

namespace pole {

void IntegrityIndicator::settle() {
    if (pending_.valid()) text = pending_.get();
}

QWidget* IntegrityIndicator::mark(QWidget* window) {
    settle();
    release();
    auto* button = new ui::IntegrityMark(QColor::fromRgba(integrityMarkColour(text)));
    const QString shown = ui::toQString(text);
    button->setAccessibleName(QStringLiteral("Database integrity: ") + shown);

    auto* flyout = new QLabel(shown, window, Qt::ToolTip);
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
        timer->stop();
        if (flyout) flyout->hide();
    });
    timer_ = timer;
    QObject::connect(button, &QPushButton::clicked, button,
                     [button, flyout = QPointer<QLabel>(flyout), timer = QPointer<QTimer>(timer)] {
                         if (!timer || !flyout) return;
                         timer->stop();
                         flyout->adjustSize();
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
    timer_ = nullptr;
    flyout_ = nullptr;
}

}  // namespace pole
