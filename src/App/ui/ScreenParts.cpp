#include "App/ui/ScreenParts.h"

#include <QLabel>

#include <utility>

namespace pole {

void StatusLine::attach(QLabel* line) {
    line_ = line;
}

void StatusLine::show(const QString& text) {
    if (!line_) return;
    line_->setText(text);
    line_->show();
}

void StatusLine::write(const QString& text) {
    if (line_) line_->setText(text);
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
