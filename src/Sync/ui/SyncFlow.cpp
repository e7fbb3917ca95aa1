/*
 * Leads the user through one sync as a chain of dialogs and blocking steps. run settles the
 * direction and checks the credentials, then hands the same server settings, which carry the
 * session, to upload or download. Each blocking piece goes through step, which runs it on a worker
 * thread behind a busy dialog and throws its error again in the coroutine, so a failure ends the
 * flow and reaches whoever awaits run. The steps' lambdas use the coroutine's locals by reference,
 * which holds because step does not finish before its work has.
 */
#include "Sync/ui/SyncFlow.h"

#include "Configuration/Diagnostics.h"
#include "Configuration/Files.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "Platform/FolderSweep.h"
#include "Records/Database.h"
#include "Sync/SyncSteps.h"
#include "Sync/SyncTransport.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace pole::ui {
namespace {

namespace fs = std::filesystem;

// The busy step's dialog: no button, and neither Esc nor closing the window
// takes it away while its work runs.
class BusyDialog : public ContentDialog {
public:
    using ContentDialog::ContentDialog;
    // finished_ must be set first, because reject() is ignored until then. A dialog that is not
    // visible has nothing to close.
    void finish() {
        finished_ = true;
        if (isVisible()) reject();
    }
    void reject() override {
        if (finished_) ContentDialog::reject();
    }

private:
    bool finished_ = false;
};

QLabel* message(const QString& text) {
    QLabel* line = wrappedText(text);
    line->setAccessibleName(text);
    return line;
}

// Deletes the download file and its companions whichever way the branch
// ends; the data folder is held meanwhile, so no sweep takes the file.
struct DownloadFile {
    // Declared before path on purpose: the destructor's body removes the file first and the hold
    // is released after it, so the file is gone before another run can sweep the folder.
    platform::FolderHold hold;
    fs::path path;
    ~DownloadFile() { removeFileAndSidecars(path); }
};

}  // namespace

SyncFlow::SyncFlow(QWidget* element, Database& database, fs::path dataFolder, DeviceSettings settings,
                   sync::Credentials credentials, std::function<void()> forgetLogin, DialogPresenter presenter,
                   std::shared_ptr<platform::HttpsTransport> transport)
    : element_(element),
      database_(database),
      dataFolder_(std::move(dataFolder)),
      settings_(std::move(settings)),
      login_(std::move(credentials)),
      forgetLogin_(std::move(forgetLogin)),
      presenter_(std::move(presenter)),
      transport_(std::move(transport)) {}

SyncFlow::~SyncFlow() = default;

// The close button starts without a text; the callers set their own.
ScopedDialog<> dialogFor(const SyncFlow& flow, const QString& title) {
    ScopedDialog dialog(flow.element());
    dialog->setTitle(title);
    dialog->setCloseButtonText(QString());
    return dialog;
}

