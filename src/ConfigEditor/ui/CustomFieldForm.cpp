/*
 * Builds the dialog's widgets from a control type's list of extra captions and gathers their
 * contents as text. Radio and dropdown types get a multi-line box for options, others one
 * single-line box per caption. input() then tells from the type and the number of boxes what each
 * one means; it checks no values.
 */
#include "ConfigEditor/ui/CustomFieldForm.h"

#include "ConfigEditor/ui/EntryDialog.h"
#include "UI/ui/Widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace pole {

using ui::toQString;

CustomFieldForm::CustomFieldForm(const config::CustomControlType& type, QWidget* parent)
    : QWidget(parent), type_(type.type) {
    QWidget* panel = this;
    auto* layout = new QVBoxLayout(panel);
    // The layout is installed before any box is made, because ui::text and ui::check are given
    // only the panel to put them in.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const auto described = [](QLineEdit* box, const QString& caption) {
        box->setAccessibleDescription(caption);
        return box;
    };
    label_ = described(ui::text(panel, QStringLiteral("Field label"), "", 0, {}, false, {}), QStringLiteral("Field label"));
    const bool hasOptions = type.type == config::CustomControl::Radio || type.type == config::CustomControl::Dropdown;
    for (const std::string_view extra : type.extraFields) {
        const QString caption = toQString(std::string(extra));
        if (hasOptions) {
            auto* captionLabel = ui::wrappedText(caption);
            options_ = new QPlainTextEdit;
            options_->setMinimumHeight(90);
            // Tab moves on to the next control instead of typing a tab character, so the keyboard
            // can leave the box.
            options_->setTabChangesFocus(true);
            options_->setAccessibleName(caption);
            options_->setAccessibleDescription(caption);
            captionLabel->setBuddy(options_);
            layout->addWidget(captionLabel);
            layout->addWidget(options_);
        } else {
            boxes_.push_back(described(ui::text(panel, caption, "", 0, {}, false, {}), caption));
        }
    }
    required_ = ui::check(panel, QStringLiteral("Required"), false, {});
    message_ = ui::wrappedText(QString());
    message_->setStyleSheet(QStringLiteral("color: #BE0000; font-size: 14px;"));
    layout->addWidget(message_);
}

config::CustomFieldInput CustomFieldForm::input() const {
    config::CustomFieldInput input;
    input.label = ui::toUtf8(label_->text());
    input.required = required_->isChecked();
    // The pointer stays null for types without options, and the field then keeps its default.
    if (options_) input.options = ui::toUtf8(options_->toPlainText());
    if (type_ == config::CustomControl::Text && !boxes_.empty()) input.textLength = ui::toUtf8(boxes_[0]->text());
    // Two boxes mean a range, in the order of extraFields: the first is the minimum, the second
    // the maximum.
    if (boxes_.size() == 2) {
        input.minimum = ui::toUtf8(boxes_[0]->text());
        input.maximum = ui::toUtf8(boxes_[1]->text());
    }
    return input;
}

void CustomFieldForm::setMessage(const QString& text) {
    message_->setText(text);
    message_->setAccessibleName(text);
    // A longer or shorter message can change the form's height, so the dialog is centred again.
    recentreDialog(this);
}

QWidget* CustomFieldForm::firstBox() const { return label_; }

}  // namespace pole
