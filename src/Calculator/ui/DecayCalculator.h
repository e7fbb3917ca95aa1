#pragma once

#include "Calculator/CalculatorSession.h"
#include "Calculator/DecayPlan.h"
#include "Calculator/DecayReference.h"
#include "Platform/DocumentOpener.h"
#include "UI/ui/ScopedDialog.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QObject;
class QPushButton;
class QScrollArea;
class QWidget;

namespace pole::ui {

// The "Circumference Calculator" dialog: button-only screens that add decay
// areas one at a time, show the section and the effective circumference,
// and hand the result to the opener's commit callback. Made with
// std::make_shared and kept by the opener until its dialog has closed.
// UI thread only.
class DecayCalculator {
public:
    enum class Color { Plain = 0, Green = 1, Blue = 2 };

    // Stores a plan; true when stored. False or an exception leaves the
    // dialog open with the reason.
    using CommitCallback = std::function<bool(const DecayPlan&)>;

    // `owner` is the window the dialog belongs to and is sized from; the
    // `opener` opens the reference bulletin. Throws std::invalid_argument
    // "Original circumference must be 14 to 120 whole inches.".
    DecayCalculator(QWidget* owner, std::filesystem::path bulletinPath, std::int32_t original,
                    decay::Reference reference, CommitCallback onCommit,
                    std::shared_ptr<platform::DocumentOpener> opener);
    ~DecayCalculator();
    DecayCalculator(const DecayCalculator&) = delete;
    DecayCalculator& operator=(const DecayCalculator&) = delete;

    // The dialog, built and showing the summary; the opener presents it.
    ContentDialog& dialog();

    // True once a commit has been stored; read by the opener after closing.
    bool committed() const { return committed_; }

private:
    QPushButton* button(const QString& text, std::function<void()> action, Color color, bool enabled);
    QPushButton* back();
    QPushButton* dimension(std::int32_t index);
    QLabel* label(const QString& text, int fontSize);
    static QWidget* buttonRow(const std::vector<QPushButton*>& buttons);
    void preview(const decay::Input& input);

    // Runs a button's action and draws the screen again. The focus stays on
    // the control that had it (its replacement), goes to the first control
    // of a screen that opens, and back to the control that opened a screen
    // that is left.
    void press(const QString& pressed, const std::function<void()>& action);
    QString focusedKey() const;
    void focusKey(const QString& key);

    void render();
    void summary();
    void types();
    void editor();
    void values();
    void keypad();
    void commit();
    void openBulletin();
    void fitToContent();

    QPointer<QWidget> owner_;
    std::filesystem::path bulletinPath_;
    decay::Session session_;
    CommitCallback onCommit_;
    std::shared_ptr<platform::DocumentOpener> opener_;
    // Receiver of every button connection: they end with the calculator.
    std::unique_ptr<QObject> receiver_;
    ScopedDialog<> dialogBox_;
    QPointer<QScrollArea> scroller_;
    QPointer<QWidget> contentPanel_;
    QPointer<QWidget> actionPanel_;
    // The control that opened each screen still open, by depth.
    std::vector<QString> openers_;
    bool committed_ = false;
};

// True when a viewer took the document; a document that is not a readable
// file (the bulletin is not shipped everywhere) never reaches the viewer.
bool openReferenceDocument(platform::DocumentOpener* opener, const std::filesystem::path& document);

}  // namespace pole::ui
