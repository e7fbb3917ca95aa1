// The "Construction Drawings" viewer of the construction workflow.
#include "Documentation/ConstructionDrawings.h"
#include "Documentation/ui/ConstructionWorkflow.h"
#include "Documentation/ui/DialogOutcome.h"
#include "Documentation/ui/DrawingPicture.h"
#include "Documentation/ui/TintedButton.h"
#include "Platform/BackgroundJobs.h"
#include "UI/ui/ContentDialog.h"
#include "UI/ui/ScopedDialog.h"
#include "UI/ui/Widgets.h"

#include <QCoro/QCoroFuture>
#include <QLabel>
#include <QIcon>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

namespace pole::ui {
namespace {

using Viewer = ConstructionWorkflow::Viewer;

constexpr int helpButtonSize = 48;
constexpr int helpIconSize = 24;

// The picture's height from the height of the owner's content area.
int pictureHeight(const QWidget* owner) {
    int height = 0;
    if (const auto* window = qobject_cast<const QMainWindow*>(owner); window && window->centralWidget()) {
        height = window->centralWidget()->height();
    } else if (owner) {
        height = owner->height();
    }
    // With no owner the height is still 0, which the limits turn into 120. Otherwise 340 is taken
    // off first: a content height of 600 gives 260, 400 gives 60 and so 120, and 800 gives 460 and
    // so 360.
    return std::clamp(height - 340, 120, 360);
}

// Draws the SVG into a pixmap of twice the asked side, so 24 gives 48 by 48 pixels. A file that is
// missing or is no valid SVG gives an empty icon rather than an error.
QIcon svgIcon(const std::filesystem::path& file, int size) {
    QSvgRenderer renderer(QString::fromStdString(file.string()));
    if (!renderer.isValid()) return {};
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return QIcon(pixmap);
}

// The controls of one open viewer and what they show.
class ViewerPage {
public:
    ViewerPage(std::filesystem::path folder, DrawingLoader loadDrawing, int pictureHeight)
        : folder_(std::move(folder)), loadDrawing_(std::move(loadDrawing)), caption_(new QLabel),
          picture_(new DrawingPicture(pictureHeight)),
          previous_(tintedButton(QStringLiteral("<--"), ButtonTint::Neutral)),
          next_(tintedButton(QStringLiteral("-->"), ButtonTint::Neutral)),
          messageLine_(wrappedText(QStringLiteral("Select A, B, or C to view the installed drawings."))) {
        // The caption shows file names, which must appear literally even if they contain something
        // that looks like rich text.
        caption_->setTextFormat(Qt::PlainText);
        caption_->setAlignment(Qt::AlignHCenter);
        caption_->setObjectName(QStringLiteral("caption"));
        picture_->setAccessibleName(QStringLiteral("Construction drawing"));
        picture_->setEnabled(false);
        previous_->setAccessibleName(QStringLiteral("Previous drawing"));
        next_->setAccessibleName(QStringLiteral("Next drawing"));
        previous_->setEnabled(false);
        next_->setEnabled(false);
        messageLine_->setObjectName(QStringLiteral("message"));
    }

    QLabel* caption() const { return caption_; }
    DrawingPicture* picture() const { return picture_; }
    QPushButton* previous() const { return previous_; }
    QPushButton* next() const { return next_; }
    QLabel* messageLine() const { return messageLine_; }

    // Lists the family afresh and shows its first drawing. A failed listing
    // leaves the page as it was but its picture can no longer be chosen.
    void choose(char family) {
        try {
            viewer_->drawings = constructionDrawings(folder_, family);
            viewer_->index = 0;
            update();
        } catch (const std::exception& error) {
            // update() is not reached when the listing throws, so a load in progress has to be
            // outdated here; otherwise it could finish later and make a picture of the former
            // family selectable again.
            ++viewer_->generation;
            viewer_->drawings.clear();
            viewer_->pictureShown = false;
            messageLine_->setText(toQString(error.what()));
        }
    }

