#include "UI/ui/VirtualKeyboard.h"

#include "UI/KeyboardEdit.h"
#include "UI/ui/KeepInSight.h"

#include <QApplication>
#include <QEvent>
#include <QInputEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

namespace pole::ui {
namespace {

constexpr int keyColumns = 20;
constexpr int keyHeight = 44;
constexpr int keyMarginX = 2;
constexpr int keyMarginY = 3;
constexpr int dismissSize = 22;

const QString row1Letters = QStringLiteral("qwertyuiop");
const QString row2Letters = QStringLiteral("asdfghjkl");
const QString row3Letters = QStringLiteral("zxcvbnm");
const QString row1Symbols = QStringLiteral("1234567890");
const QString row2Symbols = QStringLiteral("-+\"'?/@#%");
const QString row3Symbols = QStringLiteral("&\u2126()<>\u00BA");

// Keys keep their colours when pointed at or pressed.
constexpr const char* keyboardStyle =
    "#virtualKeyboard { background-color: #CDD1D7; }"
    "#virtualKeyboard QPushButton, #virtualKeyboard QPushButton:hover, #virtualKeyboard QPushButton:pressed,"
    " #virtualKeyboard QPushButton:disabled {"
    " background-color: #FFFFFF; color: #0F1419; border: none; padding: 0px; margin: 3px 2px;"
    " border-top-left-radius: 5px; font-size: 18px; }"
    "#virtualKeyboard QPushButton#space { font-size: 14px; }";

// Caption, accessible name and typed text of a key; "&" is shown as itself.
void setKeyCaption(QPushButton* key, const QString& caption) {
    key->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    key->setAccessibleName(caption);
    key->setProperty("keyText", caption);
}

// A text box the keyboard can type into: a line edit that is not a password
// field, or a plain text edit.
bool isTextBox(const QWidget* element) {
    if (const auto* line = qobject_cast<const QLineEdit*>(element)) return line->echoMode() == QLineEdit::Normal;
    return qobject_cast<const QPlainTextEdit*>(element) != nullptr;
}

bool isReadOnly(const QWidget* box) {
    if (const auto* line = qobject_cast<const QLineEdit*>(box)) return line->isReadOnly();
    return static_cast<const QPlainTextEdit*>(box)->isReadOnly();
}

struct BoxState {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
    int maximumLength = 0;
};

BoxState stateOf(QWidget* box) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        const bool selected = line->hasSelectedText();
        return {line->text(), selected ? line->selectionStart() : line->cursorPosition(),
                selected ? static_cast<int>(line->selectionLength()) : 0, line->maxLength()};
    }
    auto* plain = static_cast<QPlainTextEdit*>(box);
    const QTextCursor cursor = plain->textCursor();
    return {plain->toPlainText(), cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart(), 0};
}

void write(QWidget* box, const QString& text, int caret) {
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        line->setText(text);
        line->deselect();
        line->setCursorPosition(std::min(caret, static_cast<int>(line->text().size())));
        return;
    }
    auto* plain = static_cast<QPlainTextEdit*>(box);
    plain->setPlainText(text);
    QTextCursor cursor = plain->textCursor();
    cursor.setPosition(std::min(caret, static_cast<int>(plain->toPlainText().size())));
    plain->setTextCursor(cursor);
}

