/*
 * Writes an invoice calculation to a temporary PDF on a background job, loads it and draws its
 * pages, either in a pane or in a dialog that steps through the document. In the pane, refresh()
 * makes and loads the file, showPage() queues a page and render() draws it; two generation
 * counters let reset() and newer page requests discard work that is out of date. For template
 * editing the page is stretched to the width of its view, and an overlay keeps controls at their
 * places on the page. A preview file is removed by whoever holds its path at the time: the
 * refresh() that made it, then the pane, or the viewer.
 */
#include "Invoice/designer/ui/PdfPreviewPane.h"

#include "Configuration/Files.h"
#include "Invoice/InvoicePdf.h"
#include "Invoice/designer/ui/DesignerDialog.h"
#include "Platform/BackgroundJobs.h"
#include "Records/Leftovers.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace pole::ui {

// Without their minimum widths the three buttons can share the row of a narrow dialog.
void fitThreeButtons(ContentDialog& dialog) {
    for (QPushButton* button : {dialog.primaryButton(), dialog.secondaryButton(), dialog.closeButton()}) {
        button->setMinimumWidth(0);
    }
}

namespace {

// Pages are rendered this many pixels wide whatever size they are shown at; PageImage scales the
// result.
constexpr int renderWidth = 1000;

// The name made here has to be one that isInvoicePreviewName accepts, or the sweep would miss the
// file a killed run left.
std::filesystem::path newPreviewPath(const std::filesystem::path& dataFolder) {
    return temporaryPathNextTo(dataFolder / "invoice-preview.pdf");
}

// Removes the previews that killed runs left, then holds the folder for
// this run's.
platform::FolderHold previewsHeld(const std::filesystem::path& dataFolder) {
    platform::sweepFolder(dataFolder, isInvoicePreviewName);
    return platform::FolderHold(dataFolder);
}

// A document without pages counts as unreadable, so callers can rely on page 0 being there.
std::unique_ptr<QPdfDocument> loadPdf(const std::filesystem::path& path) {
    auto document = std::make_unique<QPdfDocument>();
    if (document->load(QString::fromStdString(path.string())) != QPdfDocument::Error::None ||
        document->pageCount() < 1) {
        throw std::runtime_error("The PDF cannot be read.");
    }
    return document;
}

// Enables the page buttons; the keyboard goes from the one that can go no
// further to the other, rather than on to the next control.
void enablePageButtons(QPushButton* previous, QPushButton* next, bool back, bool forward) {
    // A disabled button takes no focus: each is enabled before either is disabled.
    if (back) previous->setEnabled(true);
    if (forward) next->setEnabled(true);
    // On the last page of 3, `forward` is false and `back` is true, so the focus moves to the
    // previous button before the next one is disabled. With a single page neither test holds and
    // the focus is not moved here.
    if (!forward && back && next->hasFocus()) previous->setFocus(Qt::OtherFocusReason);
    if (!back && forward && previous->hasFocus()) next->setFocus(Qt::OtherFocusReason);
    previous->setEnabled(back);
    next->setEnabled(forward);
}

// Starts disabled, until a loaded document shows that there is a page to go to.
QPushButton* pageButton(QWidget* row, QPushButton* button) {
    button->setMinimumHeight(48);
    button->setEnabled(false);
    append(row, button);
    return button;
}

// The template page drawn across the whole width of its view, keeping its
// shape; the page scrolls up and down only.
class FittedPageScroll : public QScrollArea {
public:
    // The scroll area takes ownership of `sheet`. The page needs a width above zero, since
    // resizeEvent() divides by it.
    FittedPageScroll(QWidget* sheet, QSize page) : page_(page) {
        setWidget(sheet);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Keeping the bar on makes the viewport's width independent of the sheet's height; a bar
        // that came and went would change the width and set off another resize.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        const int width = std::max(viewport()->width(), 1);
        // A page of 612 x 792 in a viewport 918 wide becomes 918 x 1188.
        const int height = static_cast<int>(std::lround(double(width) * page_.height() / page_.width()));
        QWidget* sheet = widget();
        sheet->setFixedSize(width, height);
        // The image and the overlay are the direct children and both cover the sheet. The controls
        // on the overlay are left out here, because the overlay fits them itself when it is
        // resized.
        for (QWidget* layer : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            layer->setGeometry(0, 0, width, height);
    }

private:
    QSize page_;
};

}  // namespace

PageOverlay::PageOverlay(QSize pageSize, QWidget* parent) : QWidget(parent), pageSize_(pageSize) {}

// `onPage` is in page units and stays with the control as a property. Each resize scales from that
// original rectangle, so rounding errors do not add up. The overlay becomes the control's parent
// and so its owner.
void PageOverlay::place(QWidget* control, const QRect& onPage) {
    control->setMinimumSize(0, 0);
    control->setParent(this);
    control->setProperty("pageRect", onPage);
    fit(control);
}

void PageOverlay::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* control : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) fit(control);
}

