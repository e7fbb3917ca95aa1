#include "UI/ui/Application.h"

#include "Configuration/Diagnostics.h"
#include "UI/FailureEvent.h"
#include "UI/ui/TouchStyle.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAccessible>
#include <QEvent>
#include <QPointer>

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

}  // namespace

Application::Application(int& argc, char** argv, FailureReporter reporter)
    : QApplication(argc, argv), reporter_(std::move(reporter)) {
    setStyle(new TouchStyle);  // the application owns it
    installEventFilter(new ItemViewWatch(this));
}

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
