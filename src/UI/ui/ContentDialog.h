#pragma once

#include "UI/ui/FocusReturn.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <coroutine>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QBoxLayout;
class QVBoxLayout;

namespace pole::ui {

enum class ContentDialogResult { None, Primary, Secondary };
enum class ContentDialogButton { None, Primary, Secondary, Close };

// Passed to the primary-click handler; setting `cancel` keeps the dialog open.
struct ContentDialogButtonClickEventArgs {
    bool cancel = false;
};

// A modal dialog with a title, one content widget and up to three buttons.
// A button shows only while its text is not empty; its accessible name is
// its text. Primary and secondary close the dialog with their result; the
// close button, Esc, closing the window and reject() give None.
//
// The dialog is opened with open() (never exec()) and awaited with
// `co_await dialog.closed()`. When it closes, the control that had the
// focus when it opened has it again (see FocusReturn).
class ContentDialog : public QDialog {
    Q_OBJECT

public:
    explicit ContentDialog(QWidget* parent = nullptr);
    ~ContentDialog() override;

    void setTitle(const QString& title);

    // The dialog takes ownership; a previous content widget is deleted.
    void setContent(QWidget* content);
    QWidget* content() const;
    // Detaches the content and hands it to the caller (parentless).
    QWidget* takeContent();

    void setPrimaryButtonText(const QString& text);
    void setSecondaryButtonText(const QString& text);
    void setCloseButtonText(const QString& text);
    QString closeButtonText() const;
    void setPrimaryButtonEnabled(bool enabled);

    // The button that Return presses; when the content takes no focus, the
    // dialog opens with the focus on it.
    void setDefaultButton(ContentDialogButton button);

    // The control that holds the keyboard focus when the dialog opens; by
    // default the first one in the tab order (the default button before
    // the other buttons).
    void setInitialFocus(QWidget* control);

    // Runs when the primary button is clicked, before the dialog closes.
    using ClickHandler = std::function<void(ContentDialogButtonClickEventArgs&)>;
    void setPrimaryButtonClick(ClickHandler handler);

    QPushButton* primaryButton() const { return primary_; }
    QPushButton* secondaryButton() const { return secondary_; }
    QPushButton* closeButton() const { return close_; }

    class ClosedAwaiter {
    public:
        explicit ClosedAwaiter(ContentDialog* dialog) : dialog_(dialog) {}
        bool await_ready() const noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        ContentDialogResult await_resume() const noexcept;

    private:
        QPointer<ContentDialog> dialog_;
        ContentDialogResult result_ = ContentDialogResult::None;
        QMetaObject::Connection finished_;
        QMetaObject::Connection destroyed_;
    };

    // Completes with the result when the open dialog closes (None at once
    // when it is not open, or when it is destroyed while open).
    ClosedAwaiter closed() { return ClosedAwaiter(this); }

protected:
    void showEvent(QShowEvent* event) override;
    // Every size change keeps the open dialog inside its window and centred
    // on it.
    void resizeEvent(QResizeEvent* event) override;
    // Places the dialog again once it is mapped, and when the program's
    // window changes size or place.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The outermost window above the dialog, over which every dialog,
    // nested or not, is centred.
    QWidget* programWindow() const;
    void placeInWindow();
    void setButtonText(QPushButton* button, const QString& text);
    // The buttons after the content, in the tree and in the tab order,
    // whichever was set first.
    void keepButtonsLast();
    void primaryClicked();

    QLabel* titleLabel_;
    QVBoxLayout* contentArea_;
    QBoxLayout* buttonRow_;
    QPointer<QWidget> content_;
    QPushButton* primary_;
    QPushButton* secondary_;
    QPushButton* close_;
    QPointer<QWidget> initialFocus_;
    ClickHandler primaryClick_;
    // Taken when the dialog shows, given back when it finishes.
    std::optional<FocusReturn> opener_;
};

}  // namespace pole::ui
