#pragma once

#include "Configuration/DeviceSettings.h"
#include "Platform/HttpsTransport.h"
#include "Sync/SyncCredentials.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

class QWidget;

namespace pole {
class Database;
}

namespace pole::ui {

// One sync: asks what to do (tablet layout), checks the stored login with
// the server, then uploads the records (a decision per record the server
// already holds; the device cleared only after a verified receipt) or
// downloads the server's records (merged or replacing the device's). Each
// network or database step runs on a worker thread behind a busy dialog.
// `run` completes normally after success or when the user declines a
// question, and with the failing step's exception otherwise.
class SyncFlow {
public:
    SyncFlow(QWidget* element, Database& database, std::filesystem::path dataFolder, DeviceSettings settings,
             sync::Credentials credentials, std::function<void()> forgetLogin, DialogPresenter presenter,
             std::shared_ptr<platform::HttpsTransport> transport);
    ~SyncFlow();
    SyncFlow(const SyncFlow&) = delete;
    SyncFlow& operator=(const SyncFlow&) = delete;

    // On the UI thread; the flow must outlive the task.
    QCoro::Task<> run();

    QWidget* element() const { return element_; }

private:
    // One busy step: a dialog without buttons while `work` runs on a worker
    // thread; completes with what the work threw.
    QCoro::Task<> step(QString title, std::function<void()> work);
    // After the login check; `server` carries the session.
    QCoro::Task<> upload(SyncSettings& server);
    QCoro::Task<> download(SyncSettings& server);

    QPointer<QWidget> element_;
    Database& database_;
    std::filesystem::path dataFolder_;
    DeviceSettings settings_;
    sync::Credentials login_;
    std::function<void()> forgetLogin_;
    DialogPresenter presenter_;
    std::shared_ptr<platform::HttpsTransport> transport_;
};

// A new dialog of the flow with the title.
ScopedDialog<> dialogFor(const SyncFlow& flow, const QString& title);

// The busy step's line.
inline constexpr const char* syncWaitText = "Please wait. Keep the application open.";

}  // namespace pole::ui
