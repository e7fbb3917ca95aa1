/*
 * Installs a configuration package in two worker steps with a question between them. The chosen
 * file is checked and copied, the copy is read on a pool thread, the user confirms, and a second
 * job writes the files. The running program is then reloaded from the installed settings before
 * success is reported. Failures on a worker travel back as text and are thrown again in the
 * coroutine, so a single pair of handlers covers both threads. The busy hold and the working flag
 * cover the worker steps only, not the dialogs.
 */
#include "App/ConfigurationInstallNotice.h"
#include "App/StartupRecords.h"
#include "App/ui/AppServices.h"
#include "App/ui/ConfigurationInstallFlow.h"
#include "App/ui/Dialogs.h"
#include "App/ui/MainWindow.h"
#include "App/ui/ScreenParts.h"
#include "Configuration/Catalogs.h"
#include "Configuration/ConfigurationArchive.h"
#include "Configuration/ConfigurationInstall.h"
#include "Configuration/Files.h"
#include "Configuration/Folders.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "Platform/DurableFile.h"
#include "Platform/FolderSweep.h"
#include "Platform/PrivateFiles.h"
#include "UI/BusyHold.h"
#include "UI/FlagScope.h"
#include "UI/ui/ConfigurationFileChooser.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/VirtualKeyboard.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace pole {
namespace {

namespace fs = std::filesystem;

const QString replaceText = QStringLiteral(
    "Replace customer lists, species, treatments, comment abbreviations, weather, document branding and export "
    "definitions. Inspection records will not be changed. A rollback copy is kept.");
const QString keepText =
    QStringLiteral("Leave unchecked to keep this device\u2019s inspector, GPS, keyboard and other settings.");
const QString syncText = QStringLiteral("This configuration also replaces the sync server and API key.");

// The private copy of the chosen package, removed however the flow ends.
class PrivateCopy {
public:
    PrivateCopy() = default;
    // Copying is barred because two owners would each remove the same file.
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    ~PrivateCopy() {
        // This body runs before the members are destroyed, so the folder hold still stands while
        // the copy is removed. The path is empty when the flow ended before make() was called.
        if (!path_.empty()) removeFileAndSidecars(path_);
    }

    // Copies the package beside "NORV.cfg" in the data folder under a new
    // name; an existing file is never overwritten.
    const fs::path& make(const fs::path& chosen) {
        const fs::path data = dataDirectory();
        if (const std::error_code error = platform::createPrivateFolders(data)) {
            throw std::system_error(error, "create_directories");
        }
        // No sweep of the data folder takes the copy while the flow runs.
        hold_.emplace(data);
        const fs::path target = temporaryPathNextTo(data / "NORV.cfg");
        path_ = target;
        if (!platform::copyToNewPrivateFile(chosen, target)) {
            throw std::system_error(std::make_error_code(std::errc::file_exists), "copy");
        }
        return path_;
    }

private:
    std::optional<platform::FolderHold> hold_;
    fs::path path_;
};

// The result of work on a pool thread, or the text of its failure.
template <typename T>
struct Outcome {
    // T must be default-constructible, since the outcome exists before the work has run.
    T value{};
    std::optional<std::string> failure;

    // Throws the stored text again on the calling side, so a worker's failure reaches the same
    // handlers as one raised in the flow itself. The value is moved out, so call this once.
    T take() {
        if (failure) throw std::runtime_error(*failure);
        return std::move(value);
    }
};

// Runs the work and turns an exception into text, so none leaves the pool job. Work that throws a
// runtime_error with the text "bad file" gives failure "bad file" and a default value, and take()
// then throws that text. The caller names T; Work is deduced.
template <typename T, typename Work>
Outcome<T> runCaught(Work work) {
    // The pool keeps the thread after the work; its OpenSSL state goes now.
    const platform::CryptoThreadScope crypto;
    Outcome<T> outcome;
    try {
        outcome.value = work();
    } catch (const std::exception& error) {
        outcome.failure = error.what();
    } catch (...) {
        outcome.failure = "Unknown error.";
    }
    return outcome;
}

// The check box belongs to the dialog's content, so it is held by a QPointer that turns null when
// the box is destroyed.
struct Confirmation {
    ui::ScopedDialog<> dialog;
    QPointer<QCheckBox> applyDeviceSettings;
};

Confirmation confirmationDialog(QWidget* owner, bool hasSyncIni) {
    Confirmation confirmation{ui::ScopedDialog(owner), nullptr};
    confirmation.dialog->setTitle(QStringLiteral("Install configuration"));
    confirmation.dialog->setPrimaryButtonText(QStringLiteral("Install"));
    confirmation.dialog->setCloseButtonText(QStringLiteral("Cancel"));
    // Cancel is the default button, so installing takes a deliberate choice.
    confirmation.dialog->setDefaultButton(ui::ContentDialogButton::Close);
    QWidget* panel = ui::stackPanel(12);
    ui::append(panel, ui::wrappedText(replaceText));
    confirmation.applyDeviceSettings = ui::check(panel, QStringLiteral("Apply included device settings"), false, {});
    ui::append(panel, ui::wrappedText(keepText));
    if (hasSyncIni) ui::append(panel, ui::wrappedText(syncText));
    confirmation.dialog->setContent(panel);
    return confirmation;
}

// Brings the running program up to the installed configuration.
void reloadAfterInstall(SettingsInForce& inForce, const OpenDatabase& database, const InstallFollowUps& followUps,
                        bool deviceSettingsApplied, Mode keptMode) {
    followUps.resetWeather();
    DeviceSettings loaded = readSettings(settingsPath());
    // Without the included device settings, the mode in force before the install overrides
    // whatever the settings file says.
    if (!deviceSettingsApplied) loaded.mode = modeText(keptMode);
    inForce.use(std::move(loaded));
    // This has to come after the settings are put in force, because the keyboard follows them.
    followUps.applyKeyboardSetting();
    // With no database open there is nothing to update here, and the reload is complete without
    // it.
    if (Database* records = database.get()) {
        records->setRecordDefaults(inForce.settings().inspector, inForce.settings().timeZone);
        records->setGpsEnabled(inForce.settings().gpsEnabled);
        installBrandCatalogs(*records, assetsDirectory());
    }
}

}  // namespace

