#pragma once

#include "ConfigEditor/Draft.h"
#include "ConfigEditor/ScratchFolder.h"
#include "ConfigEditor/ui/EditorServices.h"
#include "ConfigEditor/ui/SectionHost.h"
#include "UI/BusyHold.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/FileChooser.h"
#include "UI/ui/ScopedDialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QWidget;

namespace pole {

class Database;
class EditorWindow;

namespace ui {
class InvoiceDesigner;
}

// The configuration editor's application object: what every section
// shares (the window, the dialog presenter, the draft, the folders, the
// busy and close flags and the status line) and the entry points of its
// buttons. Sections are views of their own that reach it through
// SectionHost. Everything runs on the UI thread.
class Editor : private SectionHost {
public:
    explicit Editor(EditorServices services = EditorServices::system());
    ~Editor() override;
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // Start-up: folders, the device settings, the draft, the scratch folder
    // and the window, which shows the customers. Throws the first failure.
    void onLaunched();

    config::Draft& draft() override;

    void showSection(std::string key) override;

    // The presenter: one dialog at a time, None at once while busy; busy is
    // set while its dialog is open.
    QCoro::Task<ui::ContentDialogResult> showDialog(ui::ContentDialog& dialog) override;
    void showMessage(const QString& title, const QString& text) override;
    QCoro::Task<bool> ask(QString title, QString text, QString action) override;
    FailureReporter failureReporter() override;

private:
    // Top buttons.
    void save();
    Detached revertUnsaved();
    Detached restorePrevious();
    // Shows the invoice designer in place of the sections; the database is
    // opened on first use and kept. closeInvoices is the designer's way back.
    void openInvoices();
    void closeInvoices();

    QWidget* contentPanel() override;
    QPushButton* button(const QString& label, std::function<void()> action, QColor colour) override;
    QLabel* label(const QString& text, int fontSize) override;
    ui::ScopedDialog<> makeDialog(const QString& title) override;
    void setStatus(const QString& text) override;
    // What the section left reported belongs to it; unsaved edits are the
    // whole draft's and still show.
    void leaveStatus();
    const std::string& currentSection() const override { return currentSection_; }
    void selectEntry(int index) override;
    ui::FileChooser& fileChooser() override { return *services_.fileChooser; }

    void buildWindow();
    QWidget* navigation();
    void placeWindow();
    void clearContent();
    void markSection();
    // True when the window may close now; otherwise asks (confirmClose).
    bool closeGuard();
    Detached confirmClose();
    void windowClosed();
    Detached message(QString title, QString text);

    EditorServices services_;
    std::unique_ptr<EditorWindow> window_;
    QPointer<QWidget> content_;
    QPointer<QLabel> status_;
    std::filesystem::path dataFolder_;
    std::optional<config::ScratchFolder> scratch_;
    std::unique_ptr<config::Draft> draft_;
    std::unique_ptr<SectionView> section_;
    std::unique_ptr<Database> database_;
    std::shared_ptr<ui::InvoiceDesigner> designer_;
    std::string currentSection_ = "Customers.xml";
    // The navigation button of each section, checked while its section shows.
    std::map<std::string, QPointer<QPushButton>> sectionButtons_;
    BusyCount busy_;
    bool closeConfirmed_ = false;
};

}  // namespace pole
