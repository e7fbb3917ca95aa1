#include "App/HomeModel.h"
#include "App/ui/App.h"
#include "App/ui/HomeWidgets.h"
#include "App/ui/MainWindow.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Records/HeaderRules.h"
#include "UI/ui/Widgets.h"

#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTimer>

#include <system_error>

namespace pole {
namespace {

struct Branding {
    std::filesystem::path logo;
    QString name;
};

// The company logo and name when branding is on and its logo exists,
// else the program's own.
Branding homeBranding() {
    Branding branding{assetsDirectory() / "fenwoldLogo_Color.png", QStringLiteral("Fenwold")};
    try {
        const std::filesystem::path file = config::companyBrandingPath();
        if (file.empty()) return branding;
        const config::Company company = config::readCompanyBranding(file);
        if (company.enabled && !company.logo.empty()) {
            const std::filesystem::path candidate = file.parent_path() / company.logo;
            std::error_code error;
            const auto status = std::filesystem::status(candidate, error);
            if (error && error != std::errc::no_such_file_or_directory) {
                throw std::filesystem::filesystem_error("Cannot read the company logo", candidate, error);
            }
            if (std::filesystem::is_regular_file(status)) branding = {candidate, ui::toQString(company.name)};
        }
    } catch (const std::exception& error) {
        diagnostics::log(std::string("Home branding unavailable: ") + error.what());
    }
    return branding;
}

std::filesystem::path homeIconFolder() {
    return assetsDirectory() / "icons" / "handheld" / "homescreen" / "optimized";
}

}  // namespace

void App::showHome(std::optional<std::int64_t> recordId) {
    applyWindowMode();
    screen = "home";
    screenFrame(QStringLiteral("HOME"));
    beginScreen();
    if (!database) throw std::runtime_error("Local records are not open.");

    const std::string headerMessages = validateRecordHeader(current, false);
    const HomeModel model =
        homeModel(current, database->searchInspections(""), recordId, settings.inspector, headerMessages);

    auto* panel = ui::stackPanel(12);
    panel->setObjectName("homePanel");
    const Branding branding = homeBranding();
    // The panel is indented by 14; the logo alone starts at the left edge.
    auto* band = new ui::HomeBand(branding.logo, branding.name, homeIntegrityIndicator(), handheldIcon(), 14);
    ui::append(panel, band);

    auto* rows = ui::stackPanel(12);
    rows->layout()->setContentsMargins(14, 0, 0, 0);
    QFont taglineFont;
    taglineFont.setPixelSize(20);
    taglineFont.setBold(true);
    auto* tagline = new ui::FittedText(QStringLiteral("NOTED OBSERVATIONS\nRECORDS AND VERIFICATION"), taglineFont);
    tagline->setObjectName("tagline");
    ui::append(rows, tagline);

    QWidget* start = homeGraphic(model.start.image, ui::toQString(model.start.caption), [this] { startInspection(); },
                                 QString(), true, true);
    start->setVisible(model.start.shown);
    ui::append(rows, start);

    auto* count = ui::wrappedText(ui::toQString(model.recordsLine));
    count->setObjectName("recordCount");
    count->setStyleSheet("color: #000000;");
    ui::append(rows, count);
    ui::append(rows, recordSummary(model.navigation.selected(), model.afterDeleteId));

    const auto showRecord = [this](std::optional<std::int64_t> id) {
        return [this, id] {
            if (id) showHome(id);
        };
    };
    auto* navigation = ui::stackPanel(0);
    ui::append(navigation, homeGraphic(model.previous.image, ui::toQString(model.previous.caption),
                                       showRecord(model.previous.target), QStringLiteral("PREV"),
                                       model.previous.enabled, false));
    QWidget* edit = homeGraphic(model.edit.image, ui::toQString(model.edit.caption),
                                [this, id = model.edit.target] { editRecord(id); }, QStringLiteral("EDIT"),
                                model.edit.enabled, false);
    ui::append(navigation, edit);
    ui::append(navigation, homeGraphic(model.next.image, ui::toQString(model.next.caption),
                                       showRecord(model.next.target), QStringLiteral("NEXT"), model.next.enabled,
                                       false));
    QWidget* navigationRow = ui::columns(navigation, {1, 1, 1}, 8);
    delete navigation;
    edit->setVisible(model.edit.shown);
    ui::append(rows, navigationRow);

    auto* places = ui::stackPanel(0);
    // The header, file and settings screens are not part of this build yet:
    // their buttons show their state but take no clicks.
    ui::append(places, homeGraphic(model.header.image, ui::toQString(model.header.caption), [] {},
                                   QStringLiteral("HEADER"), false, false));
    ui::append(places, homeGraphic("file.png", QStringLiteral("File"), [] {}, QStringLiteral("FILE"), false, false));
    ui::append(places, homeGraphic(model.settings.image, ui::toQString(model.settings.caption), [] {},
                                   QStringLiteral("SETTINGS"), false, false));
    QWidget* placesRow = ui::columns(places, {1, 1, 1}, 8);
    delete places;
    ui::append(rows, placesRow);

    ui::append(rows, homeGraphic("exit.png", QStringLiteral("Exit"),
                                 [this] {
                                     if (window) window->close();
                                 },
                                 QString(), true, true));
    ui::append(panel, rows);
    static_cast<QBoxLayout*>(panel->layout())->addStretch(1);

    auto* fill = new QWidget;
    fill->setObjectName("homeLayout");
    auto* fillLayout = new QVBoxLayout(fill);
    fillLayout->setContentsMargins(0, 0, 0, 0);
    fillLayout->addWidget(panel, 0, Qt::AlignTop);
    homeFill = fill;
    fill->setMinimumHeight(scroller ? std::max(0, scroller->viewport()->height()) : 0);
    ui::append(content, fill);
}

bool App::saveCurrentInspection() {
    try {
        database->saveInspection(current);
        return true;
    } catch (const std::exception& error) {
        if (statusText) statusText->setText(QStringLiteral("Save failed: ") + ui::toQString(error.what()));
        return false;
    }
}

void App::startInspection() {
    if (!validateRecordHeader(current, false).empty()) return;
    try {
        if (current.id == 0 || current.status != InspectionStatus::Draft) {
            current = database->createInspection(current.id != 0 ? std::optional<std::int64_t>(current.id)
                                                                 : std::nullopt);
        }
        if (saveCurrentInspection()) showHome(current.id);
    } catch (const std::exception& error) {
        notify(QStringLiteral("Cannot create inspection"), ui::toQString(error.what()));
    }
}

void App::editRecord(std::optional<std::int64_t> recordId) {
    if (!recordId) return;
    if (busy) {
        notify(QStringLiteral("Please wait"), QStringLiteral("Wait for the current GPS or camera operation to finish."));
        return;
    }
    try {
        current = database->loadInspection(*recordId);
        showHome(current.id);
    } catch (const std::exception& error) {
        notify(QStringLiteral("Cannot open record"), ui::toQString(error.what()));
    }
}

QWidget* App::homeGraphic(const std::string& imageFile, const QString& caption, std::function<void()> action,
                          const QString& label, bool enabled, bool large) {
    QWidget* panel = ui::stackPanel(2);
    auto* button = new ui::HomeImageButton(homeIconFolder() / imageFile, large);
    button->setEnabled(enabled);
    button->setAccessibleName(caption);
    button->setToolTip(caption);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action) action();
    });
    ui::append(panel, button);
    if (!label.isEmpty()) {
        auto* text = new QLabel(label);
        text->setTextFormat(Qt::PlainText);
        text->setAlignment(Qt::AlignHCenter);
        text->setStyleSheet("color: #000000;");
        ui::append(panel, text);
    }
    return panel;
}

