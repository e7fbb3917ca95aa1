/*
 * Asks for a user name and PIN and logs in with them. authenticate shows the dialog, takes the
 * typed pair out of it and checks its format, then runs the login on a worker thread and reports
 * the outcome through the callbacks of its context. The widgets are touched only outside the
 * worker's job. A badly formed pair forgets the stored login at once, whereas a failed login does
 * so only when its outcome asks for it.
 */
#include "Sync/ui/AuthenticationDialog.h"

#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QLineEdit>
#include <QPushButton>
#include <QSizePolicy>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace pole::ui {
namespace {

constexpr const char* acceptStyle =
    "QPushButton, QPushButton:hover, QPushButton:pressed { background-color: rgb(20, 115, 55); color: white;"
    " border: none; border-radius: 4px; }";

QPushButton* textButton(const QString& text) {
    auto* button = new QPushButton(text);
    button->setAccessibleName(text);
    button->setMinimumHeight(48);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

}  // namespace

AuthenticationDialog::AuthenticationDialog(QWidget* owner, bool handheld, const std::filesystem::path& iconsFolder,
                                           const std::string& storedUser)
    : dialog_(owner) {
    dialog_->setTitle(QStringLiteral("AUTHENTICATION"));
    dialog_->setCloseButtonText(QString());
    QWidget* panel = stackPanel(12);
    userName_ = text(panel, QStringLiteral("USERNAME"), storedUser, 12, nullptr, false, nullptr);
    pin_ = text(panel, QStringLiteral("PIN"), std::string(), 12, nullptr, false, nullptr);
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    for (QLineEdit* box : {userName_, pin_}) box->setAccessibleDescription(box->accessibleName());

    QPushButton* accept = nullptr;
    QPushButton* dismiss = nullptr;
    if (handheld) {
        accept = graphicButton(iconsFolder / "Save Back alt.png", QStringLiteral("Accept authentication"), 80);
        dismiss = graphicButton(iconsFolder / "dismiss.png", QStringLiteral("Dismiss"), 80);
        for (QPushButton* button : {accept, dismiss}) button->setMinimumHeight(48);
    } else {
        accept = textButton(QStringLiteral("ACCEPT"));
        accept->setStyleSheet(acceptStyle);
        dismiss = textButton(QStringLiteral("DISMISS"));
    }
    QWidget* row = stackPanel(0, Qt::Horizontal);
    append(row, accept);
    append(row, dismiss);
    append(panel, columns(row, {1, 1}, 8));
    // Deleting a widget deletes its children, so the buttons must have moved out of the row by
    // now; they are still used below.
    delete row;

    // Turns null when the dialog is destroyed, so a late click does nothing.
    QPointer<ContentDialog> dialog = dialog_.pointer();
    // Accepting also closes the dialog through reject(), so its result does not tell the two
    // buttons apart. accepted_ does, and has to be set before the dialog closes.
    QObject::connect(accept, &QPushButton::clicked, accept, [this, dialog] {
        accepted_ = true;
        if (dialog) dialog->reject();
    });
    QObject::connect(dismiss, &QPushButton::clicked, dismiss, [dialog] {
        if (dialog) dialog->reject();
    });
    dialog_->setContent(panel);
    dialog_->setInitialFocus(userName_);
}

AuthenticationDialog::~AuthenticationDialog() {
    // The box goes away with the dialog, so it may be touched only while the dialog still exists.
    if (dialog_) pin_->clear();
}

// Reads the boxes, so it must be called while the dialog exists. A second call would find the PIN
// empty.
sync::Credentials AuthenticationDialog::takeCredentials() {
    sync::Credentials typed(toUtf8(userName_->text()), toUtf8(pin_->text()));
    pin_->clear();
    return typed;
}

// The context is taken by value so that it lives in the coroutine across every wait. What it
// points to, such as login, must outlive the coroutine by other means.
QCoro::Task<> authenticate(AuthenticationContext context) {
    if (!context.login || !context.canBegin() || context.login->isDisabled()) co_return;
    std::string storedUser;
    // Only the name is filled in; the PIN has to be typed each time.
    if (const auto stored = context.login->load()) storedUser = stored->username;
    AuthenticationDialog form(context.owner, context.handheld, context.iconsFolder, storedUser);
    co_await context.presenter(form.dialog());
    if (!form.accepted()) co_return;

    sync::Credentials typed = form.takeCredentials();
    // Nothing has been sent yet at this point, but the stored login is dropped all the same.
    if (!sync::isValidCredentialFormat(typed)) {
        context.login->forget();
        if (context.loginForgotten) context.loginForgotten();
        co_await context.showMessage(QString::fromUtf8(authenticationFailedTitle),
                                     QStringLiteral("Enter 4\u201312 uppercase letters for USERNAME and 4\u201312 digits for PIN."));
        co_return;
    }

    BusyHold busy = context.holdBusy();
    // Named, not a temporary of the co_await expression, which g++ 12 destroys twice.
    QFuture<sync::LoginOutcome> work = QtConcurrent::run(
        &platform::backgroundJobs(),
        [transport = context.transport, login = context.login, typed = std::move(typed)]() mutable {
            const platform::CryptoThreadScope crypto;
            // The job shares ownership of the transport, but login is a plain pointer and must
            // stay valid until the job ends. The lambda is mutable so that the typed pair can be
            // moved on instead of copied.
            return sync::logIn(*transport, *login, std::move(typed));
        });
    const sync::LoginOutcome outcome = co_await work;
    // Released before a message is shown or signedIn is called, not at the end of the coroutine,
    // so the application is not kept busy while a message waits to be closed.
    busy.release();

    if (!outcome.succeeded()) {
        if (outcome.forget) {
            context.login->forget();
            if (context.loginForgotten) context.loginForgotten();
        }
        co_await context.showMessage(QString::fromUtf8(authenticationFailedTitle), toQString(outcome.failure));
        co_return;
    }
    context.login->signedIn();
    context.signedIn(outcome.inspector);
}

}  // namespace pole::ui