    // Moves to the drawing before (-1) or after (+1), if there is one.
    void step(int by) {
        Viewer& state = *viewer_;
        // Adding 1 to the index, instead of taking 1 from the size, keeps an empty list from
        // wrapping round to a huge unsigned number. With three drawings, a step of +1 at index 2
        // compares 3 with 3 and does nothing.
        if (by < 0 ? state.index == 0 : state.index + 1 >= state.drawings.size()) return;
        state.index = by < 0 ? state.index - 1 : state.index + 1;
        update();
    }

    // The stem of the drawing shown, once its picture is.
    std::optional<std::string> chosenStem() const {
        const Viewer& state = *viewer_;
        // pictureShown is set only once the image is in place, so a click while a drawing loads or
        // after a failed load chooses nothing. The index test keeps the access below in range when
        // the list has been emptied.
        if (!state.pictureShown || state.index >= state.drawings.size()) return std::nullopt;
        return state.drawings[state.index].stem().string();
    }

    // Loads still running change nothing from now on.
    void close() { viewer_->open = false; }

private:
    // Shows the current drawing; any load still running becomes stale.
    void update() {
        Viewer& state = *viewer_;
        // Each call takes a new number and hands it to its load, which applies its result only
        // while that number is current. If two quick steps start loads 5 and 6, load 5 finds 6
        // when it ends and changes nothing, whichever finishes first.
        ++state.generation;
        // Reset before the early returns below, so that an empty family or a refused name does not
        // leave the former drawing selectable.
        state.pictureShown = false;
        picture_->setEnabled(false);
        picture_->clearImage();
        const bool any = !state.drawings.empty();
        previous_->setEnabled(any && state.index != 0);
        next_->setEnabled(any && state.index + 1 < state.drawings.size());
        if (!any) {
            caption_->clear();
            messageLine_->setText(QStringLiteral("No drawings installed for this family."));
            return;
        }
        const std::filesystem::path& file = state.drawings[state.index];
        const QString stem = toQString(file.stem().string());
        caption_->setText(stem);
        messageLine_->clear();
        picture_->setAccessibleName(QStringLiteral("Select construction ") + stem);
        // Codes are kept as one comma-separated text: such a name would
        // come back as two codes.
        if (stem.contains(u',')) {
            messageLine_->setText(QStringLiteral("This drawing cannot be chosen: its file name holds a comma, which "
                                                 "a construction code cannot. Rename the file without the comma."));
            return;
        }
        loadDrawingImage(picture_, messageLine_, viewer_, file, state.generation, loadDrawing_);
    }

