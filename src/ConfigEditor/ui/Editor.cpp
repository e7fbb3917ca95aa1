/*
 * Runs the editor's window and hosts its sections. Start-up makes the scratch folder, loads the
 * draft, builds the window and shows the first list. The sections work on that one draft through
 * the SectionHost interface, and its dirty listener updates the status line. While busy_ is held,
 * button clicks and further showDialog calls are turned away. Questions are coroutines, so the
 * code after a co_await runs later, from the event loop. The invoice designer borrows the content
 * panel until closeInvoices shows the section again.
 */
#include "ConfigEditor/ui/Editor.h"

#include "ConfigEditor/EditorCommand.h"
#include "ConfigEditor/Sections.h"
#include "ConfigEditor/ui/CompanySection.h"
#include "ConfigEditor/ui/EditorFrame.h"
#include "ConfigEditor/ui/EditorWindow.h"
#include "ConfigEditor/ui/ExtensionDesigner.h"
#include "ConfigEditor/ui/ExportSection.h"
#include "ConfigEditor/ui/ListSection.h"
#include "ConfigEditor/ui/SyncSection.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Diagnostics.h"
#include "Configuration/Folders.h"
#include "Invoice/designer/ItemEditing.h"
#include "Invoice/designer/ui/InvoiceDesigner.h"
#include "Platform/DurableFile.h"
#include "Records/Database.h"
#include "UI/WidgetRules.h"
#include "UI/ui/DialogPresenter.h"
#include "UI/ui/NumericDialog.h"
#include "UI/ui/Widgets.h"