void PageOverlay::fit(QWidget* control) const {
    const QRect onPage = control->property("pageRect").toRect();
    // A child that was not given a rectangle through place() keeps its own geometry.
    if (pageSize_.width() <= 0 || onPage.isNull()) return;
    // The width alone sets the scale for both directions, which fits as long as the overlay keeps
    // the page's shape. At 918 px over a page 612 wide the scale is 1.5, and a control of 50 x 20
    // at (100, 200) becomes 75 x 30 at (150, 300).
    const double scale = double(width()) / pageSize_.width();
    const auto scaled = [scale](int value) { return static_cast<int>(std::lround(value * scale)); };
    control->setFixedSize(scaled(onPage.width()), scaled(onPage.height()));
    control->move(scaled(onPage.x()), scaled(onPage.y()));
}

PageImage::PageImage(int maximumHeight, bool stretch, QWidget* parent)
    : QWidget(parent), maximumHeight_(maximumHeight), stretch_(stretch) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // A stretched image gets its size from outside, so only the other kind asks the layout for a
    // height that follows its width.
    policy.setHeightForWidth(!stretch);
    setSizePolicy(policy);
    setAccessibleName(QStringLiteral("Invoice page"));
}

void PageImage::setPage(const QPixmap& page) {
    page_ = page;
    // The size hint follows the shape of the page, so the layout has to ask for it again.
    updateGeometry();
    update();
}

// Before the first page is set, 612 x 792 is assumed so that the layout already leaves room. A
// page rendered at 1000 x 1294 also gives 612 x 792, unless maximumHeight_ is lower.
QSize PageImage::sizeHint() const {
    const int width = page_.isNull() ? 612 : page_.width();
    return {std::min(width, 612), heightForWidth(std::min(width, 612))};
}

int PageImage::heightForWidth(int width) const {
    const double aspect = page_.isNull() ? 792.0 / 612.0 : double(page_.height()) / page_.width();
    return std::min(maximumHeight_, static_cast<int>(std::lround(width * aspect)));
}