    // Shared with the running loads, which may end after this page is gone and still need to read
    // open and generation.
    std::shared_ptr<Viewer> viewer_ = std::make_shared<Viewer>();
    std::filesystem::path folder_;
    DrawingLoader loadDrawing_;
    // The page does not own its controls: these pointers turn null when the widgets are destroyed.
    QPointer<QLabel> caption_;
    QPointer<DrawingPicture> picture_;
    QPointer<QPushButton> previous_;
    QPointer<QPushButton> next_;
    QPointer<QLabel> messageLine_;
};

struct Loaded {
    QImage image;
    std::string failure;
};

}  // namespace

// Reads the file on the background pool while the caller is suspended. The worker catches
// std::exception and returns its text, and a new exception with that text is thrown after the
// wait, so callers can use an ordinary catch.
QCoro::Task<QImage> loadDrawingInBackground(std::filesystem::path file) {
    // Named, not a temporary of the co_await expression, which g++ 12 destroys twice.
    QFuture<Loaded> work = QtConcurrent::run(&platform::backgroundJobs(), [file] {
        Loaded loaded;
        try {
            loaded.image = readDrawingImage(file);
        } catch (const std::exception& error) {
            loaded.failure = error.what();
        }
        return loaded;
    });
    Loaded loaded = co_await work;
    if (!loaded.failure.empty()) throw std::runtime_error(loaded.failure);
    co_return loaded.image;
}

// Takes the path and the rest by value, because the coroutine may go on after update() has
// returned, when the list that held the path may already have been replaced.
Detached loadDrawingImage(QPointer<DrawingPicture> picture, QPointer<QLabel> messageLine,
                          std::shared_ptr<Viewer> viewer, std::filesystem::path file, std::int32_t generation,
                          DrawingLoader loadDrawing) {
    QImage image;
    std::string failure;
    try {
        image = co_await loadDrawing(std::move(file));
        if (image.isNull()) failure = "The file holds no image.";
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Must follow the wait and precede any use of the widgets: meanwhile the viewer may have
    // closed, another drawing may have been chosen, or the widgets may have been destroyed. A
    // stale failure is dropped here too, so it cannot overwrite the message of a newer drawing.
    if (!viewer->open || viewer->generation != generation || !picture || !messageLine) co_return;
    if (!failure.empty()) {
        messageLine->setText(QStringLiteral("Drawing unavailable: ") + toQString(failure));
        viewer->pictureShown = false;
        picture->setEnabled(false);
        co_return;
    }
    picture->setImage(image);
    viewer->pictureShown = true;
    picture->setEnabled(true);
}

QPushButton* ConstructionWorkflow::additionalInformation() const {
    QPushButton* button = tintedButton(QString(), ButtonTint::Plain);
    // 48 square rather than the icon's size: a touch target.
    button->setFixedSize(helpButtonSize, helpButtonSize);
    button->setIcon(svgIcon(assetsFolder_ / "help-tooltip.svg", helpIconSize));
    button->setIconSize(QSize(helpIconSize, helpIconSize));
    button->setAccessibleName(QStringLiteral("Construction additional information"));
    button->setToolTip(QStringLiteral("Additional information"));
    return button;
}

// Yields the stem of the clicked drawing, an empty text for "Cancel", or "#advanced", which run()
// takes as the request to open the reference document. run() compares with that marker before it
// treats the text as a code, so both places must spell it alike.
QCoro::Task<std::string> ConstructionWorkflow::helpDialog() {
    ScopedDialog dialog = makeDialog(QStringLiteral("Construction Drawings"));
    auto outcome = dialogOutcome<std::string>(dialog);
    auto page = std::make_shared<ViewerPage>(assetsFolder_ / "constructions", loadDrawing_, pictureHeight(owner_));

    QWidget* stack = stackPanel(10);
    QPushButton* families[] = {tintedButton(QStringLiteral("A"), ButtonTint::Neutral),
                               tintedButton(QStringLiteral("B"), ButtonTint::Neutral),
                               tintedButton(QStringLiteral("C"), ButtonTint::Neutral)};
    for (int i = 0; i < 3; ++i) {
        const char family = static_cast<char>('A' + i);
        // The button is also the context of the connection, so Qt drops the handler, and the page
        // pointer it holds, together with the button.
        QObject::connect(families[i], &QPushButton::clicked, families[i], [page, family] { page->choose(family); });
    }
    append(stack, itemPanel({families[0], families[1], families[2]}));
    append(stack, page->caption());

    QObject::connect(page->picture(), &QPushButton::clicked, page->picture(), [page, outcome] {
        // Without a chosen stem the click is ignored and the dialog stays open.
        if (const auto stem = page->chosenStem()) outcome->finish(*stem);
    });
    append(stack, page->picture());

    const QMetaObject::Connection previousClicked =
        QObject::connect(page->previous(), &QPushButton::clicked, page->previous(), [page] { page->step(-1); });
    const QMetaObject::Connection nextClicked =
        QObject::connect(page->next(), &QPushButton::clicked, page->next(), [page] { page->step(1); });
    append(stack, itemPanel({page->previous(), page->next()}));
    append(stack, page->messageLine());

    QPushButton* cancel = tintedButton(QStringLiteral("Cancel"), ButtonTint::Neutral);
    QObject::connect(cancel, &QPushButton::clicked, cancel, [outcome] { outcome->finish(std::string()); });
    QPushButton* advanced = tintedButton(QStringLiteral("Advanced"), ButtonTint::Neutral);
    QObject::connect(advanced, &QPushButton::clicked, advanced, [outcome] { outcome->finish("#advanced"); });
    append(stack, itemPanel({cancel, advanced}));

    dialog->setContent(stack);
    co_await presenter_(*dialog);
    // Comes first after the dialog ends, so that a load still running finds the viewer closed and
    // leaves it alone. With the arrows disconnected next, no late click on them can start another
    // load through step().
    page->close();
    QObject::disconnect(previousClicked);
    QObject::disconnect(nextClicked);
    co_return outcome->take();
}

}  // namespace pole::ui
