/*
 * Builds a scrolling list of abbreviation buttons that append their code to a notes box. A click
 * takes the box's text through withAbbreviation and puts the result back, or shows the reason for
 * a refusal on the message line at the top. The box is held by a guarded pointer, since it may be
 * gone by the time of a click.
 */
#include "Entry/ui/AbbreviationPicker.h"

#include "Configuration/Text.h"
#include "Entry/NotesText.h"
#include "Entry/ui/NotesBox.h"
#include "UI/ui/Widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>

namespace pole::ui {
namespace {

// A button laid out by its grid of code and definition, as tall as the
// wrapped definition needs.
class EntryButton : public QPushButton {
public:
    EntryButton(const QString& code, const QString& definition) {
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(8, 4, 8, 4);
        grid->setHorizontalSpacing(8);
        grid->setColumnMinimumWidth(0, 48);
        grid->setColumnStretch(1, 1);
        auto* codeText = new QLabel(code);
        codeText->setTextFormat(Qt::PlainText);
        auto* meaning = wrappedText(definition);
        // The labels cover the button, so they must let mouse events through for a click on the
        // text to press it.
        for (QLabel* part : {codeText, meaning}) part->setAttribute(Qt::WA_TransparentForMouseEvents);
        grid->addWidget(codeText, 0, 0);
        grid->addWidget(meaning, 0, 1);
        // The button has no text of its own, only labels, so its name has to be set for assistive
        // tools.
        setAccessibleName(code + QLatin1Char(' ') + definition);
        setMinimumHeight(48);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
    // The size comes from the grid, because QPushButton would measure its own empty text.
    QSize sizeHint() const override { return layout()->sizeHint().expandedTo(QSize(0, 48)); }
    QSize minimumSizeHint() const override { return QSize(0, 48); }
    bool hasHeightForWidth() const override { return true; }
    // A narrower button wraps the definition onto more lines and so needs more height; 48 stays
    // the least.
    int heightForWidth(int width) const override { return std::max(48, layout()->totalHeightForWidth(width)); }
};

std::u16string utf16(const QString& text) {
    // The units are copied, since the pointer from utf16() is only good while the QString lives
    // unchanged.
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()));
}

}  // namespace

QWidget* abbreviationPicker(const std::vector<config::CommentAbbreviation>& entries, QPointer<NotesBox> comments,
                            int maximumHeight) {
    auto* panel = stackPanel(6);
    QLabel* message = wrappedText(QString());
    message->setObjectName("abbreviationMessage");
    append(panel, message);
    for (const config::CommentAbbreviation& entry : entries) {
        auto* button = new EntryButton(toQString(entry.id), toQString(entry.definition));
        QObject::connect(button, &QPushButton::clicked, button,
                         [comments, message, code = utf16(toQString(entry.id))] {
                             if (!comments) return;
                             try {
                                 // A refusal throws here, before setText, so the box keeps its
                                 // text.
                                 const std::u16string next = withAbbreviation(utf16(comments->text()), code);
                                 comments->setText(QString::fromUtf16(next.data(), static_cast<qsizetype>(next.size())));
                                 message->clear();
                             } catch (const std::exception& error) {
                                 message->setText(toQString(error.what()));
                             }
                         });
        append(panel, button);
    }
    auto* scroller = new QScrollArea;
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(panel);
    scroller->setMaximumHeight(std::clamp(maximumHeight, 120, 450));
    // The least height is the content's own when that is smaller than the limit, so a short list
    // is not stretched. With a maximum of 600 the limit is 450: content 200 high gives a minimum
    // of 200, content 900 high gives 450 and scrolls.
    scroller->setMinimumHeight(std::min(std::clamp(maximumHeight, 120, 450), panel->sizeHint().height()));
    return scroller;
}

}  // namespace pole::ui
