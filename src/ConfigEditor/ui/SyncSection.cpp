#include "ConfigEditor/ui/SyncSection.h"

#include "ConfigEditor/Draft.h"
#include "ConfigEditor/SyncConnection.h"
#include "Platform/BackgroundJobs.h"
#include "Platform/CryptoThreadScope.h"
#include "Platform/HttpsTransport.h"
#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>

namespace pole {
namespace {

using ui::toQString;
using ui::toUtf8;

const std::string syncIni = "sync.ini";
const std::string syncDisabled = "sync-disabled.txt";


// Shows the key while the button is held down, as a peek reveal does.
QPushButton* revealButton(QLineEdit* key) {
    auto* reveal = new QPushButton(QStringLiteral("Show"));
    reveal->setAccessibleName(QStringLiteral("Show API key"));
    reveal->setMinimumHeight(formControlMinimumHeight);
    QObject::connect(reveal, &QPushButton::pressed, key, [key] { key->setEchoMode(QLineEdit::Normal); });
    QObject::connect(reveal, &QPushButton::released, key, [key] { key->setEchoMode(QLineEdit::Password); });
    return reveal;
}

}  // namespace

SyncSection::SyncSection(SectionHost& host, SyncTestServices services) {
    QWidget* panel = host.contentPanel();
    QLayout* layout = panel->layout();
    config::Draft& draft = host.draft();

    ui::check(panel, QStringLiteral("Disable Sync and Authorization checks."), draft.files().contains(syncDisabled),
              [&draft](bool on) {
                  if (on)
                      draft.setFile(syncDisabled, config::bytesOf("1\n"));
                  else
                      draft.removeFile(syncDisabled);
              });
    layout->addWidget(host.label(QStringLiteral("The API key grants sync access. It is masked here, but an exported "
                                                "NORV.cfg containing it is not encrypted. Share it only with intended "
                                                "testers."),
                                 14));

    config::SyncFormValues values;
    if (const auto found = draft.files().find(syncIni); found != draft.files().end()) {
        values = config::readSyncFormValues(found->second, draft.scratchFolder());
    }
    QPointer<QLineEdit> endpoint = ui::text(panel, QStringLiteral("HTTPS server endpoint"), values.endpoint, 2048, {},
                                            false, {});
    QWidget* keyRow = ui::stackPanel(8, Qt::Horizontal);
    QPointer<QLineEdit> key = ui::text(keyRow, QStringLiteral("API key"), values.key, 64, {}, false, {});
    key->setEchoMode(QLineEdit::Password);
    auto* keyLayout = static_cast<QBoxLayout*>(keyRow->layout());
    keyLayout->setStretch(0, 1);
    keyLayout->addWidget(revealButton(key), 0, Qt::AlignBottom);
    layout->addWidget(keyRow);

    const auto store = [&draft, endpoint, key] {
        if (endpoint && key) draft.setFile(syncIni, config::bytesOf(config::syncIniText(toUtf8(endpoint->text()), toUtf8(key->text()))));
    };
    QObject::connect(endpoint, &QLineEdit::textChanged, endpoint, store);
    QObject::connect(key, &QLineEdit::textChanged, key, store);

    layout->addWidget(host.button(
        QStringLiteral("Test connection"),
        [&host, services, endpoint, key] {
            if (endpoint && key) testConnection(host, services, toUtf8(endpoint->text()), toUtf8(key->text()));
        },
        plainButtonColour));
    layout->addWidget(host.label(QStringLiteral("Test connection checks HTTPS and API access using a temporary server "
                                                "challenge. It does not upload, download, or delete inspection records."),
                                 14));
    layout->addWidget(host.button(QStringLiteral("Remove sync configuration from this draft"),
                                  [&host] {
                                      host.draft().removeFile(syncIni);
                                      host.showSection("sync");
                                  },
                                  plainButtonColour));
}

Detached testConnection(SectionHost& host, SyncTestServices services, std::string endpoint, std::string key) {
    BusyHold busy = services.holdBusy();
    host.setStatus(QStringLiteral("Testing sync connection\u2026"));
    // Named, not a temporary of the co_await expression, which g++ 12 destroys twice.
    QFuture<std::string> work = QtConcurrent::run(
        &platform::backgroundJobs(),
        [transport = services.transport, scratch = host.draft().scratchFolder(), endpoint = std::move(endpoint),
         key = std::move(key)] {
            const platform::CryptoThreadScope crypto;
            return config::testSyncConnection(*transport, scratch, endpoint, key);
        });
    const std::string failure = co_await qCoro(work).waitForFinished();
    busy.release();
    if (failure.empty()) {
        host.setStatus(QStringLiteral("Connection succeeded. No inspection records were transferred."));
    } else {
        host.setStatus(QStringLiteral("Connection failed."));
        host.showMessage(QStringLiteral("Connection failed"), toQString(failure));
    }
}

}  // namespace pole