std::u16string toU16(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

VirtualKeyboard::VirtualKeyboard(const std::filesystem::path& dismissIcon) : dismissIcon_(dismissIcon) {
    root_ = new QFrame;
    root_->setObjectName(QStringLiteral("virtualKeyboard"));
    root_->setAccessibleName(QStringLiteral("On-screen keyboard"));
    root_->setStyleSheet(keyboardStyle);
    setParent(root_);
    auto* rows = new QVBoxLayout(root_);
    rows->setContentsMargins(3, 5, 3, 6);
    rows->setSpacing(0);

    QWidget* first = row();
    for (int i = 0; i < 10; ++i) row1_.push_back(key(static_cast<QGridLayout*>(first->layout()), i * 2, 2));
    QWidget* second = row();
    for (int i = 0; i < 9; ++i) row2_.push_back(key(static_cast<QGridLayout*>(second->layout()), 1 + i * 2, 2));
    QWidget* third = row();
    auto* thirdGrid = static_cast<QGridLayout*>(third->layout());
    shift_ = key(thirdGrid, 0, 3);
    // Shifted is a state assistive technology reads, as the captions show it.
    shift_->setCheckable(true);
    for (int i = 0; i < 7; ++i) row3_.push_back(key(thirdGrid, 3 + i * 2, 2));
    backspace_ = key(thirdGrid, 17, 3);
    QWidget* fourth = row();
    auto* fourthGrid = static_cast<QGridLayout*>(fourth->layout());
    mode_ = key(fourthGrid, 0, 4);
    QPushButton* space = key(fourthGrid, 4, 12);
    space->setObjectName(QStringLiteral("space"));
    setKeyCaption(space, QStringLiteral("SPACE"));
    QPushButton* dismiss = key(fourthGrid, 16, 4);
    dismiss->setAccessibleName(QStringLiteral("Dismiss keyboard"));
    for (QWidget* each : {first, second, third, fourth}) rows->addWidget(each);

    // The dismiss key shows the icon, or the glyph while there is none.
    auto* icon = new QWidget(dismiss);
    icon->setFixedSize(dismissSize, dismissSize);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* iconLayout = new QGridLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    dismissGlyph_ = new QLabel(QStringLiteral("\u2297"), icon);
    dismissGlyph_->setAlignment(Qt::AlignCenter);
    dismissGlyph_->setStyleSheet(QStringLiteral("font-size: 22px; background: transparent;"));
    dismissImage_ = new QLabel(icon);
    dismissImage_->setFixedSize(dismissSize, dismissSize);
    dismissImage_->hide();
    iconLayout->addWidget(dismissGlyph_, 0, 0);
    iconLayout->addWidget(dismissImage_, 0, 0);
    auto* dismissLayout = new QGridLayout(dismiss);
    dismissLayout->setContentsMargins(0, 0, 0, 0);
    dismissLayout->addWidget(icon, 0, 0, Qt::AlignCenter);

    connect(shift_, &QPushButton::clicked, this, [this] {
        shifted_ = !shifted_;
        relabel();
    });
    connect(mode_, &QPushButton::clicked, this, [this] {
        symbols_ = !symbols_;
        relabel();
    });
    connect(backspace_, &QPushButton::clicked, this, [this] { press(QString(), true); });
    connect(space, &QPushButton::clicked, this, [this] { press(QStringLiteral(" "), false); });
    connect(dismiss, &QPushButton::clicked, this, &VirtualKeyboard::hide);
    for (const auto* keys : {&row1_, &row2_, &row3_}) {
        for (QPushButton* each : *keys) {
            connect(each, &QPushButton::clicked, this,
                    [this, each] { press(each->property("keyText").toString(), false); });
        }
    }

    relabel();
    root_->hide();
    QTimer::singleShot(0, this, &VirtualKeyboard::loadIcon);
}

VirtualKeyboard::~VirtualKeyboard() {
    if (qApp) qApp->removeEventFilter(this);
}

QWidget* VirtualKeyboard::root() const {
    return root_;
}

QWidget* VirtualKeyboard::row() {
    auto* line = new QWidget;
    auto* grid = new QGridLayout(line);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    for (int column = 0; column < keyColumns; ++column) grid->setColumnStretch(column, 1);
    return line;
}

QPushButton* VirtualKeyboard::key(QGridLayout* grid, int column, int span) {
    auto* button = new QPushButton;
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    button->setMinimumWidth(0);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    button->setFixedHeight(keyHeight + 2 * keyMarginY);
    grid->addWidget(button, 0, column, 1, span);
    return button;
}

void VirtualKeyboard::relabel() {
    const std::array<std::pair<const std::vector<QPushButton*>*, QString>, 3> rows = {{
        {&row1_, symbols_ ? row1Symbols : row1Letters},
        {&row2_, symbols_ ? row2Symbols : row2Letters},
        {&row3_, symbols_ ? row3Symbols : row3Letters},
    }};
    for (const auto& [keys, captions] : rows) {
        for (std::size_t i = 0; i < keys->size(); ++i) {
            const QString caption = captions.mid(static_cast<qsizetype>(i), 1);
            setKeyCaption((*keys)[i], !symbols_ && shifted_ ? caption.toUpper() : caption);
        }
    }
    setKeyCaption(shift_, symbols_ ? QString() : QStringLiteral("\u2191"));
    shift_->setEnabled(!symbols_);
    shift_->setChecked(!symbols_ && shifted_);
    setKeyCaption(backspace_, QStringLiteral("\u2190"));
    setKeyCaption(mode_, symbols_ ? QStringLiteral("ABC") : QStringLiteral("123"));
    shift_->setAccessibleName(QStringLiteral("Shift"));
    backspace_->setAccessibleName(QStringLiteral("Backspace"));
}

void VirtualKeyboard::watch(QWidget* area) {
    if (!area) return;
    if (areas_.empty()) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            if (!now) return;
            for (const auto& each : areas_) {
                if (each && (each == now || each->isAncestorOf(now))) {
                    track(now, false);
                    return;
                }
            }
        });
    }
    areas_.emplace_back(area);
}

