#include "UI/ui/Application.h"

#include "Configuration/Diagnostics.h"
#include "Platform/BackgroundJobs.h"
#include "UI/FailureEvent.h"
#include "UI/ui/FocusReturn.h"
#include "UI/ui/KeepInSight.h"
#include "UI/ui/TouchStyle.h"
#include "UI/ui/Widgets.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThreadPool>
#include <QToolButton>

#include <utility>
#include <vector>

namespace pole::ui {
namespace {

// Drops the accessible objects kept for the view's rows. Qt keeps one per
// row an assistive tool has read, holding a persistent index into the model,
// and renumbers them by row and column alone when rows come and go: rows of
// two parents (a file dialog's folders) can take one number, and the object
// put aside then outlives the model and is read when the application ends.
// Dropped before every change of the model and when the view is hidden, they
// are made again on demand and none is lost.
void releaseRows(QAbstractItemView* view) {
    if (!QAccessible::isActive()) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    if (!table || !table->tableInterface()) return;
    QAccessibleTableModelChangeEvent reset(view, QAccessibleTableModelChangeEvent::ModelReset);
    table->tableInterface()->modelChange(&reset);
}

// Releases one view's rows before each change of the model it shows.
class RowsFollower final : public QObject {
public:
    explicit RowsFollower(QAbstractItemView* view) : QObject(view), view_(view) {}

    void follow(QAbstractItemModel* model) {
        if (model == model_) return;
        for (const QMetaObject::Connection& connection : connections_) disconnect(connection);
        connections_.clear();
        model_ = model;
        if (!model) return;
        const auto release = [this] { releaseRows(view_); };
        connections_ = {connect(model, &QAbstractItemModel::modelAboutToBeReset, this, release),
                        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this, release),
                        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, release),
                        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, release),
                        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this, release),
                        connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, release),
                        connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, release),
                        connect(model, &QAbstractItemModel::columnsAboutToBeMoved, this, release)};
    }

private:
    QAbstractItemView* view_;
    QPointer<QAbstractItemModel> model_;
    std::vector<QMetaObject::Connection> connections_;
};

// Sees every item view of the application shown and hidden.
class ItemViewWatch final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Hide) return false;
        auto* view = qobject_cast<QAbstractItemView*>(watched);
        if (!view) return false;
        if (type == QEvent::Hide) {
            releaseRows(view);
            return false;
        }
        RowsFollower* follower = nullptr;
        for (QObject* child : view->children())
            if (!follower) follower = dynamic_cast<RowsFollower*>(child);
        if (!follower) follower = new RowsFollower(view);
        follower->follow(view->model());
        return false;
    }
};

// Return and Enter press the focused button, as Space does, whether or not
// it is a dialog's default; with the focus elsewhere a dialog's default
// button still takes them. A check box or radio button is no exception to
// that "elsewhere": Space sets its mark, and Return goes on to the default.
class ButtonKeys final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->isAutoRepeat() ||
            (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button) || !button->hasFocus() ||
            !button->isEnabled())
            return false;
        button->click();
        return true;
    }
};

// A control that Tab or Shift+Tab gives the focus is scrolled into view in
// every scroll area around it. A scroll area does so itself only when the
// focus moves within it, not when it comes in from outside (from a
// dialog's buttons below it, say).
class FocusIntoView final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)) return false;
        for (QWidget* up = control->parentWidget(); up; up = up->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(control))
                area->ensureWidgetVisible(control);
        return false;
    }
};

// A button with the menu it opens as its child while the menu is open. Qt
// lists no popup among the application's windows and no menu among a
// button's children, so without this the open menu's items are nowhere in
// the tree a screen reader walks.
class MenuOwnerAccessible : public QAccessibleWidget {
public:
    MenuOwnerAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QString text(QAccessible::Text type) const override {
        QString text = QAccessibleWidget::text(type);
        if (type == QAccessible::Name && text.isEmpty()) text = button()->text();
        return text;
    }

    int childCount() const override { return QAccessibleWidget::childCount() + (openMenu() ? 1 : 0); }

    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleWidget::childCount();
        if (index == own && openMenu()) return QAccessible::queryAccessibleInterface(openMenu());
        return QAccessibleWidget::child(index);
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && child->object() && child->object() == openMenu()) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

protected:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
    virtual QMenu* openMenu() const = 0;
};

// A push button that opens its menu: plain QPushButtons and the classes
// derived from them that have their menu when first read.
class MenuButtonAccessible final : public MenuOwnerAccessible {
public:
    explicit MenuButtonAccessible(QPushButton* button) : MenuOwnerAccessible(button, QAccessible::ButtonMenu) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.hasPopup = true;
        state.expandable = true;
        state.expanded = openMenu() != nullptr;
        state.collapsed = !state.expanded;
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override {
        return QStringList{pressAction(), showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action != pressAction() && action != showMenuAction()) return QAccessibleWidget::doAction(action);
        // showMenu() runs the menu's own loop: not inside the caller's request.
        QPointer<QPushButton> target = pushButton();
        QMetaObject::invokeMethod(
            pushButton(), [target] { if (target && target->isEnabled()) target->showMenu(); }, Qt::QueuedConnection);
    }

private:
    QPushButton* pushButton() const { return static_cast<QPushButton*>(widget()); }

