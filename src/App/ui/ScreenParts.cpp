#include "App/ui/ScreenParts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>

#include <utility>

namespace pole {

namespace {

// Scrolls the page under the line, once it is laid out with its new text,
// so that the line is in view: it reports what the person just did.
void revealLater(QLabel* line) {
    if (!line || line->text().isEmpty()) return;
    QTimer::singleShot(0, line, [line] {
        if (!line->isVisible()) return;
        for (QWidget* up = line->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QScrollArea*>(up);
            if (!area || !area->widget() || !area->widget()->isAncestorOf(line)) continue;
            // The page grows with the line's text only as its layouts settle.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            area->ensureWidgetVisible(line, 0, 8);
            return;
        }
    });
}

}  // namespace

void StatusLine::attach(QLabel* line) {
    line_ = line;
}

void StatusLine::show(const QString& text) {
    if (!line_) return;
    line_->setText(text);
    line_->show();
    revealLater(line_);
}

void StatusLine::write(const QString& text) {
    if (!line_) return;
    line_->setText(text);
    revealLater(line_);
}

void StatusLine::setVisible(bool visible) {
    if (line_) line_->setVisible(visible);
}

void SettingsInForce::use(DeviceSettings loaded) {
    loaded.mode = normalizeMode(loaded);
    mode_ = parseMode(loaded.mode);
    settings_ = std::move(loaded);
}

void OpenDatabase::use(std::unique_ptr<Database> opened) {
    database_.reset();
    database_ = std::move(opened);
}

}  // namespace pole