#include <QCoreApplication>
#include <QApplication>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalBlocker>
#include <QScrollArea>
#include <QSize>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace pole {
namespace {

// The smallest window the invoice designer fits whole.
constexpr QSize designerMinimumSize(1200, 700);

namespace fs = std::filesystem;

QString unsavedStatus() { return QStringLiteral("Unsaved changes. Save to NORV or export NORV.cfg."); }

using ui::toQString;

const QColor plainColour(0xD3, 0xD7, 0xDC);
const QColor mainColour(0x1E, 0x82, 0x41);

// "&" marks a shortcut in a button text; the editor's captions mean it as text.
QString buttonText(const QString& caption) {
    // Works on a copy because replace changes the string in place: "Company & Branding" becomes
    // "Company && Branding", which Qt draws with a single ampersand.
    QString text = caption;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Whatever the lookup reports, the caller gets one fixed sentence that can be shown as it stands.
std::filesystem::path editorAssetsFolder() {
    try {
        return assetsDirectory();
    } catch (const std::exception&) {
        throw std::runtime_error("Cannot locate editor assets.");
    }
}

}  // namespace

Editor::Editor(EditorServices services) : services_(std::move(services)) {}

Editor::~Editor() {
    // Views and dialogs go before the draft they point at.
    designer_.reset();
    section_.reset();
    // The window goes last of the three, since the views work on widgets inside it.
    window_.reset();
}

// Each step needs the earlier ones: the scratch folder needs dataFolder_, the draft needs the
// scratch path, and the window's close guard reads the draft. An exception ends the start-up and
// passes to the caller.
void Editor::onLaunched() {
    dataFolder_ = dataDirectory();
    diagnostics::configureLogFolder(dataFolder_, "NORVconfig");
    diagnostics::log("Configuration editor launched");
    if (const std::error_code ec = platform::createPrivateFolders(dataFolder_)) {
        throw fs::filesystem_error("create_directories", dataFolder_, ec);
    }
    const fs::path programFolder = editorAssetsFolder();
    config::setConfigurationFolders(programFolder, dataFolder_);
    // Seeds the data folder's "settings.xml" from the program folder once.
    const fs::path deviceSettings = settingsPath();

    scratch_.emplace(dataFolder_);
    draft_ = std::make_unique<config::Draft>(config::Locations{programFolder, dataFolder_, deviceSettings},
                                             scratch_->path());
    try {
        draft_->load();
    } catch (...) {
        // A start-up that cannot read the draft leaves no folder behind.
        scratch_->remove();
        // Ends the hold on "configuration" before the folder itself is removed below.
        scratch_.reset();
        std::error_code ignored;
        fs::remove(dataFolder_ / "configuration", ignored);  // only when empty
        // The clean-up reports its own errors to `ignored`, so the caller sees the failure that
        // load() raised.
        throw;
    }
    // The listener writes to status_, which buildWindow makes, so nothing may mark the draft dirty
    // in between.
    draft_->setDirtyListener([this] { setStatus(unsavedStatus()); });

    buildWindow();
    placeWindow();
    // Placed a second time because the frame's size may still be unknown before the window is
    // first shown.
    window_->setFirstActivation([this] { placeWindow(); });
    showSection("Customers.xml");
    window_->show();
    window_->activateWindow();
    diagnostics::log("Configuration editor window activated");
}

config::Draft& Editor::draft() { return *draft_; }

QWidget* Editor::contentPanel() { return content_; }

void Editor::buildWindow() {
    window_ = std::make_unique<EditorWindow>([this] { return closeGuard(); }, [this] { windowClosed(); });
    window_->setWindowTitle(QStringLiteral("NORV Configuration Editor"));
    window_->setWindowIcon(QIcon(toQString((editorAssetsFolder() / "icons" / "NORVconfig.png").string())));
    content_ = ui::stackPanel(14);
    content_->setObjectName(QStringLiteral("contentPanel"));
    status_ = label(QStringLiteral("Edit configuration, then save it locally or export NORV.cfg."), 14);
    status_->setObjectName(QStringLiteral("status"));
    status_->setAccessibleName(status_->text());
    auto* root = new EditorFrame(navigation(), content_, status_);
    // setCentralWidget gives the window ownership of the frame, so root is not deleted here.
    window_->setCentralWidget(root);
}

// Buttons appear in the table's order. An entry has either a section or an action: with an empty
// section it becomes a plain button that runs the action, otherwise a checkable one that shows the
// section.
QWidget* Editor::navigation() {
    struct Command {
        QString label;
        QColor colour;
        std::function<void()> action;  // of a button that shows no section
        std::string section;           // the section it shows, if any
    };
    const std::vector<Command> commands{
        {QStringLiteral("Customers"), plainColour, {}, "Customers.xml"},
        {QStringLiteral("Species"), plainColour, {}, "SpeciesBrands.xml"},
        {QStringLiteral("Original Treatments"), plainColour, {}, "TreatBrands.xml"},
        {QStringLiteral("Comment Abbreviations"), plainColour, {}, "comment-abbrv.xml"},
        {QStringLiteral("Weather"), plainColour, {}, "Weather.xml"},
        {QStringLiteral("Company & Branding"), plainColour, {}, "company"},
        {QStringLiteral("Sync Server"), plainColour, {}, "sync"},
        {QStringLiteral("Export Configuration"), plainColour, {}, "export"},
        {QStringLiteral("SAVE TO NORV"), mainColour, [this] { save(); }, {}},
        {QStringLiteral("REVERT UNSAVED"), plainColour, [this] { revertUnsaved(); }, {}},
        {QStringLiteral("Invoices"), plainColour, [this] { openInvoices(); }, {}},
        {QStringLiteral("EXT FIELDS"), plainColour, {}, "extensions"},
    };
    QWidget* column = ui::stackPanel(8);
    ui::append(column, label(QStringLiteral("NORV Configuration"), 21));
    for (const Command& command : commands) {
        if (command.section.empty()) {
            ui::append(column, button(command.label, command.action, command.colour));
            continue;
        }
        // A section's button is checked while its section shows. A click and
        // an assistive tool's toggle (which clicks nothing) both toggle it,
        // so the section is shown (or shown again) on the toggle alone.
        QPushButton* control = button(command.label, [] {}, command.colour);
        control->setCheckable(true);
        // The key is copied into the handler, because the table is a local that is gone by the
        // time a button is toggled.
        QObject::connect(control, &QPushButton::toggled, control, [this, key = command.section] {
            if (!busy_.busy()) {
                try {
                    showSection(key);
                } catch (const std::exception& failure) {
                    showMessage(QStringLiteral("Unable to complete"), toQString(failure.what()));
                }
            }
            // Runs after a refused or failed switch too, because the click has already flipped the
            // button. Clicking the checked button, for example, unchecks it, and this checks it
            // again.
            markSection();
        });
        sectionButtons_[command.section] = control;
        ui::append(column, control);
    }
    // The stretch takes up spare height, which keeps the buttons together at the top.
    static_cast<QBoxLayout*>(column->layout())->addStretch(1);
    return column;
}

// Centres the window with at least 12 pixels free on each side, up to 1100 by 820. On a 1920 x
// 1080 area at the origin it is placed at (410, 130); on 800 x 600 it becomes 776 x 576 at (12,
// 12).
void Editor::placeWindow() {
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The sizes are the whole window's, its frame included once the window
    // manager has framed it.
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    const int frameWidth = frame.width() - client.width();
    const int frameHeight = frame.height() - client.height();
    const int width = std::min(area.width() - 24, 1100);
    const int height = std::min(area.height() - 24, 820);
    // resize() takes the size without the frame, while move() places the frame's corner, so the
    // frame is subtracted here alone.
    window_->resize(width - frameWidth, height - frameHeight);
    window_->move(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2);
}

// The view is destroyed before the widgets it worked with. takeAt hands over the layout item,
// which is deleted here; the item does not own its widget, so that is dealt with separately.
void Editor::clearContent() {
    section_.reset();
    QLayout* layout = content_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        // The clicked button may be among them: it goes once its signal is done.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            // Leaves the panel at once, so that showSection's search for children to show does not
            // find widgets that are still waiting for deletion.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

void Editor::markSection() {
    for (const auto& [key, control] : sectionButtons_) {
        if (!control) continue;
        // Without the blocker, setChecked would emit toggled, and that handler would show a
        // section and come back here.
        const QSignalBlocker quiet(control);
        control->setChecked(key == currentSection_);
    }
}

void Editor::showSection(std::string key) {
    // An unknown key throws here, before the current section or its widgets are touched.
    const config::Section& section = config::findSection(key);
    // Showing the same section again keeps the status line, so its message survives a redraw;
    // moving to another section replaces it.
    if (key != currentSection_) leaveStatus();
    // Set before the view is built, so a section whose view fails is still the current one, and
    // its button stays checked.
    currentSection_ = key;
    markSection();
    clearContent();
    content_->layout()->addWidget(label(toQString(std::string(section.title)), 26));
    // Shown now rather than on the next pass of the event loop, also when
    // the view fails and only its title stands.
    const auto show = qScopeGuard([this] {
        static_cast<QBoxLayout*>(content_->layout())->addStretch(0);
        for (QWidget* child : content_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A child that its view has explicitly hidden stays hidden; the others have had no
            // show or hide call yet.
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) child->show();
        }
        // The keyboard goes on in the new section (the old one's controls are gone).
        ui::focusFirstControl(*content_);
    });
    SectionHost& host = *this;
    switch (section.kind) {
    case config::SectionKind::List: section_ = std::make_unique<ListSection>(host, key); break;
    case config::SectionKind::Export:
        section_ = std::make_unique<ExportSection>(host, services_.fileChooser, [this] { restorePrevious(); });
        break;
    case config::SectionKind::Company: section_ = std::make_unique<CompanySection>(host); break;
    case config::SectionKind::Extensions: section_ = std::make_unique<ExtensionDesigner>(host); break;
    case config::SectionKind::Sync:
        // The view gets the means to hold busy_, so the editor's buttons can be kept from acting
        // while a connection test runs.
        section_ = std::make_unique<SyncSection>(
            host, SyncTestServices{services_.transport, [this] { return busy_.hold(); }});
        break;
    }
}

void Editor::selectEntry(int index) {
    // No view exists while the invoice designer is open, and the call then does nothing.
    if (section_) section_->selectEntry(index);
}

QPushButton* Editor::button(const QString& caption, std::function<void()> action, QColor colour) {
    auto* result = new QPushButton(buttonText(caption));
    result->setAccessibleName(caption);
    result->setMinimumHeight(formControlMinimumHeight);
    result->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Picks a readable caption: the green main colour has a lightness of about 80 and gets white
    // text, the grey plain colour about 215 and gets black.
    const QColor text = colour.lightness() < 128 ? Qt::white : Qt::black;
    // The sheet's black border is the focus frame: the style's own frame
    // (outline) takes the caption's colour, white on the dark fills.
    result->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid #8A9096;"
                                         " border-radius: 4px; padding: 7px 12px; }"
                                         "QPushButton:hover { border-color: #1E1E1E; }"
                                         "QPushButton:focus { border: 2px solid #000000; padding: 6px 11px; outline: none; }"
                                         "QPushButton:pressed { background: %3; }")
                              .arg(colour.name(), text.name(), colour.darker(115).name()));
    // Clicks during a busy spell are dropped without a message. The catch covers what an action
    // does before it returns; one that is a coroutine returns at its first suspension, so it has
    // to report later failures itself.
    QObject::connect(result, &QPushButton::clicked, result, [this, action = std::move(action)] {
        if (busy_.busy()) return;
        try {
            action();
        } catch (const std::exception& failure) {
            showMessage(QStringLiteral("Unable to complete"), toQString(failure.what()));
        }
    });
    return result;
}

