#pragma once

#include "Platform/HttpsTransport.h"
#include "Sync/SyncLogin.h"
#include "UI/BusyHold.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;
class QWidget;

namespace pole::ui {

// What the login dialog needs of the application.
struct AuthenticationContext {
    QWidget* owner = nullptr;  // the main window, owner of the dialog
    DialogPresenter presenter;
    bool handheld = false;  // image buttons instead of text buttons
    std::filesystem::path iconsFolder;  // the handheld settings icons
    sync::StoredLogin* login = nullptr;  // the application's
    std::shared_ptr<platform::HttpsTransport> transport;
    // False while the application is busy or a dialog is open.
    std::function<bool()> canBegin;
    // Busy while the login runs.
    std::function<BusyHold()> holdBusy;
    // The message dialog (title, text) for a failed login.
    std::function<QCoro::Task<>(QString, QString)> showMessage;
    // The stored login was forgotten (to refresh what shows its state).
    std::function<void()> loginForgotten;
    // A login succeeded: the server's name for the user becomes the inspector.
    std::function<void(const std::string& inspector)> signedIn;
};

// The "AUTHENTICATION" dialog: user name, PIN, accept and dismiss.
class AuthenticationDialog {
public:
    AuthenticationDialog(QWidget* owner, bool handheld, const std::filesystem::path& iconsFolder,
                         const std::string& storedUser);
    ~AuthenticationDialog();
    AuthenticationDialog(const AuthenticationDialog&) = delete;
    AuthenticationDialog& operator=(const AuthenticationDialog&) = delete;

    ContentDialog& dialog() { return *dialog_; }
    bool accepted() const { return accepted_; }
    // The typed pair; empties the PIN box.
    sync::Credentials takeCredentials();

private:
    ScopedDialog<> dialog_;
    QLineEdit* userName_ = nullptr;
    QLineEdit* pin_ = nullptr;
    bool accepted_ = false;
};

// Shows the dialog and logs in with what was typed (on a worker thread),
// storing the login, or says why it failed.
QCoro::Task<> authenticate(AuthenticationContext context);

inline constexpr const char* authenticationFailedTitle = "Authentication failed";

}  // namespace pole::ui
