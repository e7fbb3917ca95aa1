#include "Reports/ReportExport.h"

#include "Configuration/CompanyBranding.h"
#include "Reports/BrandingHeader.h"
#include "Reports/JpegPdf.h"
#include "Reports/PdfFile.h"
#include "Reports/ReportBitmap.h"
#include "Reports/ReportPages.h"

#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <new>
#include <mutex>
#include <stdexcept>

namespace pole::reports {

namespace {

constexpr double pageScale = 4.1666665;

// Pages queued beyond one per drawing thread. A drawn page waiting to be
// written holds only its JPEG, so while the page due next is held up (its
// thread preempted), the other threads keep drawing the ones after it.
constexpr std::size_t pagesAhead = 4;

// What drawing one page leaves: its JPEG and its part of the result.
struct DrawnPage {
    std::vector<std::uint8_t> jpeg;
    std::uint64_t truncatedFields = 0;
    std::vector<std::string> messages;
    std::exception_ptr failure;  // handed back to the writing thread
};

// The form read on a worker thread; a failure is handed back with it.
struct Background {
    QImage image;
    std::exception_ptr failure;
};

Background readBackgroundCaught(const std::filesystem::path& file) {
    try {
        return {readReportForm(file), nullptr};
    } catch (...) {
        return {{}, std::current_exception()};
    }
}

// Things a page needs that later pages reuse: memory already mapped costs
// far less than fresh pages. JPEG buffers come back once their page is
// written, page bitmaps (about 43 MB, one per drawing thread) once their
// page is encoded. Some are made ahead, while the form decodes.
template <typename Thing>
class Spares {
public:
    // A spare; while one is being made ahead and none is spare, waits for
    // it. Empty when there is none.
    Thing take() {
        std::unique_lock guard(lock_);
        given_.wait(guard, [this] { return !spare_.empty() || ahead_ == 0; });
        if (spare_.empty()) return {};
        Thing thing = std::move(spare_.back());
        spare_.pop_back();
        return thing;
    }
    void give(Thing thing) {
        {
            const std::lock_guard guard(lock_);
            spare_.push_back(std::move(thing));
        }
        given_.notify_one();
    }
    // One is being made ahead; finish() gives it.
    void expect() {
        const std::lock_guard guard(lock_);
        ++ahead_;
    }
    void finish(Thing thing) {
        {
            const std::lock_guard guard(lock_);
            --ahead_;
            spare_.push_back(std::move(thing));
        }
        given_.notify_one();
    }

private:
    std::mutex lock_;
    std::condition_variable given_;
    std::vector<Thing> spare_;
    int ahead_ = 0;
};
using SpareBuffers = Spares<std::vector<std::uint8_t>>;
using SpareBitmaps = Spares<QImage>;

// A page bitmap and a JPEG buffer, their memory taken (null when it is not
// there; the page then tries again).
void makeAhead(SpareBitmaps* bitmaps, SpareBuffers* buffers) {
    QImage bitmap;
    try {
        bitmap = largeImage(QSize(reportImageWidth, reportImageHeight), reportPageFormat);
        buffers->give(std::vector<std::uint8_t>(pageJpegBytes));
    } catch (const std::bad_alloc&) {
    }
    bitmaps->finish(std::move(bitmap));
}

DrawnPage drawPageCaught(const QImage& form, const std::vector<Row>& pageRowsCopy, const Page& page, Layout layout,
                         const std::filesystem::path& branding, SpareBuffers* buffers, SpareBitmaps* bitmaps) {
    try {
        QImage bitmap = bitmaps->take();
        if (bitmap.isNull()) bitmap = largeImage(form.size(), reportPageFormat);
        if (bitmap.isNull()) throw std::runtime_error("Cannot draw report form.");
        copyForm(form, bitmap);
        Result part;
        drawReportPage(bitmap, pageRowsCopy, page, layout, branding, part);
        DrawnPage drawn{buffers->take(), part.truncatedFields, std::move(part.messages), nullptr};
        encodePageJpeg(bitmap, drawn.jpeg);
        bitmaps->give(std::move(bitmap));
        return drawn;
    } catch (...) {
        DrawnPage failed;
        failed.failure = std::current_exception();
        return failed;
    }
}

}  // namespace

void drawReportPage(QImage& bitmap, const std::vector<Row>& pageRowsCopy, const Page& page, Layout layout,
                    const std::filesystem::path& branding, Result& result) {
    QPainter painter(&bitmap);
    painter.scale(pageScale, pageScale);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    pageRows(painter, pageRowsCopy, 0, pageRowsCopy.size(), page.pageNumber, page.pageCount, result, layout);
    if (!branding.empty()) {
        drawBrandingHeader(painter, branding, QRectF(710, 25, 274, 59), true, BrandingLayout::LogoLeft);
        if (std::filesystem::exists(branding) && config::readCompanyBranding(branding).enabled) {
            painter.setPen(QPen(Qt::black, 0.5));
            painter.drawLine(QPointF(710, 24), QPointF(985, 24));
        }
    }
}

std::vector<Row> rowsFromRecords(std::vector<Inspection> records, Layout layout) {
    std::erase_if(records, [](const Inspection& record) { return record.status != InspectionStatus::Completed; });
    std::sort(records.begin(), records.end(), [](const Inspection& a, const Inspection& b) {
        if (a.created_local != b.created_local) return a.created_local < b.created_local;
        return a.id < b.id;
    });
    std::vector<Row> rows;
    rows.reserve(records.size());
    for (const auto& record : records) rows.push_back(buildReportRow(record, layout));
    return rows;
}

Result exportPdf(const std::filesystem::path& target, const std::filesystem::path& background,
                 std::vector<Inspection> records, Layout layout) {
    // Declared before the pool, whose tasks use them until it is gone.
    SpareBuffers buffers;
    SpareBitmaps bitmaps;
    // A pool of our own: this thread waits for the pages, so they never
    // queue on a pool it may itself be running on. Each thread draws on a
    // page bitmap of its own, about 43 MB.
    QThreadPool pool;
    const int threads = std::max(1, QThread::idealThreadCount());
    pool.setMaxThreadCount(threads);

    // The form decodes while the other threads take the memory the pages
    // will need (page faults cost more than drawing a page) and this one
    // builds and checks the rows. The pool runs its tasks in order, so every
    // bitmap made ahead is under way before the first page.
    QFuture<Background> reading = QtConcurrent::run(&pool, readBackgroundCaught, background);
    for (int t = 0; t < threads; ++t) {
        bitmaps.expect();
        pool.start([&bitmaps, &buffers] { makeAhead(&bitmaps, &buffers); });
    }
    const std::vector<Row> rows = rowsFromRecords(std::move(records), layout);
    if (rows.empty()) throw std::runtime_error("There are no saved inspection records to export.");
    if (std::filesystem::weakly_canonical(background) == std::filesystem::weakly_canonical(target))
        throw std::runtime_error("Choose a different output filename.");
    const std::filesystem::path branding = config::companyBrandingPath();
    const std::vector<Page> pages = paginateRows(rows);
    Background read = reading.result();
    if (read.failure) std::rethrow_exception(read.failure);
    const QImage form = std::move(read.image);

    Result result;
    result.recordCount = rows.size();
    result.pageCount = pages.size();

    PdfFile file(target, pages.size(), {reportPageWidth, reportPageHeight, reportImageWidth, reportImageHeight});

    // Pages come back through promises: waiting on a QFuture may draw a
    // queued page on this thread, which would then need a bitmap of its own,
    // and QFuture::result() copies the JPEG.
    std::deque<std::future<DrawnPage>> inFlight;
    std::size_t next = 0;
    const auto launch = [&] {
        const Page& page = pages[next++];
        std::vector<Row> copy;
        copy.reserve(page.rows.size());
        for (const auto index : page.rows) copy.push_back(rows[index]);
        auto drawn = std::make_shared<std::promise<DrawnPage>>();
        inFlight.push_back(drawn->get_future());
        pool.start([drawn, &form, copy = std::move(copy), page, layout, &branding, &buffers, &bitmaps] {
            drawn->set_value(drawPageCaught(form, copy, page, layout, branding, &buffers, &bitmaps));
        });
    };
    try {
        while (next < pages.size() || !inFlight.empty()) {
            while (next < pages.size() && inFlight.size() < static_cast<std::size_t>(threads) + pagesAhead) launch();
            DrawnPage drawn = inFlight.front().get();
            inFlight.pop_front();
            if (drawn.failure) std::rethrow_exception(drawn.failure);
            file.addPage(drawn.jpeg);
            buffers.give(std::move(drawn.jpeg));
            result.truncatedFields += drawn.truncatedFields;
            for (auto& message : drawn.messages) result.messages.push_back(std::move(message));
        }
    } catch (...) {
        // The pages not yet started are not drawn for nothing.
        pool.clear();
        pool.waitForDone();
        throw;
    }
    file.commit();
    return result;
}

}  // namespace pole::reports