QCoro::Task<> SyncFlow::step(QString title, std::function<void()> work) {
    ScopedDialog<BusyDialog> dialog(element_);
    dialog->setTitle(title);
    dialog->setCloseButtonText(QString());
    QWidget* panel = stackPanel(12);
    auto* ring = new QProgressBar;
    // Equal limits make a QProgressBar show endless activity instead of a percentage.
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setAccessibleName(QStringLiteral("Working"));
    append(panel, ring);
    append(panel, message(QString::fromUtf8(syncWaitText)));
    dialog->setContent(panel);

    // Shown while the work runs; awaited once it is done.
    const QCoro::Task<ContentDialogResult> shown = presenter_(*dialog);
    // The error comes back as a value, not as a throw out of the wait below. That way the dialog
    // is closed and awaited after a failure just as after a success.
    QFuture<std::exception_ptr> running =
        QtConcurrent::run(&platform::backgroundJobs(), [work = std::move(work)]() -> std::exception_ptr {
            const platform::CryptoThreadScope crypto;
            try {
                work();
            } catch (...) {
                return std::current_exception();
            }
            return nullptr;
        });
    const std::exception_ptr failure = co_await running;
    // The dialog may have been destroyed with its owner while the work ran.
    if (dialog) dialog->finish();
    co_await shown;
    // Thrown last, when the busy dialog has ended, so a message the caller shows does not compete
    // with it.
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<> SyncFlow::run() {
    bool uploading = true;
    // In any other mode no question is asked and the run is an upload.
    if (settings_.mode == "Tablet") {
        const auto choose = dialogFor(*this, QStringLiteral("SYNC DATA"));
        choose->setPrimaryButtonText(QStringLiteral("Upload"));
        choose->setSecondaryButtonText(QStringLiteral("Download"));
        choose->setCloseButtonText(QStringLiteral("Cancel"));
        const ContentDialogResult answer = co_await presenter_(*choose);
        if (answer == ContentDialogResult::None) co_return;
        uploading = answer == ContentDialogResult::Primary;
    }
    SyncSettings server;
    try {
        co_await step(QStringLiteral("Checking NORV Server credentials"), [&] {
            server = sync::checkCredentials(*transport_, dataFolder_, login_);
        });
    } catch (const sync::HttpError& error) {
        // 401 says the server refused the login, so the stored one is forgotten. Another status,
        // or a connection failure, says nothing about the login and leaves it stored. The error
        // goes on to the caller in each case.
        if (error.status() == 401 && forgetLogin_) forgetLogin_();
        throw;
    }
    if (uploading) {
        co_await upload(server);
    } else {
        co_await download(server);
    }
}

QCoro::Task<> SyncFlow::upload(SyncSettings& server) {
    sync::UploadInProgress upload;
    co_await step(QStringLiteral("Backing up and preparing upload"), [&] {
        upload = sync::prepareUpload(*transport_, server, database_, dataFolder_, settings_.inspector);
    });

    // setDecision changes the commit fields, not the conflicts, so this loop may run on while
    // answers are recorded. Without conflicts it goes straight to the commit.
    for (const auto& [uid, pole] : upload.prepared.conflicts) {
        const auto ask = dialogFor(*this, QStringLiteral("Record already exists"));
        ask->setContent(message(QStringLiteral("Pole: ") + toQString(pole) + QStringLiteral("\nUID: ") + toQString(uid)));
        ask->setPrimaryButtonText(QStringLiteral("Replace"));
        ask->setSecondaryButtonText(QStringLiteral("Skip"));
        ask->setCloseButtonText(QStringLiteral("Cancel entire operation"));
        // The preselected button is the one that gives up the upload, so a record on the server is
        // replaced only by a deliberate choice.
        ask->setDefaultButton(ContentDialogButton::Close);
        const ContentDialogResult answer = co_await presenter_(*ask);
        // Cancelling drops the answers already given. With three conflicts and a cancel at the
        // second, no commit is sent, the prepared upload is withdrawn and the device keeps its
        // records.
        if (answer == ContentDialogResult::None) {
            co_await step(QStringLiteral("Cancelling upload"),
                          [&] { sync::cancelUpload(*transport_, server, upload); });
            co_return;
        }
        // Only Replace and Skip are left here, so anything but Primary means skip.
        sync::setDecision(upload.prepared.commit, uid, answer == ContentDialogResult::Primary);
    }

    co_await step(QStringLiteral("Uploading and verifying records"),
                  [&] { sync::commitUpload(*transport_, server, database_, upload); });

    const auto done = dialogFor(*this, QStringLiteral("Sync complete"));
    done->setContent(message(QStringLiteral("Upload verified. Device inspection records cleared.\nBackup retained:\n") +
                             QString::fromStdString(upload.package.path.string())));
    done->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await presenter_(*done);
}

QCoro::Task<> SyncFlow::download(SyncSettings& server) {
    const auto ask = dialogFor(*this, QStringLiteral("Download PIN"));
    QWidget* panel = stackPanel(12);
    QLineEdit* box = text(panel, QStringLiteral("PIN"), std::string(), 12, nullptr, false, nullptr);
    box->setEchoMode(QLineEdit::Password);
    box->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    box->setAccessibleDescription(box->accessibleName());
    ask->setContent(panel);
    ask->setInitialFocus(box);
    ask->setPrimaryButtonText(QStringLiteral("Download"));
    ask->setCloseButtonText(QStringLiteral("Cancel"));
    const ContentDialogResult answer = co_await presenter_(*ask);
    // The box is emptied whatever the answer was, which leaves this string as the flow's own copy
    // of the PIN.
    std::string pin = toUtf8(box->text());
    box->clear();
    if (answer != ContentDialogResult::Primary) {
        // downloadBackup wipes the PIN once it is sent; a cancelled download does not get that
        // far, so it is wiped here.
        sync::wipe(pin);
        co_return;
    }

    // Must come before the hold below: the cleaning leaves a held folder alone, and this run's own
    // hold would count as one.
    sync::removeStaleDownloads(dataFolder_);
    const DownloadFile file{platform::FolderHold(dataFolder_), sync::newDownloadPath(dataFolder_)};
    std::string expectedDigest;
    std::vector<std::string> deviceRecords;
    co_await step(QStringLiteral("Authorizing and downloading"), [&] {
        sync::downloadBackup(*transport_, server, login_.username, pin, file.path);
        // The device's records as they stand right after the download; the
        // import refuses to run over any change made since.
        expectedDigest = database_.recordDigest();
        for (const Inspection& record : database_.searchInspections("")) deviceRecords.push_back(record.uuid);
    });

    bool erase = false;
    std::map<std::string, int> keep;
    // With no records on the device there is nothing to choose: erase stays false, keep stays
    // empty, and the download is merged.
    if (!deviceRecords.empty()) {
        const auto choose = dialogFor(*this, QStringLiteral("Records already on this device"));
        choose->setContent(message(QStringLiteral("Merge adds only new UUIDs and keeps existing records. Erase replaces "
                                                  "device inspection records with the server download.")));
        choose->setPrimaryButtonText(QStringLiteral("Merge"));
        choose->setSecondaryButtonText(QStringLiteral("Erase device records first"));
        choose->setCloseButtonText(QStringLiteral("Cancel"));
        const ContentDialogResult how = co_await presenter_(*choose);
        // Leaving here changes no record, and the downloaded file is removed as file goes out of
        // scope.
        if (how == ContentDialogResult::None) co_return;
        erase = how == ContentDialogResult::Secondary;
        // Filled for both choices; erase tells applyDownload which one was made. In a merge on a
        // device holding A and B, a download with A and C adds C and leaves the device's A as it
        // is.
        for (const std::string& uuid : deviceRecords) keep[uuid] = 1;
    }

    co_await step(QStringLiteral("Applying downloaded records"), [&] {
        // expectedDigest dates from before the question above. A record edited while that dialog
        // was open changes the digest, and the download is then refused instead of being applied
        // over the edit.
        const SyncImportCounts counts = sync::applyDownload(database_, file.path, dataFolder_, keep, erase, expectedDigest);
        diagnostics::log("Sync download applied: " + std::to_string(counts.inserted) + " added, " +
                         std::to_string(counts.updated) + " replaced, " + std::to_string(counts.skipped) + " kept");
    });

    // Reached only when the import did not throw, since step passes its error on.
    const auto done = dialogFor(*this, QStringLiteral("Download complete"));
    done->setContent(message(QStringLiteral("Device records updated. Server records were not changed.")));
    done->setCloseButtonText(QStringLiteral("Dismiss"));
    co_await presenter_(*done);
}

}  // namespace pole::ui
