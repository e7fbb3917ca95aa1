#pragma once

#include "Invoice/BackgroundAsset.h"
#include "Invoice/Calculation.h"
#include "Platform/FolderSweep.h"
#include "UI/BusyHold.h"
#include "UI/ui/DialogPresenter.h"

#include <QCoro/QCoroTask>
#include <QPixmap>
#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QLabel;
class QPdfDocument;
class QPushButton;
class QScrollArea;

namespace pole::ui {

// A page picture drawn as large as its room allows, keeping its shape, at
// most `maximumHeight` high; or stretched over the whole widget.
class PageImage : public QWidget {
    Q_OBJECT
public:
    PageImage(int maximumHeight, bool stretch, QWidget* parent = nullptr);
    void setPage(const QPixmap& page);
    const QPixmap& page() const { return page_; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !stretch_; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap page_;
    int maximumHeight_;
    bool stretch_;
};

// The layer above a template page that carries its line controls. Each
// control is placed by its rectangle on the page at the page's own size and
// follows the page as it is drawn wider or narrower.
class PageOverlay : public QWidget {
    Q_OBJECT
public:
    PageOverlay(QSize pageSize, QWidget* parent);
    void place(QWidget* control, const QRect& onPage);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fit(QWidget* control) const;

    QSize pageSize_;
};

// Renders page `index` of the document 1000 pixels wide; throws
// std::runtime_error when the page cannot be drawn.
QImage renderPdfPage(QPdfDocument& document, int index);

// The pane that shows an invoice as its PDF pages: a title, a status line,
// the page and "Previous page" / "Next page". Each refresh writes the
// calculation's PDF beside the data folder's "invoice-preview.pdf" on a
// worker thread and loads it; the file shown stays until a newer one
// replaces it or the pane is reset or destroyed. A refresh or page render
// that a newer request or a reset overtook changes nothing.
class PdfPreviewPane : public QWidget {
    Q_OBJECT
public:
    // Makes a button with that caption whose click runs `onClick`.
    using ActionMaker = std::function<QPushButton*(const QString& text, std::function<void()> onClick)>;

    // In template-editing mode the page is drawn at the design's page size
    // (`pageSize`, one pixel per point) under an overlay for the line
    // controls. `rootHeight` is the height of the window the pane fills.
    // The page buttons are made by `makeAction`.
    PdfPreviewPane(const QString& title, bool templateEditing, std::filesystem::path dataFolder, QSizeF pageSize,
                   int rootHeight, const ActionMaker& makeAction, QWidget* parent = nullptr);
    ~PdfPreviewPane() override;

    // Never fails: a failure shows in the status line.
    QCoro::Task<> refresh(invoice::Calculation calculation, std::optional<invoice::BackgroundAsset> background);
    // Drops the document and its file; every refresh and render still
    // running is outdated.
    void reset();

    void setRestorePage(int page) { restorePage_ = page; }
    // How far down the template page is scrolled, 0 at its top and 1 at its
    // end; a pane made for the next screen starts where the last one was.
    double scrollFraction() const;
    void setRestoreScroll(double fraction) { restoreScroll_ = fraction; }
    PageOverlay* overlay() const { return overlay_; }
signals:
    // A page is drawn into the view: the line controls go on the overlay for
    // it before the status line and page buttons follow.
    void pageDrawn(int index);
    void pageShown(int index);

private:
    // Shows that page once it is drawn (nothing for a page the document
    // does not have); only the newest request is shown.
    void showPage(int index);
    void setStatus(const QString& status);
    void render(int index, std::uint64_t documentGeneration, std::uint64_t renderGeneration);

    bool templateEditing_;
    std::filesystem::path dataFolder_;
    // Previews of runs killed on the way are gone, and no sweep takes this
    // pane's files while it lives.
    platform::FolderHold hold_;
    QLabel* status_;
    PageImage* view_;
    PageOverlay* overlay_ = nullptr;
    QScrollArea* pageScroll_ = nullptr;
    std::optional<double> restoreScroll_;
    QPushButton* previous_;
    QPushButton* next_;
    std::unique_ptr<QPdfDocument> document_;
    std::filesystem::path previewPath_;
    int page_ = 0;
    int restorePage_ = 0;
    std::uint64_t documentGeneration_ = 0;
    std::uint64_t renderGeneration_ = 0;
};

// Lets a dialog's three buttons take only their text's width, so that
// they fit a handheld screen side by side.
void fitThreeButtons(ContentDialog& dialog);

// What the page-by-page PDF viewer borrows from the designer.
struct PdfViewerHost {
    QPointer<QWidget> window;  // its height sizes the page
    QPointer<QWidget> host;    // takes no input while the PDF is written
    DialogPresenter presenter;
    std::filesystem::path dataFolder;
    std::function<bool()> isBusy;
    std::function<BusyHold()> holdBusy;  // busy while the PDF is written
    std::function<void(const std::string&)> message;
};

// Writes the calculation's PDF and shows it a page at a time in a dialog
// ("Next", "Previous", "Dismiss"); does nothing while the host is busy.
// Its file is deleted when the viewer ends; failures go to `message`.
QCoro::Task<> viewPdf(std::shared_ptr<PdfViewerHost> host, invoice::Calculation calculation,
                      std::optional<invoice::BackgroundAsset> background);

}  // namespace pole::ui
