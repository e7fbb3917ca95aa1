#include "ConfigEditor/ui/OtherSections.h"

#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QWidget>

namespace pole {

namespace {

const QString unavailable = QStringLiteral("This section is not available in this version.");

}  // namespace

ExportSection::ExportSection(SectionHost& host, std::function<void()> restorePrevious) {
    QLayout* layout = host.contentPanel()->layout();
    layout->addWidget(
        host.label(QStringLiteral("Exporting and opening NORV.cfg packages are not available in this version."), 14));
    layout->addWidget(host.button(QStringLiteral("Restore previous saved configuration"), std::move(restorePrevious),
                                  QColor(0xD3, 0xD7, 0xDC)));
}

UnavailableSection::UnavailableSection(SectionHost& host) {
    host.contentPanel()->layout()->addWidget(host.label(unavailable, 14));
}

}  // namespace pole