QWidget* App::homeIntegrityIndicator() {
    auto* button = new ui::IntegrityMark(QColor::fromRgba(integrityMarkColour(integrityText)));
    const QString text = ui::toQString(integrityText);
    button->setAccessibleName(QStringLiteral("Database integrity: ") + text);

    auto* flyout = new QLabel(text, window.get(), Qt::ToolTip);
    flyout->setObjectName("integrityFlyout");
    flyout->setTextFormat(Qt::PlainText);
    flyout->setWordWrap(true);
    flyout->setMaximumWidth(260);
    flyout->setMargin(8);
    flyout->setStyleSheet("background-color: #FFFFFF; color: #000000; border: 1px solid #999999;");
    integrityFlyout = flyout;
    auto* timer = new QTimer(window.get());
    timer->setInterval(7000);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, flyout = QPointer<QLabel>(flyout)] {
        timer->stop();
        if (flyout) flyout->hide();
    });
    integrityTimer = timer;
    QObject::connect(button, &QPushButton::clicked, button, [this, button] {
        if (!integrityTimer || !integrityFlyout) return;
        integrityTimer->stop();
        integrityFlyout->adjustSize();
        integrityFlyout->move(button->mapToGlobal(QPoint(0, button->height())));
        integrityFlyout->show();
        integrityTimer->start();
    });
    return button;
}

QWidget* App::handheldIcon() {
    return ui::modeIcon(assetsDirectory(), "Handheld", [] {}, 32);
}

}  // namespace pole