    QMenu* openMenu() const override {
        QMenu* menu = pushButton()->menu();
        return menu && menu->isVisible() ? menu : nullptr;
    }
};

// A button of the program's own that pops up a child menu of its own.
class PopupButtonAccessible final : public MenuOwnerAccessible {
public:
    explicit PopupButtonAccessible(QAbstractButton* button) : MenuOwnerAccessible(button, QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.checkable = button()->isCheckable();
        state.checked = button()->isChecked();
        state.expanded = openMenu() != nullptr;
        return state;
    }

    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }

    void doAction(const QString& action) override {
        if (action != pressAction()) return QAccessibleWidget::doAction(action);
        // A press may open a menu or a dialog with a loop of its own.
        QPointer<QAbstractButton> target = button();
        QMetaObject::invokeMethod(
            button(), [target] { if (target && target->isEnabled()) target->click(); }, Qt::QueuedConnection);
    }

private:
    QMenu* openMenu() const override {
        for (QMenu* menu : button()->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
            if (menu->isVisible()) return menu;
        return nullptr;
    }
};

QAccessibleInterface* menuButtonAccessible(const QString& key, QObject* object) {
    if (auto* button = qobject_cast<QPushButton*>(object)) {
        if (!button->menu()) return nullptr;
        return new MenuButtonAccessible(button);
    }
    // Qt's own buttons keep Qt's interfaces; the program's own get this one.
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (!button || qobject_cast<QCheckBox*>(object) || qobject_cast<QRadioButton*>(object) ||
        qobject_cast<QToolButton*>(object) || key != QLatin1String(object->metaObject()->className()))
        return nullptr;
    return new PopupButtonAccessible(button);
}


// Every check box and radio button. One that takes a tap anywhere on its row
// (RowCheckBox, RowRadioButton) has the row as its place; under a style
// sheet Qt's own interface reports only the box and the text, whatever the
// application's style says. Qt makes the interface while the base class is
// built, before the widget is known to be a row one, and keeps it: which it
// is, is asked each time.
class CheckableAccessible final : public QAccessibleWidget {
public:
    CheckableAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QRect rect() const override {
        const QRect whole = QAccessibleWidget::rect();
        const QWidget* shown = widget();
        if (whole.isEmpty() || dynamic_cast<const RowCheckBox*>(shown) || dynamic_cast<const RowRadioButton*>(shown))
            return whole;
        // Else the part the style lets a click toggle.
        QStyleOptionButton option;
        option.initFrom(shown);
        option.text = button()->text();
        option.icon = button()->icon();
        option.iconSize = button()->iconSize();
        const QStyle::SubElement area =
            role() == QAccessible::RadioButton ? QStyle::SE_RadioButtonClickRect : QStyle::SE_CheckBoxClickRect;
        return shown->style()->subElementRect(area, &option, shown).translated(whole.topLeft());
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        const QAbstractButton* shown = button();
        state.checkable = true;
        state.checked = shown->isChecked();
        const auto* box = qobject_cast<const QCheckBox*>(shown);
        state.checkStateMixed = box && box->checkState() == Qt::PartiallyChecked;
        state.pressed = shown->isDown();
        return state;
    }

    // Named by its caption unless it has a name of its own; a doubled
    // ampersand is one, a single one marks a shortcut.
    QString text(QAccessible::Text type) const override {
        QString text = QAccessibleWidget::text(type);
        if (type != QAccessible::Name || !text.isEmpty()) return text;
        const QString caption = button()->text();
        for (qsizetype i = 0; i < caption.size(); ++i) {
            if (caption[i] == u'&' && i + 1 < caption.size()) ++i;
            text += caption[i];
        }
        return text;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    // A click, as a tap gives, so the control's own handlers run.
    void doAction(const QString& action) override {
        if (action != toggleAction() && action != pressAction()) return QAccessibleWidget::doAction(action);
        if (widget()->isEnabled()) button()->click();
    }

private:
    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* checkableAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("QCheckBox")) {
        if (auto* box = qobject_cast<QCheckBox*>(object)) return new CheckableAccessible(box, QAccessible::CheckBox);
    } else if (key == QLatin1String("QRadioButton")) {
        if (auto* radio = qobject_cast<QRadioButton*>(object))
            return new CheckableAccessible(radio, QAccessible::RadioButton);
    }
    return nullptr;
}

}  // namespace

Application::Application(int& argc, char** argv, FailureReporter reporter)
    : QApplication(argc, argv), reporter_(std::move(reporter)) {
    setStyle(new TouchStyle);  // the application owns it
    installEventFilter(new ItemViewWatch(this));
    installEventFilter(new ButtonKeys(this));
    installEventFilter(new FocusIntoView(this));
    keepFocusOffHiddenControls(*this);
    new KeepInSight(*this);  // the application owns it
    QAccessible::installFactory(menuButtonAccessible);
    QAccessible::installFactory(checkableAccessible);
}

// Jobs still running may draw and read fonts: they end before the GUI goes.
Application::~Application() { platform::backgroundJobs().waitForDone(); }

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return false;
    }
}

bool Application::event(QEvent* event) {
    if (event->type() != FailureEvent::eventType()) return QApplication::event(event);
    try {
        if (reporter_) reporter_(static_cast<FailureEvent*>(event)->message());
    } catch (...) {
        diagnostics::log("Failure report could not be shown.");
    }
    return true;
}

}  // namespace pole::ui