QLabel* Editor::label(const QString& text, int fontSize) {
    QLabel* result = ui::wrappedText(text);
    QFont font = result->font();
    font.setPixelSize(fontSize);
    result->setFont(font);
    return result;
}

// Sizes follow the window: at 1100 wide, 1036 is available, so the dialog may span 440 to 760. At
// 400 wide, 336 is both the least and the greatest width. Below 344 the limit stays at 280.
ui::ScopedDialog<> Editor::makeDialog(const QString& title) {
    ui::ScopedDialog dialog(window_.get());
    dialog->setTitle(title);
    dialog->setCloseButtonText(QStringLiteral("Dismiss"));
    // Return in a field presses the primary button, once there is one.
    dialog->setDefaultButton(ui::ContentDialogButton::Primary);
    const int available = content_ ? content_->window()->width() - 64 : 760;
    const int width = std::clamp(available, 280, 760);
    // Wide enough for the entry boxes to show their text, never wider than allowed.
    dialog->setMinimumWidth(std::min(440, width));
    dialog->setMaximumWidth(width);
    return dialog;
}

QCoro::Task<ui::ContentDialogResult> Editor::showDialog(ui::ContentDialog& dialog) {
    // A second dialog is refused, not queued; the caller gets the same None as for a dialog closed
    // without a choice.
    if (busy_.busy()) co_return ui::ContentDialogResult::None;
    // The hold lives in the coroutine's frame, so it ends after the dialog has closed, also when
    // showing it throws.
    const BusyHold open = busy_.hold();
    co_return co_await ui::showContentDialog(dialog);
}

