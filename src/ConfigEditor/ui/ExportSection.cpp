/*
 * Offers exporting the draft as a package, loading a package into the draft and restoring the
 * previous configuration. The constructor only builds the controls; the work runs in two
 * coroutines that pause at each dialog and continue with the user's answer. Both reach the draft,
 * the dialogs and the status line through the host, which must outlive them. Cancelling a dialog
 * ends the coroutine without a message, while a failure in the archive work is shown in one.
 */
#include "ConfigEditor/ui/ExportSection.h"

#include "ConfigEditor/ConfigurationPackage.h"
#include "ConfigEditor/Draft.h"
#include "Configuration/ConfigurationArchive.h"
#include "UI/ui/ConfigurationFileChooser.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>

namespace pole {
namespace {

namespace fs = std::filesystem;
using ui::toQString;

// True when anything (a file, a folder, a link) has the name; a failure
// other than "not found" throws.
bool nameTaken(const fs::path& path) {
    std::error_code error;
    // Looks at the name itself without following a link, so a link whose target is gone still
    // counts as taken.
    const fs::file_status status = fs::symlink_status(path, error);
    // A missing file may also set the error code; that is the ordinary free-name case and must not
    // throw.
    if (error && error != std::errc::no_such_file_or_directory) throw fs::filesystem_error("status", path, error);
    return fs::exists(status);
}

}  // namespace

ExportSection::ExportSection(SectionHost& host, std::shared_ptr<ui::FileChooser> chooser,
                             std::function<void()> restorePrevious) {
    QWidget* panel = host.contentPanel();
    QLayout* layout = panel->layout();
    layout->addWidget(host.label(QStringLiteral("Export a portable NORV.cfg file for installation on handheld and "
                                                "tablet devices. The filename is fixed; choose its destination folder."),
                                 14));
    layout->addWidget(host.label(
        QStringLiteral("Included: Customers, Species, Treatments, Comment Abbreviations, Weather, Company Branding, "
                       "logo, settings.xml, Excel and Access export definitions. Device settings and export "
                       "definitions are included unchanged and cannot be edited here."),
        14));
    // The click handler keeps this guarded pointer, which turns null if the box is destroyed; the
    // export then leaves the sync settings out.
    QPointer<QCheckBox> includeSync = ui::check(panel, QStringLiteral("Include sync server and API key"), false, {});
    // Without a sync.ini in the draft there is nothing to include, so the box stays unchecked and
    // cannot be ticked.
    includeSync->setEnabled(host.draft().files().contains("sync.ini"));
    layout->addWidget(host.button(
        QStringLiteral("EXPORT NORV.cfg"),
        [&host, chooser, includeSync] { exportArchive(host, chooser, includeSync && includeSync->isChecked()); },
        mainButtonColour));
    layout->addWidget(host.button(QStringLiteral("Open an existing NORV.cfg"),
                                  [&host, chooser] { openArchive(host, chooser); }, plainButtonColour));
    layout->addWidget(host.button(QStringLiteral("Restore previous saved configuration"), std::move(restorePrevious),
                                  plainButtonColour));
}

// The chooser is taken by value so that the coroutine holds its own share while it is suspended in
// a dialog.
Detached exportArchive(SectionHost& host, std::shared_ptr<ui::FileChooser> chooser, bool includeSync) {
    const std::optional<fs::path> folder =
        co_await chooser->choose(host.contentPanel()->window(), ui::configurationFileRequest({.pickFolder = true}));
    if (!folder) co_return;
    try {
        const fs::path target = *folder / "NORV.cfg";
        // Asked before anything is written, so declining leaves the existing package as it was.
        if (nameTaken(target)) {
            const bool replace = co_await host.ask(QStringLiteral("Replace NORV.cfg?"),
                                                   QStringLiteral("A configuration already exists in that folder."),
                                                   QStringLiteral("Replace"));
            if (!replace) co_return;
        }
        // Fetched after the last dialog has closed, so the export takes the draft as it stands
        // then, unsaved edits included.
        config::Draft& draft = host.draft();
        config::exportConfigurationArchive(draft.locations(), target, draft.files(), includeSync,
                                           draft.scratchFolder());
        host.setStatus(QStringLiteral("Exported ") + toQString(target.string()));
    } catch (const std::exception& failure) {
        host.showMessage(QStringLiteral("Export failed"), toQString(failure.what()));
    }
}

Detached openArchive(SectionHost& host, std::shared_ptr<ui::FileChooser> chooser) {
    // Agreeing discards nothing yet: the draft changes only at replaceWith, so cancelling the file
    // chooser afterwards still keeps the edits.
    if (host.draft().isDirty()) {
        const bool discard =
            co_await host.ask(QStringLiteral("Discard unsaved changes?"), QString(), QStringLiteral("Discard"));
        if (!discard) co_return;
    }
    try {
        const std::optional<fs::path> chosen =
            co_await chooser->choose(host.contentPanel()->window(), ui::configurationFileRequest({}));
        if (!chosen) co_return;
        // The whole package is read before the draft is touched; if this throws, the draft stays
        // as it was and the message below appears.
        config::ImportedConfiguration imported = config::importConfigurationArchive(*chosen);
        host.draft().replaceWith(std::move(imported.files));
        // Shows the section again now that the draft has other files, and the status text follows
        // as the last step.
        host.showSection("export");
        host.setStatus(QStringLiteral("Loaded configuration as a draft. Save to NORV to apply it locally, or export it."));
    } catch (const std::exception& failure) {
        host.showMessage(QStringLiteral("Cannot open configuration"), toQString(failure.what()));
    }
}

}  // namespace pole
