/*
 * Shared support for the construction dialog tests: it finds dialogs by title, clicks in them,
 * paints test images and starts a workflow. GatedLoader replaces the background image load: its
 * loader() begins a coroutine that waits at a Gate, and complete() opens the gate, which resumes
 * the coroutine inline. A test therefore decides in which order loads finish. ConstructionTest
 * builds the workflow with a recording save callback, and start() runs it detached, leaving the
 * outcome in a shared optional.
 */
#include "ConstructionTestSupport.h"

#include "UI/ui/ContentDialog.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

#include <coroutine>
#include <stdexcept>
#include <utility>

namespace norv::test {

pole::ui::ContentDialog* dialogTitled(const QString& title) {
    waitUntil([&] {
        pole::ui::ContentDialog* dialog = openDialog();
        return dialog && dialog->windowTitle() == title;
    });
    // Looked up again after the wait, which may have timed out or ended with a differently titled
    // dialog on top; that gives null.
    pole::ui::ContentDialog* dialog = openDialog();
    return dialog && dialog->windowTitle() == title ? dialog : nullptr;
}

bool click(const QString& title, const QString& name) {
    pole::ui::ContentDialog* dialog = dialogTitled(title);
    QAbstractButton* button = findButton(dialog, name);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QLabel* labelIn(pole::ui::ContentDialog* dialog, const QString& objectName) {
    return dialog ? dialog->findChild<QLabel*>(objectName) : nullptr;
}

void writeDrawing(const std::filesystem::path& file, const QColor& colour) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    if (!image.save(QString::fromStdString(file.string()), "PNG")) ADD_FAILURE() << "cannot write " << file;
}

QColor centreColour(QWidget* widget) {
    const QImage shot = widget->grab().toImage();
    return shot.pixelColor(shot.width() / 2, shot.height() / 2);
}

// Resumes its waiting load inline, on the thread that opens it.
struct GatedLoader::Gate {
    std::coroutine_handle<> waiting;
    bool opened = false;
    QColor colour;

    void open(const QColor& with) {
        colour = with;
        opened = true;
        // The handle is cleared before resuming, so opening twice cannot resume the same coroutine
        // again. With nobody waiting yet, the opened flag alone lets the later co_await pass.
        if (auto handle = std::exchange(waiting, {})) handle.resume();
    }
};

namespace {

// Awaiters are copied on their way into a task (and g++ 12 may destroy the
// copy twice), so this one only points at the gate its task keeps alive.
struct GateAwaiter {
    GatedLoader::Gate* gate;

    bool await_ready() const noexcept { return gate->opened; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiting = handle; }
    void await_resume() const noexcept {}
};

// The by-value shared_ptr lives in the coroutine frame, so the gate outlasts its removal from
// pending_ while the load is suspended.
QCoro::Task<QImage> gatedLoad(std::shared_ptr<GatedLoader::Gate> gate) {
    co_await GateAwaiter{gate.get()};
    if (!gate->colour.isValid()) throw std::runtime_error("Gate closed without an image.");
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(gate->colour);
    co_return image;
}

}  // namespace

pole::ui::DrawingLoader GatedLoader::loader() {
    // The returned function captures this, so the GatedLoader must still exist whenever a load is
    // begun.
    return [this](std::filesystem::path file) {
        auto gate = std::make_shared<Gate>();
        const std::string name = file.filename().string();
        ++begun_[name];
        pending_.emplace_back(name, gate);
        return gatedLoad(gate);
    };
}

int GatedLoader::begun(const std::string& name) const {
    const auto found = begun_.find(name);
    return found == begun_.end() ? 0 : found->second;
}

void GatedLoader::complete(const std::string& name, const QColor& colour) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if (it->first != name) continue;
        // The entry goes before the gate opens, because the resumed code runs inline and could
        // begin another load, which would change pending_ under the iterator. The name may refer
        // into the erased entry, as it does from the destructor, so it must not be read after the
        // erase.
        std::shared_ptr<Gate> gate = it->second;
        pending_.erase(it);
        gate->open(colour);
        return;
    }
    ADD_FAILURE() << "no pending load of " << name;
}

GatedLoader::~GatedLoader() {
    // Loads nobody completed end as failures, so no coroutine is left waiting.
    while (!pending_.empty()) complete(pending_.front().first, QColor());
}

ConstructionTest::ConstructionTest() {
    std::filesystem::copy_file(sourceDir() / "assets" / "help-tooltip.svg", programFolder() / "help-tooltip.svg");
    window.resize(390, 844);
    window.show();
}

ConstructionTest::~ConstructionTest() = default;

std::shared_ptr<pole::ui::ConstructionWorkflow> ConstructionTest::workflow(pole::ConstructionEntry entry, bool tablet) {
    return std::make_shared<pole::ui::ConstructionWorkflow>(
        &window, programFolder(), std::move(entry),
        [](pole::ui::ContentDialog& dialog) { return pole::ui::showContentDialog(dialog); },
        [this](const pole::ConstructionEntry& chosen) {
            // Recorded before the answer is given, so refused saves appear in saved too. The flag
            // is read at each save, and a test can switch it while the dialogs are open.
            saved.push_back(chosen);
            return saveSucceeds;
        },
        tablet, opener, loader);
}

namespace {

// Both parameters are held by value in the coroutine frame, so they survive after start() returns.
// The optional stays empty until run() finishes.
pole::Detached runInto(std::shared_ptr<pole::ui::ConstructionWorkflow> flow,
                           std::shared_ptr<std::optional<bool>> result) {
    *result = co_await flow->run();
}

}  // namespace

std::shared_ptr<std::optional<bool>> ConstructionTest::start(std::shared_ptr<pole::ui::ConstructionWorkflow> flow) {
    auto result = std::make_shared<std::optional<bool>>();
    runInto(std::move(flow), result);
    return result;
}

}  // namespace norv::test