void Editor::showMessage(const QString& title, const QString& text) { message(title, text); }

// The texts are taken by value and the dialog is a local, so both last in the coroutine's frame
// until it is closed. It opens directly instead of through showDialog, which would drop the
// message while another dialog is open.
Detached Editor::message(QString title, QString text) {
    ui::ScopedDialog dialog = makeDialog(title);
    dialog->setContent(label(text, 14));
    dialog->open();
    co_await dialog->closed();
}

FailureReporter Editor::failureReporter() {
    return [this](const std::string& text) { showMessage(QStringLiteral("Unable to complete"), toQString(text)); };
}

// Drops the passing message of the section being left, but puts the notice back while changes are
// unsaved.
void Editor::leaveStatus() { setStatus(draft_->isDirty() ? unsavedStatus() : QString()); }

void Editor::setStatus(const QString& text) {
    status_->setText(text);
    status_->setAccessibleName(text);
}

// A failed save throws past the status text and is shown by the button's handler, so success is
// reported only after save() has returned.
void Editor::save() {
    draft_->save();
    setStatus(QStringLiteral("Saved to NORV. Restart a running NORV instance to refresh all cached lists. Device "
                             "settings were preserved."));
}

QCoro::Task<bool> Editor::ask(QString title, QString text, QString action) {
    ui::ScopedDialog dialog = makeDialog(title);
    if (!text.isEmpty()) dialog->setContent(label(text, 14));
    dialog->setPrimaryButtonText(action);
    dialog->setCloseButtonText(QStringLiteral("Cancel"));
    // Each question asks before something that cannot be undone: Return
    // keeps things as they are.
    dialog->setDefaultButton(ui::ContentDialogButton::Close);
    dialog->setInitialFocus(dialog->closeButton());
    dialog->open();
    const ui::ContentDialogResult result = co_await dialog->closed();
    // Cancel and every other way of closing count as a no; only the primary button gives true.
    co_return result == ui::ContentDialogResult::Primary;
}

Detached Editor::revertUnsaved() {
    // Each co_await stands in a statement of its own: g++ 12 mishandles one
    // inside a condition with && (the awaiting frame is lost).
    if (draft_->isDirty()) {
        const bool confirmed = co_await ask(QStringLiteral("Revert unsaved changes?"), QString(), QStringLiteral("Revert"));
        if (!confirmed) co_return;
    }
    try {
        // A clean draft gets here without a question, so the button also serves to read the stored
        // configuration again.
        draft_->load();
        // The view is rebuilt because its widgets still show the values from before the reload.
        showSection(currentSection_);
        setStatus(QStringLiteral("Reloaded saved configuration."));
    } catch (const std::exception& failure) {
        showMessage(QStringLiteral("Cannot reload"), toQString(failure.what()));
    }
}

