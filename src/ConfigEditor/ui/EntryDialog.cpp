/*
 * Builds a form from a list's field descriptions and reads it back into an entry. The boxes are
 * kept in field order, which is the only link between a box and its field. Setting a message can
 * change the height needed, so it also resizes and recentres the dialog around the form.
 */
#include "ConfigEditor/ui/EntryDialog.h"

#include "UI/WidgetRules.h"
#include "UI/ui/Widgets.h"

#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace pole {
void recentreDialog(QWidget* form) {
    auto* dialog = qobject_cast<QDialog*>(form->window());
    // Before the dialog is shown, or without a parent window to centre on, its size and place are
    // left alone.
    if (!dialog || !dialog->parentWidget() || !dialog->isVisible()) return;
    // The wrapped message needs the height for the dialog's width, which
    // adjustSize does not ask for.
    dialog->layout()->activate();
    const int width = dialog->width();
    // A negative result means the layout has no height that depends on width; the size hint is
    // used then.
    const int wrapped = dialog->heightForWidth(width);
    dialog->resize(width, std::max(wrapped >= 0 ? wrapped : dialog->sizeHint().height(),
                                   dialog->minimumSizeHint().height()));
    const QRect frame = dialog->parentWidget()->window()->geometry();
    // In a window at x = 200 and 1000 wide, a dialog 400 wide goes to 200 + 300 = 500. A dialog
    // wider than the window gets an offset of 0 and starts at its left edge.
    const int x = frame.x() + std::max(0, (frame.width() - dialog->width()) / 2);
    const int y = frame.y() + std::max(0, (frame.height() - dialog->height()) / 2);
    dialog->move(x, y);
}

// The list is kept by reference for edited, so it must outlive the form.
EntryForm::EntryForm(const config::ListFile& list, const config::XmlEntry& entry, QWidget* parent)
    : QWidget(parent), list_(list) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (const config::ListField& field : list.fields) {
        const QString caption = ui::toQString(std::string(field.caption));
        auto* captionLabel = new QLabel(caption, this);
        captionLabel->setTextFormat(Qt::PlainText);
        auto* box = new QLineEdit(ui::toQString(config::fieldValue(entry, field)), this);
        box->setMaxLength(field.maxLength);
        box->setMinimumHeight(formControlMinimumHeight);
        box->setAccessibleName(caption);
        box->setAccessibleDescription(caption);
        captionLabel->setBuddy(box);
        layout->addWidget(captionLabel);
        layout->addWidget(box);
        // Pushed once per field, without skipping any, so boxes_[i] belongs to list.fields[i].
        boxes_.push_back(box);
    }
    message_ = new QLabel(this);
    message_->setTextFormat(Qt::PlainText);
    message_->setWordWrap(true);
    message_->setStyleSheet(QStringLiteral("color: #BE0000; font-size: 14px;"));
    layout->addWidget(message_);
}

// Works on its own copy of the entry, so the caller's entry is unchanged and whatever is not among
// the list's fields is carried over.
config::XmlEntry EntryForm::edited(config::XmlEntry entry) const {
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        config::setFieldValue(entry, list_.fields[i], ui::toUtf8(boxes_[i]->text()));
    }
    return entry;
}

void EntryForm::setMessage(const QString& text) {
    message_->setText(text);
    // The line's text is what assistive technology reads.
    message_->setAccessibleName(text);
    recentreDialog(this);
}

QWidget* EntryForm::firstBox() const { return boxes_.empty() ? nullptr : boxes_.front(); }

}  // namespace pole
