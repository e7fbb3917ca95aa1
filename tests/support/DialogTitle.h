#pragma once

#include "UI/ui/ContentDialog.h"

#include <QLabel>
#include <QLayout>
#include <QString>

namespace norv::test {

// The title a content dialog shows: the text of the label at the top of it.
inline QString titleOf(const pole::ui::ContentDialog* dialog) {
    QLayoutItem* top = dialog && dialog->layout() ? dialog->layout()->itemAt(0) : nullptr;
    const auto* label = top ? qobject_cast<const QLabel*>(top->widget()) : nullptr;
    return label ? label->text() : QString();
}

}  // namespace norv::test