// Asks even when the draft is clean, unlike revertUnsaved, because this replaces the configuration
// and not just the unsaved edits.
Detached Editor::restorePrevious() {
    const bool confirmed = co_await ask(QStringLiteral("Restore previous configuration?"),
                                        QStringLiteral("Restore the configuration saved before the last Save to "
                                                       "NORV operation? Restart NORV after restoring."),
                                        QStringLiteral("Restore"));
    if (!confirmed) co_return;
    try {
        draft_->restorePrevious();
        showSection(currentSection_);
        setStatus(QStringLiteral("Previous configuration restored. Restart NORV to refresh its cached lists."));
    } catch (const std::exception& failure) {
        showMessage(QStringLiteral("Restore failed"), toQString(failure.what()));
    }
}

void Editor::openInvoices() {
    const fs::path settingsFile = settingsPath();
    // Opened on the first visit and kept for later ones, so the inspector and time zone are those
    // read at that moment.
    if (!database_) {
        const DeviceSettings settings = readSettings(settingsFile);
        database_ = std::make_unique<Database>(dataFolder_ / "inspections.sqlite3", settings.inspector,
                                               settings.timeZone, true);
    }
    // The keypad goes through showDialog and so holds busy_ while it is open; its messages go
    // through showMessage, which still works during that time.
    const auto priceEntry = [this](std::string current, QString title) {
        return ui::showNumericDialog(
            invoice::designer::priceKeypad(std::move(current), std::move(title)), window_.get(),
            [this](ui::ContentDialog& dialog) { return showDialog(dialog); },
            [this](const QString& text) { showMessage(QStringLiteral("Invoice price"), text); });
    };
    ui::DesignerContext context;
    context.host = content_;
    context.ownerWindow = window_.get();
    context.database = database_.get();
    context.programFolder = editorAssetsFolder();
    context.dataFolder = dataFolder_;
    context.settingsPath = settingsFile;
    context.showDialog = [this](ui::ContentDialog& dialog) { return showDialog(dialog); };
    context.back = [this] { closeInvoices(); };
    context.fileChooser = services_.fileChooser;
    context.enterPrice = priceEntry;
    designer_ = std::make_shared<ui::InvoiceDesigner>(std::move(context));
    leaveStatus();
    // Only the view goes. currentSection_ keeps its key, which is how closeInvoices knows where to
    // return.
    section_.reset();
    window_->findChild<EditorFrame*>()->setNavigationShown(false);
    // The designer has no narrow layout: its template and controls stand
    // side by side, whole, from this size on.
    window_->holdLeastSize(designerMinimumSize);
    window_->setWindowTitle(QStringLiteral("NORV Configuration Editor - Invoices"));
    designer_->library();
}

void Editor::closeInvoices() {
    // The designer's own back action leads here, so the local pointer keeps it alive until this
    // function ends, while designer_ is already empty and the close guard no longer asks it.
    const std::shared_ptr<ui::InvoiceDesigner> leaving = std::move(designer_);
    window_->findChild<EditorFrame*>()->setNavigationShown(true);
    window_->releaseLeastSize();
    window_->setWindowTitle(QStringLiteral("NORV Configuration Editor"));
    showSection(currentSection_);
}

// Answers whether the window may close now. If not, it starts the questions and refuses; once they
// are all answered with yes, confirmClose calls close() again, and that second pass gets through
// on closeConfirmed_.
bool Editor::closeGuard() {
    const bool designerHolds = designer_ && designer_->holdsClose();
    if (closeConfirmed_ || (!draft_->isDirty() && !busy_.busy() && !designerHolds)) return true;
    confirmClose();
    return false;
}

Detached Editor::confirmClose() {
    // With a dialog open or a test running, the close is refused without a question.
    if (busy_.busy()) co_return;
    if (designer_) {
        // A second owner keeps the designer alive during the wait, even if designer_ is emptied
        // meanwhile.
        const std::shared_ptr<ui::InvoiceDesigner> designer = designer_;
        const bool leave = co_await designer->confirmLeave();
        if (!leave) co_return;
    }
    // Asked separately from the designer's question, and after it; a no to either leaves the
    // window open and closeConfirmed_ unset.
    if (draft_->isDirty()) {
        const bool confirmed = co_await ask(QStringLiteral("Unsaved configuration"),
                                            QStringLiteral("Discard changes and close the editor?"),
                                            QStringLiteral("Discard"));
        if (!confirmed) co_return;
    }
    // Must be set before close(), which asks closeGuard again while the draft is still dirty.
    closeConfirmed_ = true;
    window_->close();
}

void Editor::windowClosed() {
    // Deletes the folder on disk; the ScratchFolder object, and with it the hold on
    // "configuration", stays until the editor is destroyed.
    if (scratch_) scratch_->remove();
    // The editor ends with its window, whatever other top-level window (a
    // message box, a dialog of no owner) is still shown.
    QCoreApplication::quit();
}

}  // namespace pole