ConfigurationInstallFlow::ConfigurationInstallFlow(Parts parts, InstallFollowUps followUps)
    : parts_(parts), followUps_(std::move(followUps)) {}

QCoro::Task<> ConfigurationInstallFlow::installConfiguration() {
    const Parts parts = parts_;
    if (parts.busy.busy() || parts.dialogs.dialogOpen()) co_return;
    if (parts.dialogs.keyboard()) parts.dialogs.keyboard()->hide();

    // Declared outside the try block so that the copy outlasts both worker jobs and is removed on
    // each way out, early returns included.
    PrivateCopy copy;
    // Tells the failure notice whether the error came before or after the install job succeeded.
    bool installed = false;
    std::optional<std::string> failure;
    try {
        const std::optional<fs::path> chosen =
            co_await parts.services.fileChooser->choose(parts.dialogs.window(), ui::configurationFileRequest({}));
        // A cancelled choice ends the flow without a message; nothing has been copied yet.
        if (!chosen) co_return;
        // Only a file can be a package: a folder, a pipe or a link that leads
        // nowhere cannot be read as one.
        std::error_code error;
        const bool isFile = fs::is_regular_file(*chosen, error);
        const std::uintmax_t size = isFile ? fs::file_size(*chosen, error) : 0;
        if (!isFile || error) throw std::runtime_error("Cannot read " + chosen->filename().string());
        // The size is tested before the copy is made, so an oversized package is not duplicated
        // first. A file of exactly the maximum size passes.
        if (size > config::maxArchiveBytes) {
            throw std::runtime_error("NORV.cfg exceeds the 24 MB limit.");
        }
        const fs::path package = copy.make(*chosen);

        Outcome<config::ImportedConfiguration> imported;
        {
            // Both guards end with this block, before the question is shown.
            const BusyHold busy = parts_.busy.hold();
            const FlagScope working(working_);
            // Named, not a temporary of the co_await expression, which g++ 12 destroys twice.
            QFuture<Outcome<config::ImportedConfiguration>> work =
                QtConcurrent::run(&platform::backgroundJobs(), [package] {
                    return runCaught<config::ImportedConfiguration>(
                        [&] { return config::importConfigurationArchive(package); });
                });
            imported = co_await work;
        }
        config::ImportedConfiguration set = imported.take();

        Confirmation confirmation = confirmationDialog(parts.dialogs.window(), set.hasSyncIni);
        if (co_await parts.dialogs.showDialog(*confirmation.dialog) != ui::ContentDialogResult::Primary) co_return;
        // The box is read before the dialog is reset below, as it goes with the dialog. A box that
        // no longer exists counts as unticked.
        const bool apply = confirmation.applyDeviceSettings && confirmation.applyDeviceSettings->isChecked();
        confirmation.dialog.reset();
        // Noted before the install, because the reload replaces the settings this is read from.
        const Mode keptMode = parts.inForce.mode();
        const config::Locations locations{assetsDirectory(), dataDirectory(), settingsPath()};

        Outcome<bool> done;
        {
            const BusyHold busy = parts_.busy.hold();
            const FlagScope working(working_);
            // The job owns its data: the paths are copied and the files moved into it. The lambda
            // is mutable so that it can move the files on to the installer, which works since it
            // runs once.
            QFuture<Outcome<bool>> work = QtConcurrent::run(
                &platform::backgroundJobs(), [locations, files = std::move(set.files), apply]() mutable {
                    return runCaught<bool>([&] {
                        config::installConfiguration(locations, std::move(files), apply);
                        return true;
                    });
                });
            done = co_await work;
        }
        // If the job failed, take() throws before the assignment, so `installed` stays false and
        // the notice is built for an install that did not finish.
        installed = done.take();

        reloadAfterInstall(parts.inForce, parts.database, followUps_, apply, keptMode);
        followUps_.settingsReplaced();
        co_await parts.dialogs.showMessage(
            QStringLiteral("Configuration installed"),
            QStringLiteral("Configuration is ready. Existing inspection records were retained."));
        // Compared after the reload, which has put the former mode back unless the device settings
        // were applied. The follow-up is therefore for a package whose settings brought another
        // mode.
        if (parts.inForce.mode() != keptMode) followUps_.layoutChanged();
        if (!followUps_.settingsWindowOpen()) followUps_.showHome();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "Unknown error.";
    }
    // The handlers only store the text, and the notice is built here in one place for either kind
    // of failure.
    if (!failure) co_return;
    const InstallFailureNotice notice = installFailureNotice(installed, *failure);
    // The message is not awaited, so the flow can end, and the private copy go, while it is still
    // on screen.
    parts.dialogs.notify(ui::toQString(notice.title), ui::toQString(notice.text));
}

}  // namespace pole
