/*
 * Adds one fixed line of text to the content panel; it reads nothing from the draft and handles no
 * input.
 */
#include "ConfigEditor/ui/OtherSections.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace pole {

namespace {

const QString unavailable = QStringLiteral("This section is not available in this version.");

}  // namespace

UnavailableSection::UnavailableSection(SectionHost& host) {
    host.contentPanel()->layout()->addWidget(host.label(unavailable, 14));
}

}  // namespace pole
