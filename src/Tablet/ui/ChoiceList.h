#pragma once

#include <QFrame>
#include <QPointer>

#include <functional>

class QHideEvent;
class QKeyEvent;
class QScrollArea;
class QVBoxLayout;

namespace pole::ui {

// The choices of a cell, shown beside it over the cell's window: one
// finger-high entry per choice in a single column, inside the window's
// content (below its title bar). A column taller than the window scrolls
// there, by finger too. Up and Down move between the entries, Enter takes
// one, Escape or a tap elsewhere closes the list and the focus goes back to
// the cell; it goes with the cell.
class ChoiceList final : public QFrame {
    Q_OBJECT

public:
    // A list for `cell`, over the cell's window, named `name`.
    ChoiceList(QWidget& cell, const QString& name);

    // Adds an entry showing and named by `text`; a tap on it runs `chosen`.
    void addChoice(const QString& text, std::function<void()> chosen);
    // Shows the list below the cell, else above it, else as low as the
    // window lets it, no taller than the window.
    void popUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The focus it holds goes back to its cell.
    void hideEvent(QHideEvent* event) override;

private:
    bool key(const QKeyEvent& event);

    QPointer<QWidget> cell_;
    QScrollArea* scroller_;
    QWidget* column_;
    QVBoxLayout* entries_;
};

}  // namespace pole::ui
