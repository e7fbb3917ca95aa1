/*
 * Builds the GPS capture panel and runs its acquisitions. create checks the settings, constructs
 * the view and has initialize build the widgets; start then begins to listen if the receiver is
 * live. acquire asks for one reading, and the answer, whether given at once or later, goes through
 * finishAcquire, which applies it or shows the failure. close ends the receiver before dismiss
 * calls the owner back, and once closed_ is set a late answer no longer changes the reading.
 */
#include "Devices/ui/GpsCaptureView.h"

#include "Devices/ui/GpsRendering.h"
#include "Devices/ui/GpsWidgets.h"
#include "Devices/ui/SkyPlot.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroTimer>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pole::ui {
namespace {

using namespace std::chrono_literals;

QScrollArea* scroller(QWidget* content, Qt::ScrollBarPolicy horizontal, Qt::ScrollBarPolicy vertical) {
    auto* area = new QScrollArea;
    area->setWidget(content);
    // The content follows the width of the area, so wrapped text breaks there instead of running
    // out of sight.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(horizontal);
    area->setVerticalScrollBarPolicy(vertical);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

// Wrapped text that asks for the height of its wrapped lines at the width
// it was given. The layouts' own height-for-width guess takes the width of
// its column wrongly (the column ignores its children's widths), which
// cut the last lines.
class WrappedLines : public QLabel {
public:
    using QLabel::QLabel;
    // Answering false makes the layout use the two size hints, which already carry the wrapped
    // height.
    bool hasHeightForWidth() const override { return false; }
    QSize minimumSizeHint() const override { return tallEnough(QLabel::minimumSizeHint()); }
    QSize sizeHint() const override { return tallEnough(QLabel::sizeHint()); }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Another width can wrap the text into another number of lines, so the layout has to ask
        // for the hints again. A change of height alone does not affect them.
        if (event->size().width() != event->oldSize().width()) updateGeometry();
    }

private:
    QSize tallEnough(QSize size) const {
        if (width() > 0) size.setHeight(std::max(size.height(), QLabel::heightForWidth(width())));
        return size;
    }
};

template <typename Label = QLabel>
Label* sizedLabel(const QString& text, int pixelSize, bool wrap) {
    auto* label = new Label(text);
    // Plain text keeps characters such as < in a message from being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    return label;
}

}  // namespace

std::shared_ptr<GpsCaptureView> GpsCaptureView::create(DeviceSettings settings, std::optional<GpsReading> reading,
                                                       std::function<void(GpsReading)> onAcquired,
                                                       std::function<void()> onDismiss,
                                                       std::filesystem::path assetsFolder,
                                                       std::shared_ptr<GpsReceiver> receiver) {
    if (!settings.gpsEnabled || (settings.mode != "Handheld" && settings.mode != "Tablet")) {
        throw std::runtime_error("GPS collection is unavailable in this mode.");
    }
    auto view = std::make_shared<GpsCaptureView>(Token{}, std::move(settings), std::move(reading),
                                                 std::move(onAcquired), std::move(onDismiss),
                                                 std::move(assetsFolder), std::move(receiver));
    // initialize takes weak_from_this, which is still empty while the constructor runs, so it can
    // only be called once make_shared has returned.
    view->initialize();
    return view;
}

GpsCaptureView::GpsCaptureView(Token, DeviceSettings settings, std::optional<GpsReading> reading,
                               std::function<void(GpsReading)> onAcquired, std::function<void()> onDismiss,
                               std::filesystem::path assetsFolder, std::shared_ptr<GpsReceiver> receiver)
    : settings_(std::move(settings)),
      currentReading_(std::move(reading)),
      onAcquired_(std::move(onAcquired)),
      onDismiss_(std::move(onDismiss)),
      assetsFolder_(std::move(assetsFolder)),
      receiver_(std::move(receiver)) {
    if (!receiver_) throw std::invalid_argument("A GPS capture needs a receiver.");
    // Decided before initialize runs, because the presence of live state determines which widgets
    // are built.
    live_ = receiver_->liveState().has_value();
}

