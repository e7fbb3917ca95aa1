/*
 * Builds a line edit that holds only text accepted by isManualConstructionText. A validator stops
 * typed and pasted changes beforehand, while a textChanged handler restores the last accepted text
 * after a change that bypassed the validator. Both report through the same refused callback, and
 * changed hears of accepted texts only.
 */
#include "Documentation/ui/ManualTextBox.h"

#include "Records/ConstructionEntry.h"
#include "UI/ui/Widgets.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QValidator>

#include <memory>
#include <string_view>
#include <utility>

namespace pole::ui {
namespace {

// Refuses typed and pasted changes before they are made.
class ManualTextValidator : public QValidator {
public:
    ManualTextValidator(QObject* parent, std::function<void()> refused)
        : QValidator(parent), refused_(std::move(refused)) {}

    // Answers Invalid and never Intermediate, because QLineEdit drops an invalid edit but would
    // let an intermediate one stand.
    State validate(QString& input, int&) const override {
        if (isManualConstructionText(toUtf8(input))) return Acceptable;
        if (refused_) refused_();
        return Invalid;
    }

private:
    std::function<void()> refused_;
};

}  // namespace

// Drops what is not allowed instead of refusing the whole text: "A1/B2" becomes "A1B2". A dropped
// byte does not count towards the 15.
std::string manualTextFrom(const std::string& text) {
    constexpr std::size_t maximumBytes = 15;
    std::string kept;
    for (const char byte : text) {
        if (kept.size() < maximumBytes && isManualConstructionText(std::string_view(&byte, 1))) kept += byte;
    }
    return kept;
}

QLineEdit* manualTextBox(QWidget* panel, const QString& caption, const std::string& initial,
                         std::function<void()> refused, std::function<void(const std::string&)> changed) {
    QLineEdit* box = text(panel, caption, initial, 0, nullptr, false, nullptr);
    // The callback is copied here because the handler below moves it away. The box is the
    // validator's parent and deletes it.
    box->setValidator(new ManualTextValidator(box, refused));
    // The on-screen keyboard sets whole texts, which no validator sees: such
    // a change is taken back here.
    auto accepted = std::make_shared<QString>(box->text());
    QPointer<QLineEdit> weak(box);
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [weak, accepted, refused = std::move(refused), changed = std::move(changed)](const QString& now) {
                         if (!weak) return;
                         const std::string utf8 = toUtf8(now);
                         if (!isManualConstructionText(utf8)) {
                             // Restoring the text would emit textChanged again and run this
                             // handler a second time, so signals are blocked until it returns.
                             const QSignalBlocker quiet(weak.data());
                             weak->setText(*accepted);
                             if (refused) refused();
                             return;
                         }
                         *accepted = now;
                         // Runs after the text was remembered, so a callback that sets a bad text
                         // falls back to this one.
                         if (changed) changed(utf8);
                     });
    return box;
}

}  // namespace pole::ui