bool VirtualKeyboard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin) return false;
    if (!watched->isWidgetType()) return false;
    // A press not taken by its widget travels on to the parents as a copy
    // with the same time and place; only the widget where it began counts.
    auto* input = static_cast<QPointerEvent*>(event);
    const QPointF place = input->pointCount() > 0 ? input->point(0).globalPosition() : QPointF();
    if (input->timestamp() == lastPressTime_ && place == lastPressPlace_) return false;
    lastPressTime_ = input->timestamp();
    lastPressPlace_ = place;
    auto* element = static_cast<QWidget*>(watched);
    for (const auto& each : areas_) {
        if (each && (each == element || each->isAncestorOf(element))) {
            track(element, true);
            break;
        }
    }
    return false;
}

void VirtualKeyboard::hide() {
    target_ = nullptr;
    if (root_) root_->hide();
}

bool VirtualKeyboard::isShown() const {
    return root_ && !root_->isHidden();
}

void VirtualKeyboard::track(QWidget* element, bool pressed) {
    for (; element; element = element->parentWidget()) {
        if (element == root_) return;
        if (!isTextBox(element)) continue;
        if (!enabled_ || isReadOnly(element) || !element->isEnabled()) {
            hide();
            return;
        }
        if (pressed || !isShown() || element != target_) {
            shifted_ = true;
            symbols_ = false;
            relabel();
        }
        target_ = element;
        root_->show();
        // In sight now; once the keyboard has taken its room, the
        // application keeps the focused box in sight.
        bringIntoView(*element);
        return;
    }
    hide();
}

void VirtualKeyboard::press(const QString& keyText, bool backspace) {
    QWidget* box = target_;
    if (!box || isReadOnly(box) || !box->isEnabled()) return;
    const BoxState state = stateOf(box);
    const KeyboardEdit edit =
        editText(toU16(state.text), state.selectionStart, state.selectionLength, toU16(keyText), backspace,
                 state.maximumLength);
    write(box, QString::fromUtf16(edit.text.data(), static_cast<qsizetype>(edit.text.size())), edit.caret);
    box->setFocus(Qt::OtherFocusReason);
}

void VirtualKeyboard::loadIcon() {
    if (dismissIcon_.empty()) return;
    QSvgRenderer svg(QString::fromStdString(dismissIcon_.string()));
    if (!svg.isValid()) return;
    const qreal ratio = dismissImage_->devicePixelRatioF();
    QPixmap image(QSize(dismissSize, dismissSize) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter, QRectF(0, 0, dismissSize, dismissSize));
    painter.end();
    dismissImage_->setPixmap(image);
    dismissImage_->show();
    dismissGlyph_->hide();
}

}  // namespace pole::ui