GpsCaptureView::~GpsCaptureView() {
    if (refreshTimer_) refreshTimer_->stop();
    if (progressTimer_) progressTimer_->stop();
    if (pendingRequest_) pendingRequest_->cancel();
    receiver_->stop();
    if (flyout_) delete flyout_;
    // The root is deleted here only while it has no parent; once placed in another widget, it is
    // deleted by that one.
    if (root_ && !root_->parent()) delete root_;
}

// The icons come from the assets folder, so a handheld without one gets the text buttons.
bool GpsCaptureView::handheldLook() const { return settings_.mode == "Handheld" && !assetsFolder_.empty(); }

void GpsCaptureView::initialize() {
    root_ = new QWidget;
    auto* grid = new QGridLayout(root_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(12);
    auto* content = stackPanel(12);
    // A receiver without live state has nothing to show here; the area stays empty above the
    // progress row and the buttons.
    if (live()) {
        append(content, buildSerialContent());
        static_cast<QBoxLayout*>(content->layout())->addStretch(1);
    }
    grid->addWidget(scroller(content, Qt::ScrollBarAlwaysOff, Qt::ScrollBarAsNeeded), 0, 0);
    grid->setRowStretch(0, 1);

    if (handheldLook()) {
        const auto icons = assetsFolder_ / "icons" / "handheld";
        acquireIcon_ = graphicButton(icons / "optimized" / "get gps alt.png", "Acquire GPS", 88);
        dismissIcon_ = graphicButton(icons / "settingsscreen" / "optimized" / "dismiss.png", "Dismiss GPS", 88);
        // Both looks share these two pointers, so sizing, enabling and the click handlers need no
        // distinction; the icon pointers are set only in this branch.
        acquireButton_ = acquireIcon_;
        dismissButton_ = dismissIcon_;
    } else {
        acquireButton_ = new QPushButton;
        setCaption(acquireButton_, "GPS");
        dismissButton_ = new QPushButton;
        setCaption(dismissButton_, "BACK");
    }
    for (QPushButton* button : {acquireButton_, dismissButton_}) button->setMinimumSize(0, 48);
    grid->addWidget(buildProgress(), 1, 0);
    grid->addWidget(twoColumns(acquireButton_, dismissButton_), 2, 0);
    renderButtons();

    // The handlers hold weak references. A strong one would be stored in widgets that the view
    // itself keeps, and the view could then keep itself alive for good.
    std::weak_ptr<GpsCaptureView> weak = weak_from_this();
    QObject::connect(acquireButton_, &QPushButton::clicked, root_, [weak] {
        if (auto self = weak.lock()) self->acquire();
    });
    QObject::connect(dismissButton_, &QPushButton::clicked, root_, [weak] {
        // dismiss is a coroutine that outlasts this click, so it gets a strong reference.
        if (auto self = weak.lock()) dismiss(self);
    });
    // The timers are children of root_ and go with it. They are only set up here; start and
    // acquire set them going.
    refreshTimer_ = new QTimer(root_);
    refreshTimer_->setInterval(250);
    QObject::connect(refreshTimer_, &QTimer::timeout, root_, [weak] {
        if (auto self = weak.lock()) self->renderStatus();
    });
    progressTimer_ = new QTimer(root_);
    progressTimer_->setInterval(250);
    QObject::connect(progressTimer_, &QTimer::timeout, root_, [weak] {
        if (auto self = weak.lock()) self->renderProgress();
    });
}

// Who is asked and the time left, while an acquisition waits for its answer.
QWidget* GpsCaptureView::buildProgress() {
    progressRow_ = stackPanel(4);
    progressText_ = sizedLabel("", 14, true);
    append(progressRow_, progressText_);
    progressBar_ = new QProgressBar;
    progressBar_->setTextVisible(false);
    progressBar_->setMinimumHeight(12);
    append(progressRow_, progressBar_);
    // Stays hidden until an acquisition with a time limit begins.
    progressRow_->setVisible(false);
    return progressRow_;
}

QWidget* GpsCaptureView::buildSerialContent() {
    auto* panel = stackPanel(12);
    accuracyText_ = sizedLabel("No valid fix", 26, true);
    accuracyText_->setAlignment(Qt::AlignCenter);
    accuracyText_->setMargin(8);
    accuracyText_->setAutoFillBackground(true);
    append(panel, accuracyText_);

    nmeaText_ = new QLabel("Waiting for NMEA data...");
    nmeaText_->setTextFormat(Qt::PlainText);
    nmeaText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(11);
    nmeaText_->setFont(mono);
    nmeaText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* nmeaBox = new QFrame;
    nmeaBox->setObjectName("nmeaBox");
    // The selector names this one frame, so the border is not inherited by the widgets inside it.
    nmeaBox->setStyleSheet("#nmeaBox { background: rgb(255, 255, 255); border: 1px solid rgb(120, 130, 140); }");
    auto* nmeaLayout = new QVBoxLayout(nmeaBox);
    nmeaLayout->setContentsMargins(4, 4, 4, 4);
    // renderStatus puts at most a few raw lines here, so there is no vertical bar; long sentences
    // scroll sideways instead of wrapping.
    auto* nmeaScroller = scroller(nmeaText_, Qt::ScrollBarAsNeeded, Qt::ScrollBarAlwaysOff);
    nmeaScroller->setFixedHeight(66);
    nmeaScroller->viewport()->setBackgroundRole(QPalette::Base);
    nmeaScroller->viewport()->setAutoFillBackground(true);
    nmeaLayout->addWidget(nmeaScroller);
    nmeaBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    append(panel, nmeaBox);

    detailText_ = sizedLabel<WrappedLines>("", 12, true);
    detailText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    skyCanvas_ = new SkyPlot(QColor(130, 140, 150), 200.0 / 160.0);
    QWidget* detailRow = twoColumns(detailText_, skyCanvas_, 3, 2);
    static_cast<QGridLayout*>(detailRow->layout())->setAlignment(skyCanvas_, Qt::AlignTop);
    append(panel, detailRow);

    append(panel, sizedLabel("Satellite signal strength (dB-Hz)", 11, false));
    signalBars_ = new SignalChart;
    auto* barScroller = new QScrollArea;
    // Unlike the areas made by scroller, this one does not resize its content, so the chart keeps
    // its own width and scrolls when it is wider than the view.
    barScroller->setWidget(signalBars_);
    barScroller->setFrameShape(QFrame::NoFrame);
    barScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    barScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    barScroller->setFixedHeight(88);
    append(panel, barScroller);
    return panel;
}

void GpsCaptureView::start() {
    if (started_ || closed_) return;
    // Stays set even if the receiver then fails to start, which lets acquire try to listen again.
    started_ = true;
    if (!live()) return;
    listen();
    // Fills the panel at once instead of after the first timer interval.
    renderStatus();
    refreshTimer_->start();
}

void GpsCaptureView::listen() {
    // A receiver that cannot start must not keep the view from opening. The reason is kept in
    // statusMessage_, which renderStatus passes to the detail text.
    try {
        receiver_->start();
    } catch (const std::exception& e) {
        statusMessage_ = e.what();
    }
}

void GpsCaptureView::acquire() {
    // A second call during an acquisition is ignored, so there is at most one pending request.
    if (acquiring_ || closed_) return;
    acquiring_ = true;
    statusMessage_.clear();
    renderButtons();
    // A receiver that answers at once, such as the serial one with its limit of 0, gets no
    // progress row.
    if (receiver_->acquireTimeout().count() > 0) {
        acquireStarted_ = std::chrono::steady_clock::now();
        renderProgress();
        progressRow_->setVisible(true);
        progressTimer_->start();
    }
    // The callback owns this reference, so the view lives on for as long as the receiver keeps the
    // callback.
    auto self = shared_from_this();
    try {
        auto request = receiver_->acquire([self](std::optional<GpsReading> reading, std::exception_ptr failure) {
            self->finishAcquire(std::move(reading), failure);
        });
        // An answer given at once has already ended the acquisition.
        if (acquiring_) pendingRequest_ = std::move(request);
    } catch (...) {
        // An exception thrown by the receiver takes the same way as a failure it reports through
        // the callback.
        finishAcquire(std::nullopt, std::current_exception());
    }
    // A listener that stopped (no port yet, nothing valid heard) listens
    // again, so a receiver plugged in late is heard from the next try on.
    if (live() && started_ && !closed_ && !receiver_->isRunning()) listen();
}

void GpsCaptureView::finishAcquire(std::optional<GpsReading> reading, std::exception_ptr failure) {
    // Dropped first, so that a later close does not cancel a request that has already been
    // answered.
    pendingRequest_.reset();
    if (progressTimer_) progressTimer_->stop();
    if (progressRow_) progressRow_->setVisible(false);
    // A reported failure, a missing reading and an exception from applyReading, even one thrown by
    // the owner's callback, all end as a message in fail.
    try {
        if (failure) std::rethrow_exception(failure);
        if (closed_) return;
        if (!reading) throw std::runtime_error("No location was returned. Previous coordinates retained.");
        applyReading(std::move(*reading));
    } catch (const std::exception& e) {
        // After close the failure is dropped in silence, since cancelling the pending request can
        // itself report one.
        if (!closed_) fail(e.what());
    }
    acquiring_ = false;
}

void GpsCaptureView::applyReading(GpsReading reading) {
    if (closed_) return;
    if (!reading.hasValidCoordinates()) throw std::runtime_error("The receiver returned invalid coordinates.");
    // The owner is told before the view changes. If its callback throws, currentReading_ keeps the
    // former coordinates and the view does not claim a delivery.
    if (onAcquired_) onAcquired_(reading);
    currentReading_ = std::move(reading);
    readingDelivered_ = true;
    acquiring_ = false;
    statusMessage_.clear();
    renderButtons();
}

void GpsCaptureView::fail(const std::string& message) {
    acquiring_ = false;
    statusMessage_ = message;
    renderButtons();
    // With a live receiver the message appears in the detail text at the next refresh; the panel
    // below is for views without that text.
    if (live() || !root_) return;
    if (flyout_) delete flyout_;
    // A panel over the view, not a popup window: assistive technology does
    // not list popups, so the sentence would go unheard.
    flyout_ = new QFrame(root_);
    flyout_->setFrameShape(QFrame::StyledPanel);
    flyout_->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(flyout_);
    layout->setSpacing(8);
    auto* text = wrappedText(toQString(message));
    text->setMaximumWidth(260);
    layout->addWidget(text);
    auto* close = new QPushButton;
    setCaption(close, "Dismiss");
    close->setMinimumHeight(48);
    QObject::connect(close, &QPushButton::clicked, flyout_, &QWidget::hide);
    layout->addWidget(close);
    // The panel needs its final size here, because its height decides the position below.
    flyout_->adjustSize();
    const QPoint button = acquireButton_->mapTo(root_, QPoint(0, 0));
    // The panel sits right above the button, but not beyond the top edge: a button at y 100 and a
    // panel 140 high give max(0, -40), which is 0, and the panel then covers the button.
    flyout_->move(std::max(0, button.x()), std::max(0, button.y() - flyout_->height()));
    flyout_->raise();
    flyout_->show();
}

// self is passed by value, so the coroutine keeps the view alive until the owner has been called,
// even if the owner lets go of it meanwhile.
Detached GpsCaptureView::dismiss(std::shared_ptr<GpsCaptureView> self) {
    if (self->closed_) co_return;
    self->dismissButton_->setEnabled(false);
    co_await self->close();
    // Called only after close has finished, so the owner finds the receiver stopped.
    if (self->onDismiss_) self->onDismiss_();
}

QCoro::Task<> GpsCaptureView::close() {
    // Holds the view during the wait below; the coroutine would otherwise have only the bare this.
    auto self = shared_from_this();
    // Must be set before the cancel below, whose callback may run at once; finishAcquire then sees
    // it and shows no error.
    closed_ = true;
    acquiring_ = false;
    if (refreshTimer_) refreshTimer_->stop();
    if (progressTimer_) progressTimer_->stop();
    if (progressRow_) progressRow_->setVisible(false);
    if (pendingRequest_) pendingRequest_->cancel();
    // The stop is requested first and then awaited in steps of 50 ms, so the event loop keeps
    // running while the receiver winds down. stop is called only when it no longer runs.
    receiver_->requestStop();
    while (receiver_->isRunning()) co_await QCoro::sleepFor(50ms);
    receiver_->stop();
}

}  // namespace pole::ui