void PageImage::paintEvent(QPaintEvent*) {
    if (page_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (stretch_) {
        // The page's shape is not kept here; it is right only because the surrounding view sizes
        // this widget in proportion.
        painter.drawPixmap(rect(), page_);
        return;
    }
    // Centres the page in the room left over: 1000 x 1294 in a widget of 800 x 647 is drawn 500 x
    // 647, with 150 px free on either side.
    const QSize fitted = page_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.drawPixmap(target, page_);
}

// Throws rather than return an empty image, so callers need no check of their own. The size test
// also guards the division below: 612 x 792 points give an image of 1000 x 1294.
QImage renderPdfPage(QPdfDocument& document, int index) {
    const QSizeF points = document.pagePointSize(index);
    if (points.width() <= 0 || points.height() <= 0) throw std::runtime_error("The page cannot be drawn.");
    const int height = static_cast<int>(std::lround(renderWidth * points.height() / points.width()));
    QImage image = document.render(index, QSize(renderWidth, height));
    if (image.isNull()) throw std::runtime_error("The page cannot be drawn.");
    return image;
}

// hold_ is made from dataFolder_, as the parameter has been moved from by then, so dataFolder_ has
// to be declared before hold_ in the class.
PdfPreviewPane::PdfPreviewPane(const QString& title, bool templateEditing, std::filesystem::path dataFolder,
                               QSizeF pageSize, int rootHeight, const ActionMaker& makeAction, QWidget* parent)
    : QWidget(parent),
      templateEditing_(templateEditing),
      dataFolder_(std::move(dataFolder)),
      hold_(previewsHeld(dataFolder_)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* panel = stackPanel(8);
    // The page of the template takes the room the pane is given.
    layout->addWidget(panel, templateEditing ? 1 : 0);
    // Outside template editing the spare height goes below the panel and keeps it at the top.
    if (!templateEditing) layout->addStretch(1);

    QLabel* heading = label(panel, title, 20);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    status_ = label(panel, QString(), 13);
    setStatus(QStringLiteral("Rendering the invoice..."));

    if (!templateEditing_) {
        // Leaves 230 px of the root's height for everything else but does not go below 240: a root
        // of 800 gives 570, one of 400 gives 240.
        view_ = new PageImage(std::max(rootHeight - 230, 240), false);
        append(panel, view_);
    } else {
        label(panel, QStringLiteral("Select a quantity to edit its rules, a description to edit the item, or a "
                                    "price to change it."),
              13);
        // The sheet starts at one pixel per page unit; FittedPageScroll scales it once it is given
        // a size.
        const QSize page(static_cast<int>(std::lround(pageSize.width())),
                         static_cast<int>(std::lround(pageSize.height())));
        auto* sheet = new QWidget;
        sheet->setFixedSize(page);
        view_ = new PageImage(page.height(), true, sheet);
        view_->setGeometry(QRect(QPoint(0, 0), page));
        // Created after the image, so it lies above it and its controls are seen and receive the
        // clicks.
        overlay_ = new PageOverlay(page, sheet);
        overlay_->setGeometry(QRect(QPoint(0, 0), page));
        overlay_->setAccessibleName(QStringLiteral("Template lines"));
        auto* scroll = new FittedPageScroll(sheet, page);
        pageScroll_ = scroll;
        scroll->setMaximumHeight(std::max(rootHeight - 130, 240));
        scroll->setAccessibleName(QStringLiteral("Invoice page"));
        scroll->setMinimumHeight(std::min(page.height(), 240));
        scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        append(panel, scroll);
        // Gives the scroll area the panel's spare height. The cast relies on stackPanel() using a
        // box layout.
        qobject_cast<QBoxLayout*>(panel->layout())->setStretchFactor(scroll, 1);
    }

    QWidget* buttons = stackPanel(8, Qt::Horizontal);
    // The actions check a weak pointer, so a callback that outlives the pane does nothing. They
    // count from page_, which render() moves on only after drawing: two quick clicks on "Next
    // page" before that ask for the same page.
    const QPointer<PdfPreviewPane> self(this);
    previous_ = pageButton(buttons, makeAction(QStringLiteral("Previous page"), [self] {
                               if (self && self->page_ != 0) self->showPage(self->page_ - 1);
                           }));
    next_ = pageButton(buttons, makeAction(QStringLiteral("Next page"), [self] {
                           if (self && self->document_ && self->page_ + 1 < self->document_->pageCount())
                               self->showPage(self->page_ + 1);
                       }));
    append(panel, buttons);
}

PdfPreviewPane::~PdfPreviewPane() {
    // The document reads from the file while it is loaded, and some platforms refuse to delete an
    // open file, so it is closed first.
    document_.reset();
    if (!previewPath_.empty()) removeFileAndSidecars(previewPath_);
}

// 0 at the top and 1 at the bottom, or 0 when there is nothing to scroll. Unlike a pixel offset,
// the fraction still fits when the page is shown at another height.
double PdfPreviewPane::scrollFraction() const {
    const QScrollBar* bar = pageScroll_ ? pageScroll_->verticalScrollBar() : nullptr;
    return bar && bar->maximum() > 0 ? double(bar->value()) / bar->maximum() : 0.0;
}

void PdfPreviewPane::setStatus(const QString& status) {
    status_->setText(status);
    status_->setAccessibleName(status);
}

void PdfPreviewPane::reset() {
    // Raising both counters makes a refresh() still under way drop its file when it resumes, and a
    // page still queued go undrawn.
    ++documentGeneration_;
    ++renderGeneration_;
    document_.reset();
    if (!previewPath_.empty()) removeFileAndSidecars(previewPath_);
    previewPath_.clear();
    page_ = 0;
    view_->setPage(QPixmap());
    previous_->setEnabled(false);
    next_->setEnabled(false);
    setStatus(QStringLiteral("Rendering the invoice..."));
}

// The arguments are taken by value because the coroutine suspends and the job runs on another
// thread. Until the file is handed to previewPath_, each early return has to remove it.
QCoro::Task<> PdfPreviewPane::refresh(invoice::Calculation calculation,
                                      std::optional<invoice::BackgroundAsset> background) {
    const QPointer<PdfPreviewPane> self(this);
    const std::uint64_t generation = documentGeneration_;
    const std::filesystem::path path = newPreviewPath(dataFolder_);
    setStatus(QStringLiteral("Updating PDF preview..."));
    const std::optional<std::string> failure =
        co_await QtConcurrent::run(&platform::backgroundJobs(), invoice::writeInvoicePdfOnPool, path,
                                   std::move(calculation), std::move(background));
    // The pane can be destroyed or reset while the job runs, so `self` is tested before a member
    // is touched. The path is a local and can be removed either way.
    if (!self || documentGeneration_ != generation) {
        removeFileAndSidecars(path);
        co_return;
    }
    // A failure here or while loading changes only the status; the document shown before stays in
    // place.
    if (failure) {
        removeFileAndSidecars(path);
        setStatus(QStringLiteral("PDF preview unavailable: ") + toQString(*failure));
        co_return;
    }
    std::unique_ptr<QPdfDocument> document;
    try {
        document = loadPdf(path);
    } catch (const std::exception& error) {
        removeFileAndSidecars(path);
        setStatus(QStringLiteral("PDF preview unavailable: ") + toQString(error.what()));
        co_return;
    }
    // The old file is removed only after the assignment to document_ has destroyed the document
    // that was reading it.
    const std::filesystem::path older = previewPath_;
    previewPath_ = path;
    document_ = std::move(document);
    if (!older.empty()) removeFileAndSidecars(older);
    page_ = 0;
    previous_->setEnabled(false);
    next_->setEnabled(document_->pageCount() > 1);
    // Template editing goes back to the page shown last, as far as it still exists: page index 4
    // in a document that now has 3 pages becomes 2.
    showPage(templateEditing_ ? std::min(document_->pageCount() - 1, restorePage_) : 0);
}

void PdfPreviewPane::showPage(int index) {
    // An index out of range is ignored before the counter is raised, so a page already queued is
    // still drawn.
    if (!document_ || index < 0 || index >= document_->pageCount()) return;
    const std::uint64_t documentGeneration = documentGeneration_;
    const std::uint64_t renderGeneration = ++renderGeneration_;
    // Drawn from the event loop, so that a newer request made meanwhile wins
    // without the older page being drawn at all.
    QTimer::singleShot(0, this, [this, index, documentGeneration, renderGeneration] {
        // The pane is the timer's context object, so Qt drops the call if the pane is destroyed
        // first.
        render(index, documentGeneration, renderGeneration);
    });
}

void PdfPreviewPane::render(int index, std::uint64_t documentGeneration, std::uint64_t renderGeneration) {
    const auto current = [&] {
        return document_ && documentGeneration == documentGeneration_ && renderGeneration == renderGeneration_;
    };
    // False when reset() ran, another document request was started after it, or a newer showPage()
    // followed since this call was queued.
    if (!current()) return;
    QPixmap page;
    try {
        page = QPixmap::fromImage(renderPdfPage(*document_, index));
    } catch (const std::exception& error) {
        // The page drawn before stays visible and page_ still names it, so the page buttons go on
        // counting from there.
        setStatus(QStringLiteral("PDF page unavailable: ") + toQString(error.what()));
        return;
    }
    view_->setPage(page);
    page_ = index;
    if (templateEditing_) restorePage_ = index;
    // Emitted before the scroll position is restored, while pageShown follows once the position,
    // status and buttons are set. A directly connected slot must not call reset(), because
    // document_ is read again below.
    emit pageDrawn(index);
    if (pageScroll_ && restoreScroll_) {
        QScrollBar* bar = pageScroll_->verticalScrollBar();
        // A stored 0.5 with a maximum of 300 scrolls to 150. The value is then cleared, so that
        // turning to another page does not jump.
        bar->setValue(static_cast<int>(std::lround(*restoreScroll_ * bar->maximum())));
        restoreScroll_.reset();
    }
    const int count = document_->pageCount();
    setStatus(QStringLiteral("Page %1 of %2").arg(index + 1).arg(count));
    enablePageButtons(previous_, next_, index != 0, index + 1 < count);
    emit pageShown(index);
}

namespace {

// Holds the host busy and takes input again on every way out.
class ViewerBusy {
public:
    explicit ViewerBusy(PdfViewerHost& host) : host_(host), busy_(host.holdBusy()) {
        if (host_.host) host_.host->setEnabled(false);
    }
    ~ViewerBusy() {
        // Runs before busy_ is destroyed, so the widget takes input again before the busy hold is
        // released.
        if (host_.host) host_.host->setEnabled(true);
    }
    ViewerBusy(const ViewerBusy&) = delete;
    ViewerBusy& operator=(const ViewerBusy&) = delete;

private:
    PdfViewerHost& host_;
    BusyHold busy_;
};

// Removes the viewer's file when the viewer ends; no sweep takes it before.
struct ViewerFile {
    explicit ViewerFile(const std::filesystem::path& dataFolder)
        : hold(previewsHeld(dataFolder)), path(newPreviewPath(dataFolder)) {}
    // The members are destroyed after this body, so the folder is still held while the file is
    // removed.
    ~ViewerFile() { removeFileAndSidecars(path); }
    ViewerFile(const ViewerFile&) = delete;
    ViewerFile& operator=(const ViewerFile&) = delete;

    platform::FolderHold hold;
    std::filesystem::path path;
};

// `host` is only a reference, so the caller has to keep it alive until this coroutine ends;
// viewPdf() does so with its shared pointer.
QCoro::Task<> view(PdfViewerHost& host, invoice::Calculation calculation,
                   std::optional<invoice::BackgroundAsset> background) {
    // Declared before the document, and so destroyed after it: the PDF is closed by the time its
    // file is removed.
    const ViewerFile file(host.dataFolder);
    std::optional<std::string> failure;
    {
        // Covers only the writing of the file. The block has to end before the dialog opens, so
        // that the host is enabled again by then.
        const ViewerBusy busy(host);
        failure = co_await QtConcurrent::run(&platform::backgroundJobs(), invoice::writeInvoicePdfOnPool, file.path,
                                             std::move(calculation), std::move(background));
    }
    if (failure) throw std::runtime_error(*failure);
    const std::unique_ptr<QPdfDocument> document = loadPdf(file.path);
    const int count = document->pageCount();
    int index = 0;
    for (;;) {
        // Read anew for each page, so a window resized meanwhile counts. Without a window the size
        // is invalid (-1 x -1) and the lower limits of 180 px apply.
        const QSize root = host.window ? host.window->size() : QSize();
        // In a window of 1120 x 917 the image may take 1000 x 647, so a page rendered at 1000 x
        // 1294 asks for at least 500 x 647.
        const int maximumHeight = std::max(root.height() - 270, 180);
        auto* image = new PageImage(maximumHeight, false);
        image->setPage(QPixmap::fromImage(renderPdfPage(*document, index)));
        // As large as the window lets the dialog be: its margins take about 120 px.
        image->setMinimumSize(image->page().size().scaled(QSize(std::max(root.width() - 120, 180), maximumHeight),
                                                          Qt::KeepAspectRatio));
        // Each page gets a dialog of its own; turning the page ends this one and goes round the
        // loop again.
        ScopedDialog dialog(host.window);
        styleDesignerDialog(*dialog, host.window);
        dialog->setTitle(QStringLiteral("Invoice - page %1 / %2").arg(index + 1).arg(count));
        setDesignerDialogContent(*dialog, image);
        dialog->setPrimaryButtonText(QStringLiteral("Next"));
        dialog->setSecondaryButtonText(QStringLiteral("Previous"));
        dialog->setCloseButtonText(QStringLiteral("Dismiss"));
        dialog->setPrimaryButtonEnabled(index + 1 < count);
        fitThreeButtons(*dialog);
        dialog->secondaryButton()->setEnabled(index != 0);
        const ContentDialogResult answer = co_await host.presenter(*dialog);
        // The index is tested again besides the button states, so it cannot leave the document. An
        // answer that leads to no page ends the viewer.
        if (answer == ContentDialogResult::Primary && index + 1 < count) {
            ++index;
        } else if (answer == ContentDialogResult::Secondary && index != 0) {
            --index;
        } else {
            co_return;
        }
    }
}

}  // namespace

// Does nothing while the host is busy, which keeps a second viewer from starting during the
// writing. The shared pointer stays in this frame and keeps the host alive for view().
QCoro::Task<> viewPdf(std::shared_ptr<PdfViewerHost> host, invoice::Calculation calculation,
                      std::optional<invoice::BackgroundAsset> background) {
    if (host->isBusy()) co_return;
    std::string failure;
    try {
        co_await view(*host, std::move(calculation), std::move(background));
        co_return;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // By now view() has ended, so its file is gone and the host takes input again. Without a
    // message callback the failure is dropped.
    if (host->message) host->message(failure);
}

}  // namespace pole::ui
