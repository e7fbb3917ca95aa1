/*
 * Builds the branding form on the host's content panel and writes each edit into the draft. The
 * handlers share one Company: a text or the switch changes a member, then store() passes on the
 * whole struct. Logo changes go through setLogo and removeLogo instead, after which the section is
 * shown again, so that a new form is read from the draft.
 */
#include "ConfigEditor/ui/CompanySection.h"

#include "ConfigEditor/BrandingDraft.h"
#include "UI/ui/ConfigurationFileChooser.h"
#include "UI/ui/Widgets.h"

#include <QBuffer>
#include <QImageReader>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <exception>

namespace pole {
namespace {

using ui::toQString;

const QString failedTitle = QStringLiteral("Unable to complete");
constexpr int textLength = 256;
constexpr int previewHeight = 130;
// A wide logo is made narrower so that it fits a handheld's window.
constexpr int previewWidth = 320;

// The member pointer says which string of Company a box edits, so addText serves every row.
struct CompanyText {
    const char* caption;
    std::string config::Company::*member;
};

// The form's rows, left and right; the last row has only the left box.
const CompanyText rows[][2] = {
    {{"Company name", &config::Company::name}, {"Telephone", &config::Company::phone}},
    {{"Address line 1", &config::Company::address1}, {"Address line 2", &config::Company::address2}},
    {{"City", &config::Company::city}, {"State / region", &config::Company::state}},
    {{"Postal code", &config::Company::postalCode}, {"Email", &config::Company::email}},
};
const CompanyText website{"Website", &config::Company::website};

// Runs inside the widgets' change handlers, so a refusal is shown here rather than thrown through
// them. The shared Company keeps the refused value, and the next edit tries to store it again.
void store(SectionHost& host, const config::Company& company) {
    try {
        config::storeCompany(host.draft(), company);
    } catch (const std::exception& failure) {
        // The draft keeps its former branding.
        host.showMessage(failedTitle, toQString(failure.what()));
    }
}

// The handler copies the shared pointer and the member pointer, but refers to the host, which must
// outlive the box.
void addText(SectionHost& host, QWidget* panel, const std::shared_ptr<config::Company>& company,
             const CompanyText& field) {
    const QString caption = QString::fromUtf8(field.caption);
    QLineEdit* box = ui::text(panel, caption, (*company).*field.member, textLength,
                              [&host, company, member = field.member](std::string now) {
                                  (*company).*member = std::move(now);
                                  store(host, *company);
                              },
                              false, {});
    box->setAccessibleDescription(caption);
}

// The logo scaled uniformly to the preview's height (or less, to fit its
// width) as it is decoded; nothing when the bytes are no image.
QLabel* logoPreview(const config::Bytes& bytes) {
    // The array is a copy of the bytes; the buffer points at it and the reader at the buffer, so
    // they are declared in that order.
    QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Taken before any pixels are decoded; an empty size also stands for bytes that are no
    // readable image.
    const QSize size = reader.size();
    if (size.isEmpty()) return nullptr;
    // Fits the logo in a 320 by 130 box: 1000 x 200 becomes 320 x 64, and 400 x 400 becomes 130 x
    // 130. A small logo is enlarged, so 50 x 50 also becomes 130 x 130.
    reader.setScaledSize(size.scaled(QSize(previewWidth, previewHeight), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) return nullptr;
    auto* preview = new QLabel;
    preview->setPixmap(QPixmap::fromImage(image));
    // A wide logo is lower than this; the label keeps the full height and centres it vertically.
    preview->setFixedHeight(previewHeight);
    preview->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    preview->setAccessibleName(QStringLiteral("Company logo"));
    return preview;
}

// The company is taken by value, so this coroutine keeps its own copy while the chooser is open,
// whatever happens to the form meanwhile.
Detached chooseLogo(SectionHost& host, config::Company company) {
    try {
        const auto chosen =
            co_await host.fileChooser().choose(host.contentPanel()->window(), ui::configurationFileRequest({false, true}));
        // No value means that nothing was chosen, so the draft stays as it is.
        if (!chosen) co_return;
        config::setLogo(host.draft(), std::move(company), *chosen);
        host.showSection("company");
    } catch (const std::exception& failure) {
        host.showMessage(failedTitle, toQString(failure.what()));
    }
}

}  // namespace

// draftCompany runs before any widget is added, so a branding that cannot be read leaves no
// half-built form.
CompanySection::CompanySection(SectionHost& host)
    : company_(std::make_shared<config::Company>(config::draftCompany(host.draft()))) {
    QWidget* panel = host.contentPanel();
    const auto append = [panel](QWidget* child) { panel->layout()->addWidget(child); };
    append(host.label(QStringLiteral("This branding appears on exported pole reports, invoices and time sheets. "
                                     "Fenwold logos inside NORV remain unchanged."),
                      14));

    const std::shared_ptr<config::Company> company = company_;
    ui::check(panel, QStringLiteral("Use custom document branding"), company->enabled, [&host, company](bool on) {
        company->enabled = on;
        store(host, *company);
    });
    for (const auto& row : rows) {
        // The boxes are made in a temporary panel and then set side by side. ui::columns has to
        // take them over before the delete, since a QWidget deletes its remaining children with
        // itself.
        QWidget* pair = ui::stackPanel();
        for (const CompanyText& field : row) addText(host, pair, company, field);
        append(ui::columns(pair, {1, 1}, 8));
        delete pair;
    }
    addText(host, panel, company, website);

    const config::FileSet& files = host.draft().files();
    const auto logo = files.find(company->logo);
    // The logo is a file name within the draft's set; without a name, or without that file, no
    // preview is shown.
    if (!company->logo.empty() && logo != files.end()) {
        if (QLabel* preview = logoPreview(logo->second)) append(preview);
    }
    append(host.button(QStringLiteral("Choose logo (PNG / JPEG)"), [&host, company] { chooseLogo(host, *company); },
                       plainButtonColour));
    append(host.button(QStringLiteral("Remove custom logo"),
                       [&host, company] {
                           *company = config::removeLogo(host.draft(), *company);
                           host.showSection("company");
                       },
                       plainButtonColour));
}

}  // namespace pole
