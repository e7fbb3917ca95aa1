/*
 * Draws the tablet form as widgets on a FormCanvas and fits it to its panel. preparePanel must run
 * before draw: it finds the panel, empties cells_ and makes the frame and canvas when the panel
 * does not show them. draw then makes one pass of header, rows and controls, in which widgets that
 * match the last pass are kept; what can change between passes is therefore set after element()
 * returns, not in its maker. The model is only read, and taps go back through a weak reference to
 * FormActions. cells_ lets later calls find and refresh cells without a new pass.
 */
#include "Tablet/ui/FormView.h"

#include "Calculator/CrossSection.h"
#include "Configuration/Catalogs.h"
#include "Configuration/CompanyBranding.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/WeatherText.h"
#include "Documentation/DrawingRaster.h"
#include "Documentation/ui/Drawing.h"
#include "Platform/FontFamilies.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "Records/ReferenceStore.h"
#include "Reports/ReportPages.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/FormCells.h"
#include "Tablet/FormGeometry.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/WorkspaceModel.h"
#include "UI/ui/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>
#include <map>

namespace pole::ui {
namespace {

// Sizes the form whenever the panel it is shown in changes size.
class HostWatcher : public QObject {
public:
    // Lives as long as the panel it belongs to.
    HostWatcher(QObject* owner, std::weak_ptr<FormView> view, QPointer<QWidget> host)
        : QObject(owner), view_(std::move(view)), host_(std::move(host)) {}

protected:
    // Watches the panel and also the viewport of the scroll area around it, but hands on the
    // panel's width in both cases; fitCanvas looks up the height itself. Returning false lets the
    // resize reach its widget as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto view = view_.lock();
            if (view && host_) view->fitCanvas(host_->width());
        }
        return false;
    }

private:
    // The watcher is owned by the panel and may outlive the view, so it holds the view weakly. The
    // pointer to the panel turns null when the panel is destroyed.
    std::weak_ptr<FormView> view_;
    QPointer<QWidget> host_;
};

// The frame of the form: as large as the form, and scrolling it sideways
// where the panel is narrower.
class FormFrame : public QScrollArea {
public:
    FormFrame() {
        // isFormFrame recognises the frame by this name; the two strings must stay the same.
        setObjectName(QStringLiteral("tabletFormFrame"));
        setFrameShape(QFrame::NoFrame);
        // The scroll area leaves the canvas at the size fitCanvas gives it. If it resized the
        // canvas to its own width, the form would be squeezed instead of scrolled.
        setWidgetResizable(false);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A finger moves it.
        horizontalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: %1px; }").arg(touchHeight));
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    }
    // Follows the canvas's present size, so fitCanvas has to call updateGeometry for the layout to
    // ask again.
    QSize sizeHint() const override { return widget() ? widget()->size() : QSize(); }
    // A least width of 0 lets the layout make the frame narrower than the canvas; that is when the
    // sideways scrolling starts. The height is not given up in the same way.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
};

// Sets what differs: a page kept from the last pass mostly shows the same.
void setName(QWidget& widget, const QString& name) {
    // Setting an accessible name makes Qt announce a change to assistive technology, so an equal
    // name is not set again.
    if (widget.accessibleName() != name) widget.setAccessibleName(name);
}

void setTip(QWidget& widget, const QString& tip) {
    if (widget.toolTip() != tip) widget.setToolTip(tip);
}

// Described by its caption; a red cell also tells why, where no colour is
// seen: a value the record needs is missing, or its rules refuse the value.
void describeCell(FormCell& cell, const std::string& key, bool error, bool missing) {
    // The caption of the key comes first, then the reason if the cell is red: a cell captioned
    // "Vintage" reads "Vintage, required" when empty and "Vintage, invalid" when refused. missing
    // has no effect unless error is set.
    QString text = toQString(fieldCaption(key));
    if (error) text += missing ? QStringLiteral(", required") : QStringLiteral(", invalid");
    if (cell.accessibleDescription() != text) cell.setAccessibleDescription(text);
}

// Works on a copy of the label's own palette, so the other colour roles keep their values.
void setTextColour(QLabel& label, const QColor& colour) {
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

// A label of the form; `name` names it for assistive technology, in place
// of its text.
QLabel* formLabel(FormCanvas& canvas, const QString& text, const QRectF& units, double fontSize, bool error,
                  bool bold, const QString& name = {}) {
    // All labels share the kind "label", so one kept from the last pass may carry another text,
    // colour, weight or name. The maker sets only what is the same for every label; the rest is
    // compared and set below on each call.
    auto* label = canvas.element<QLabel>({"label", units, fontSize}, [] {
        auto* made = new QLabel;
        made->setTextFormat(Qt::PlainText);
        made->setWordWrap(true);
        made->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        made->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A palette, not a style sheet: a page holds many labels, and style
        // sheets make each one slow to show.
        setTextColour(*made, Qt::black);
        return made;
    });
    if (label->text() != text) label->setText(text);
    const QColor colour = error ? QColor(0xBE, 0, 0) : QColor(Qt::black);
    if (label->palette().color(QPalette::WindowText) != colour) setTextColour(*label, colour);
    // A changing label carries its text for assistive technology.
    if (label->accessibleDescription() != text) label->setAccessibleDescription(text);
    // An empty name is passed on too: it clears a name that the label had in an earlier pass.
    setName(*label, name);
    // On the page: a font set before the label joins the window is lost.
    if (label->font().bold() != bold) {
        QFont font = label->font();
        font.setBold(bold);
        label->setFont(font);
    }
    return label;
}

// A command button of the form; style 1 green, 2 red, any other but 0 blue.
// Its caption tells it from the other buttons of the page.
QPushButton* formAction(FormCanvas& canvas, const std::weak_ptr<FormActions>& weak, const QString& caption,
                        std::function<void(FormActions&)> onClick, int style, const QRectF& units, double fontSize,
                        FormCanvas::Grow grow) {
    // The caption is part of the kind because caption, style and handler are set only when the
    // button is made. A kept button keeps its first onClick, so a handler must take what it needs
    // from FormActions and capture nothing that changes between passes. The true marks it as a
    // control, at least touchHeight pixels high.
    const FormCanvas::Slot slot{"action:" + toUtf8(caption), units, fontSize, true, grow};
    return canvas.element<QPushButton>(slot, [&] {
        auto* button = new QPushButton(caption);
        button->setAccessibleName(caption);
        if (style != 0) {
            const char* colour = style == 1 ? "#147337" : style == 2 ? "#BE1E23" : "#0067C0";
            button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: white; border: none;"
                                                 " border-radius: 4px; padding: 0; }")
                                      .arg(QLatin1String(colour)));
        } else {
            button->setStyleSheet(QStringLiteral("QPushButton { padding: 0; }"));
        }
        // Moving onClick out of the parameter is right because element() calls the maker at most
        // once.
        QObject::connect(button, &QPushButton::clicked, button, [weak, onClick = std::move(onClick)] {
            const auto actions = weak.lock();
            // Drops a click that comes during a save or after the actions have gone. The locked
            // pointer keeps them alive until the command has returned.
            if (!actions || actions->isSaving()) return;
            // An exception must not leave the slot and enter Qt's event loop; a failed command is
            // shown to the user instead.
            try {
                onClick(*actions);
            } catch (const std::exception& error) {
                actions->showFailure(toQString(error.what()));
            }
        });
        return button;
    });
}

QRectF toRect(const FormBox& box) {
    return {box.x, box.y, box.width, box.height};
}


// Pictures of the program folder and the branding, read once for each
// version of their file; large ones are kept at most `maxSide` pixels.
QImage cachedImage(const std::filesystem::path& file, int maxSide) {
    // One cache for all views, without a lock, so it may be used from one thread only. A returned
    // QImage shares its pixels with the cached one until either is changed.
    static std::map<std::string, QImage> cache;
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    // A file that is missing or cannot be read gives a null image, and nothing is cached for it.
    if (error) return {};
    const auto time = std::filesystem::last_write_time(file, error);
    if (error) return {};
    // Size and time are in the key, so a replaced file is read again. maxSide is there too,
    // because one file may be wanted at two sizes.
    const std::string key = file.string() + "|" + std::to_string(size) + "|" +
                            std::to_string(time.time_since_epoch().count()) + "|" + std::to_string(maxSide);
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    QImageReader reader(toQString(file.string()));
    // The format is taken from the file's content, so a picture with the wrong extension still
    // loads.
    reader.setDecideFormatFromContent(true);
    // The limit is in mebibytes: at 8 bytes a pixel, 8000 x 8000 pixels take 512,000,000 bytes,
    // about 488 MiB, and fit.
    reader.setAllocationLimit(512);  // an 8000 x 8000 logo
    QImage image = reader.read();
    // Only shrinks: with maxSide 512, a 6000 x 3000 picture becomes 512 x 256 and a 300 x 200 one
    // stays as it is.
    if (!image.isNull() && std::max(image.width(), image.height()) > maxSide)
        image = image.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Old versions of a file are never looked up again, so the whole cache is emptied at 16
    // entries to keep them from piling up. A picture that failed to decode is cached as a null
    // image and not tried again until its file changes.
    if (cache.size() >= 16) cache.clear();
    cache.emplace(key, image);
    return image;
}

// Across the 1008 units of the background, 4200 pixels are about 4.2 pixels per form unit, which
// bounds the detail kept for large screens.
QImage backgroundImage(const std::filesystem::path& file) {
    return cachedImage(file, 4200);
}

// The icon of a tool key: a tinted picture, or the omega of "resistance".
FormIcon* toolIcon(const std::filesystem::path& program, const std::string& key) {
    // Names are relative to the icons folder under the program folder.
    const auto file = [&](const char* name) { return toQString((program / "icons" / name).string()); };
    if (key == "gps") return new FormIcon(FormIcon::Source::Bitmap, file("satellite.png"), Qt::black, 28);
    if (key == "resistance") {
        auto* icon = new FormIcon(FormIcon::Source::Glyph, QStringLiteral("\u03A9"), Qt::black, 14);
        icon->setFont(QFont(QString::fromLatin1(platform::segoeUiFamily)));
        return icon;
    }
    const double size = key == "images" ? 28 : 14;
    // Any other key needs a picture named after it: "copy" loads icons/tablet/copy.svg. A new tool
    // needs such a file or a case of its own above.
    return new FormIcon(FormIcon::Source::Svg, file(("tablet/" + key + ".svg").c_str()), Qt::black, size);
}

// Covers printed parts of the page. Later elements lie above earlier ones, so a patch must be
// placed before the text that belongs on it. Patches of all colours share one kind, so the colour
// is set on each call and not only by the maker.
void placePatch(FormCanvas& canvas, const QRectF& units, const QColor& colour = Qt::white) {
    canvas.element<FormPatch>({"patch", units}, [&] { return new FormPatch(colour); })->setColour(colour);
}

}  // namespace

// Places one tappable cell and records it in cells_. A kept button may have shown another record
// in the last pass, so its text, marks, name, tap and menu are all brought up to date here. record
// is passed only for the pole cell of a row, which may then offer deletion, and is null elsewhere.
void FormView::placeCell(const std::string& key, const std::string& text, const QRectF& units,
                         std::int64_t recordId, bool error, const Inspection* record) {
    auto* button = canvas_->element<FormCell>({"cell", units, 7}, [] { return new FormCell(QString()); });
    const QString shown = toQString(text);
    if (button->text() != shown) button->setText(shown);
    button->setError(error);
    // Bold marks a value the open record lacks until the next pass.
    button->setBold(false);
    setName(*button, toQString(cellAutomationName(key, text, recordId)));
    setTip(*button, toQString(cellToolTip(key, text)));
    // Named by its key; the caption a person sees on the form describes it.
    describeCell(*button, key, error, text.empty());
    std::weak_ptr<FormActions> weak = actions_;
    // setTap replaces the function of the last pass. A further signal connection would add to it,
    // and one tap would then also act on the record shown before.
    button->setTap([weak, key, recordId] {
        if (const auto actions = weak.lock()) actions->tapCell(recordId, key);
    });
    // A completed record's pole offers its deletion while none is open.
    const bool deletable = record && record->status == InspectionStatus::Completed && !model_.isEditing();
    // An ampersand of the pole number shows as itself, not as a shortcut mark.
    const QString deleteText =
        deletable ? toQString(deleteItemText(text)).replace(QLatin1Char('&'), QStringLiteral("&&")) : QString();
    const QList<QAction*> actions = button->actions();
    // An action that already fits is left alone, so an open menu keeps its entry through a redraw.
    // The id is compared as well as the text, since two records may have the same pole number.
    const bool kept = deletable && actions.size() == 1 && actions.front()->text() == deleteText &&
                      actions.front()->data().toLongLong() == recordId;
    if (!kept) {
        // Runs over the list copied above, because removeAction changes the button's own list.
        for (QAction* action : actions) {
            button->removeAction(action);
            // Its menu may still be showing.
            action->deleteLater();
        }
    }
    if (deletable && !kept) {
        auto* remove = new QAction(deleteText, button);
        remove->setData(QVariant::fromValue<qlonglong>(recordId));
        // Copied because the action can fire long after this pass, while record points into data
        // the model may replace.
        const std::string uuid = record->uuid;
        QObject::connect(remove, &QAction::triggered, button, [weak, recordId, uuid, text] {
            if (const auto actions = weak.lock()) actions->deleteRow(recordId, uuid, text);
        });
        button->addAction(remove);
    }
    // Entries are only ever added here; preparePanel empties the list. A second draw without it
    // would list each cell twice.
    cells_.push_back({key, recordId, units, button});
}

// The key is part of the kind, because the icon, name and tool tip are set only by the maker.
// Colour, state and tap follow the selected record and are set on each pass.
void FormView::placeTool(const std::string& key, const QRectF& units, std::int64_t recordId, bool active) {
    auto* button = canvas_->element<FormIcon>({"tool:" + key, units}, [&] {
        FormIcon* made = toolIcon(context_.programFolder, key);
        made->setAccessibleName(toQString(key));
        made->setToolTip(toQString(key));
        return made;
    });
    button->setColour(active ? QColor(0x14, 0x73, 0x37) : QColor(Qt::black));
    // Green is the satellite's "has a position", told where no colour is seen.
    const QString state = active && key == "gps" ? QStringLiteral("has a position") : QString();
    if (button->accessibleDescription() != state) button->setAccessibleDescription(state);
    std::weak_ptr<FormActions> weak = actions_;
    button->setTap([weak, key, recordId] {
        if (const auto actions = weak.lock()) actions->tapCell(recordId, key);
    });
}

// Places a 10 x 10 unit information icon. The invalid colour keeps the picture's own colours, and
// an icon size of 0 lets it fill the button.
void FormView::placeInfo(const std::string& key, double x, double y, std::int64_t recordId) {
    auto* button = canvas_->element<FormIcon>({"info:" + key, {x, y, 10, 10}}, [&] {
        auto* made = new FormIcon(FormIcon::Source::Svg,
                                  toQString((context_.programFolder / "help-tooltip.svg").string()), QColor(), 0);
        made->setAccessibleName(toQString(key + " additional information"));
        made->setToolTip(QStringLiteral("Additional information"));
        return made;
    });
    // Species and preservative are also keys of ordinary cells, so their help is sent as
    // "help:species" and "help:preservative". The other keys go out unchanged.
    const std::string sent = key == "species" || key == "preservative" ? "help:" + key : key;
    std::weak_ptr<FormActions> weak = actions_;
    button->setTap([weak, sent, recordId] {
        if (const auto actions = weak.lock()) actions->tapCell(recordId, sent);
    });
}

// The reference values of a category as chips in a box, as many as fit.
void FormView::placeBrandCells(const std::string& category, const FormBox& box, std::int64_t recordId) {
    // Read from the database on every pass, so changed reference values appear at the next
    // drawing.
    const std::vector<std::pair<std::string, std::string>> values =
        ReferenceStore(context_.database).referenceValues(category);
    // Measured ten times larger than shown, so the widths do not depend on
    // the hinting of one small size; with room for the wider advances that
    // hinting and whole pixel sizes give the text on screen.
    QFont font = canvas_->font();
    // 70 pixels stand for the 7-unit text of the cells, hence the divisions by 10 below.
    font.setPixelSize(70);
    const QFontMetricsF metrics(font);
    std::vector<TextSize> sizes;
    std::vector<std::string> texts;
    for (const auto& [code, label] : values) {
        texts.push_back(code + " " + label);
        // The huge rectangle keeps a long text from being wrapped, so its full width is measured.
        const QRectF bounds = metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::AlignTop,
                                                   toQString(texts.back()));
        // Back to form units with 8 percent to spare in width: 300 measured pixels give 300 / 10 *
        // 1.08 = 32.4 units.
        sizes.push_back({bounds.width() / 10 * 1.08, bounds.height() / 10});
    }
    // chip.index points back into values and texts, so sizes must be filled in the same order as
    // both. The key carries category and code, as in "brand:species:" followed by the code.
    for (const PlacedChip& chip : layoutChips(sizes, box)) {
        placeCell("brand:" + category + ":" + values[chip.index].first, texts[chip.index], toRect(chip.box),
                  recordId, false, nullptr);
    }
}
// Draws the background, the header and the tools and legends around the table. The order of the
// calls is the stacking order, and also the order by which widgets are matched with the last pass.
void FormView::renderHeader() {
    FormCanvas& canvas = *canvas_;
    const std::filesystem::path& program = context_.programFolder;
    canvas.setBackground(backgroundImage(program / "reports" /
                                         (model_.usesWrznLayout() ? "report-background-wrzn.png"
                                                           : "report-background-legacy.png")));
    const bool pageHasRows = !model_.pages().empty() && !model_.pages()[model_.currentPage()].rows.empty();
    // Points into the model's rows, so it holds only while they stay unchanged during this call.
    // Null stands for a page without rows.
    const reports::Row* firstRow = pageHasRows ? &model_.rows()[model_.pages()[model_.currentPage()].rows.front()] : nullptr;
    const std::optional<Inspection> current = model_.currentRecord();
    Header shown;
    // The header comes from the first source that applies: the record being edited, the current
    // record, the first row of the page, and last the blank record with customer and inspector
    // from the settings.
    if (model_.isEditing()) {
        shown = model_.record().header;
    } else if (current) {
        shown = current->header;
    } else if (firstRow) {
        shown = firstRow->record.header;
    } else {
        shown = model_.record().header;
        shown.customer = context_.settings.customer;
        shown.inspector = context_.settings.inspector;
    }
    // The record that a tap on a header cell goes to: the selected one, else the page's first row,
    // else 0 on an empty page. With nothing selected and a first row of id 12 it is 12.
    const std::int64_t headerId = model_.selectedId() != 0 ? model_.selectedId() : (firstRow ? firstRow->record.id : 0);
    // Supplies date, inspector and position below. It is null on an empty page with no current
    // record, and those labels are then left out.
    const Inspection* shownRecord = current ? &*current : (firstRow ? &firstRow->record : nullptr);

    placeBranding();

    std::string weather = weather::conditionText(shown.weather);
    // Outside editing the cell sums up the whole page. The rows are copied in page order, because
    // the page holds only indexes while weatherSummary takes a list and a range in it.
    if (!model_.isEditing() && pageHasRows) {
        std::vector<reports::Row> pageRows;
        for (std::size_t index : model_.pages()[model_.currentPage()].rows) pageRows.push_back(model_.rows()[index]);
        weather = reports::weatherSummary(pageRows, 0, pageRows.size());
    }
    placeCell("customer", shown.customer, {343, 40, 340, 17}, headerId, false, nullptr);
    placeCell("job", shown.job_number, {201, 73, 100, 16}, headerId, false, nullptr);
    placeCell("weather", weather, {482, 73, 165, 17}, headerId, false, nullptr);
    placeCell("map", shown.map_number, {114, 90, 179, 30}, headerId, false, nullptr);
    placeCell("plss", reports::plssHeaderText(shown), {114, 122, 179, 23}, headerId, false, nullptr);

    if (shownRecord) {
        formLabel(canvas, toQString(recordDateText(shownRecord->created_local)), {336, 74, 90, 16}, 7, false, false);
        formLabel(canvas, toQString(shownRecord->header.inspector), {480, 573, 240, 16}, 9, false, false);
        if (context_.settings.gpsEnabled && shownRecord->gps)
            formLabel(canvas, toQString(positionText(*shownRecord->gps)), {650, 74, 150, 16}, 6, false, false);
    }

    // From the top of the shown band, and the title on one line: the
    // printed title is taller, and the screen font wider.
    placePatch(canvas, {25, formTop, 285, 51});
    formLabel(canvas, QStringLiteral("POLE INSPECTION REPORT"), {78, 40, 190, 25}, 12, false, true);
    placeTool("images", {25, 26, 46, 48}, model_.selectedId(), false);

    const std::weak_ptr<FormActions> weak = actions_;
    // Everything about this button is set by the maker, including its tap, which depends only on
    // the weak reference. So nothing is updated when it is kept.
    canvas.element<QPushButton>({"mode", {942, 36, 217.0 / 6, 28}}, [&]() -> QPushButton* {
        QPushButton* mode = modeIcon(
            program, "Tablet",
            [weak] {
                if (const auto actions = weak.lock()) actions->cycleMode();
            },
            200);
        // Sized with the form, not by the icon.
        mode->setMinimumSize(0, 0);
        mode->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        return mode;
    });

    if (current) {
        int photoCount = 0;
        for (int slot = 1; slot <= 3; ++slot) {
            // While editing, the photos held by the model count; otherwise a slot counts when the
            // database has its data or the record names a file. A slot with both still counts
            // once. Slots run from 1 to 3, the array from 0 to 2.
            if (model_.isEditing()) photoCount += model_.photos()[static_cast<std::size_t>(slot - 1)].has_value();
            else
                photoCount += context_.database.hasPhotoData(current->id, slot) ||
                              !inspectionFieldText(*current, "photo" + std::to_string(slot)).empty();
        }
        if (photoCount > 0)
            formLabel(canvas, QString::number(photoCount), {19, 24, 10, 12}, 9, false, true, QStringLiteral("Photos"));
    }
    // An element that appears or goes, like this optional tool, changes the sequence: the widgets
    // after it no longer match the last pass and are made new.
    if (context_.settings.gpsEnabled) placeTool("gps", {260, 26, 46, 48}, model_.selectedId(), current && current->gps);

    // The cell has no text of its own; the triangle is a label laid over it that lets the mouse
    // through, so taps reach the cell.
    placeCell("transformers", "", {100, 145, 12, 20}, model_.selectedId(), false, nullptr);
    formLabel(canvas, QStringLiteral("\u0394"), {100, 145, 12, 20}, 10, false, false);
    placeTool("copy", {53, 184, 22, 22}, model_.selectedId(), false);
    if (context_.settings.clearancesEnabled) placeTool("clearance", {443, 550, 24, 18}, model_.selectedId(), false);
    if (context_.settings.groundingEnabled) placeTool("resistance", {480, 550, 24, 18}, model_.selectedId(), false);
    if (context_.settings.circCalcEnabled) placeInfo("calculator", 464, 105, model_.selectedId());

    // Hides the printed list, so that the abbreviations read from the program folder can take its
    // place.
    placePatch(canvas, {748, 89, 237, 78});
    const std::vector<config::CommentAbbreviation> abbreviations =
        config::readCommentAbbreviations(program / "comment-abbrv.xml");
    placeInfo("comments", 974, 77, model_.selectedId());
    for (const AbbreviationCell& cell : abbreviationCells(abbreviations))
        placeCell(cell.key, cell.text, toRect(cell.box), model_.selectedId(), false, nullptr);

    // Both legend areas are cleared before their headings, help icons and chips are placed on top.
    placePatch(canvas, {115, 535, 265, 49});
    placePatch(canvas, {750, 535, 235, 49});
    // The two legend headings use the same keys as the species and preservative cells of a row,
    // with the selected record's id. cell() has to tell them apart by their position.
    placeCell("species", "POLE SPECIES ABBREVIATIONS:", {115, 535, 237, 16}, model_.selectedId(), false, nullptr);
    placeInfo("species", 250, 538, model_.selectedId());
    placeCell("preservative", "TREATMENT ABBREVIATIONS:", {748, 535, 237, 16}, model_.selectedId(), false, nullptr);
    placeInfo("preservative", 875, 538, model_.selectedId());
    placeBrandCells("species", {115, 551, 265, 33}, model_.selectedId());
    placeBrandCells("preservative", {750, 551, 235, 33}, model_.selectedId());
}

// Draws the company's logo and address lines over the printed ones. Without a branding file, or
// with branding switched off, it returns before the patch is laid and the printed header stays
// visible.
void FormView::placeBranding() {
    FormCanvas& canvas = *canvas_;
    try {
        const std::filesystem::path path = config::companyBrandingPath();
        if (path.empty()) return;
        const config::Company company = config::readCompanyBranding(path);
        if (!company.enabled) return;
        // The logo name is taken relative to the folder of the branding file.
        const std::filesystem::path logo = path.parent_path() / company.logo;
        std::error_code error;
        // The form with an error code does not throw, so a missing logo file only means no
        // picture, and the address lines then take its space.
        const bool showLogo = !company.logo.empty() && std::filesystem::is_regular_file(logo, error);
        placePatch(canvas, {710, 25, 228, 55});
        if (showLogo) {
            // Made empty and filled afterwards, because a kept widget may still show an earlier
            // logo.
            auto* picture = canvas.element<FormPicture>({"picture", {712, 26, 89, 48}},
                                                        [] { return new FormPicture(QImage()); });
            picture->setImage(cachedImage(logo, 512));
            setName(*picture, toQString(company.name));
        }
        const std::vector<std::string> lines = company.addressLines();
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool bold = i == 0;
            // Lines are 7.1 units apart: the third, i = 2, lies at 26 + 14.2 = 40.2. With a logo
            // they run from 805 to 935, without one from 714 to 934, inside the patch that ends at
            // 938.
            const QRectF units{showLogo ? 805.0 : 714.0, 26 + 7.1 * static_cast<double>(i), showLogo ? 130.0 : 220.0,
                               9};
            auto* text = canvas.element<FormText>({"text", units, 7}, [] { return new FormText(QString(), false); });
            text->setText(toQString(lines[i]));
            text->setBold(bold);
        }
    } catch (const std::exception&) {
        // A broken branding file leaves the rest of the header as it is.
    }
}

// Draws the page number, a line of cells for each record, the cell for a new pole, the position
// plot and the totals.
void FormView::renderPageRows() {
    FormCanvas& canvas = *canvas_;
    // Holds the live previews of one pass only; placeDrawingMark fills it again below.
    rowDrawings_.clear();
    const bool wrzn = model_.usesWrznLayout();
    std::size_t shownRows = 0;
    if (!model_.pages().empty()) {
        const reports::Page& page = model_.pages()[model_.currentPage()];
        formLabel(canvas, QStringLiteral("%1 / %2").arg(page.pageNumber).arg(page.pageCount), {75, 74, 50, 15}, 7,
                  false, false);
        shownRows = page.rows.size();
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            const reports::Row& row = model_.rows()[page.rows[i]];
            const std::int64_t id = row.record.id;
            const double y = rowY(i);
            // Places a cell that fills column c of row i; columnBox gives its rectangle.
            const auto column = [&](std::size_t c, const char* key, const std::string& text, bool error) {
                placeCell(key, text, toRect(columnBox(c, i)), id, error, nullptr);
            };
            // The blue bar at the left edge marks the selected row. It is an extra element, so
            // selecting another row changes the sequence from that point on.
            if (id == model_.selectedId()) placePatch(canvas, {113, y, 0.7, rowHeight}, QColor(0x00, 0x67, 0xC0));
            // The only cell given its record, so the deletion menu appears on the pole number and
            // nowhere else in the row.
            placeCell("pole", row.poleNumber, toRect(columnBox(0, i)), id, false, &row.record);
            column(1, "location", row.location, false);
            column(2, "vintage", row.vintage, false);
            column(3, "species", row.species, false);
            column(4, "preservative", row.preservative, false);
            // Class and height share one column: class at the lower left, 8 units down, height at
            // the upper right, meeting at x = 379.
            placeCell("class", row.poleClass, {362, y + 8, 17, 10}, id, false, nullptr);
            placeCell("height", row.height, {379, y, 17, 10}, id, false, nullptr);
            column(6, "construction", row.construction, false);
            column(7, "original", row.original, !circumferenceAcceptable(row.record, "original"));
            // The open record's empty effective circumference shows the
            // original one, as its typed cells do.
            const bool open = model_.isEditing() && model_.record().id == id;
            // The colour is judged on the record's own value, not on the text borrowed from the
            // original circumference.
            column(8, "effective", open && row.effective.empty() ? row.original : row.effective,
                   !circumferenceAcceptable(row.record, "effective"));
            column(9, "previous_treatment", row.previousTreatment, false);
            column(10, "decay_this", row.decayThis, false);
            column(11, "decay_last", row.decayLast, false);
            const std::vector<MethodEntry> entries = methodEntries(row, wrzn);
            // Entry k goes to column 13 + k, so the order that methodEntries returns is the order
            // on the page.
            for (std::size_t k = 0; k < entries.size(); ++k)
                column(13 + k, entries[k].key.c_str(), entries[k].mark, false);
            // The WRZN layout has two more method columns, which moves the two counts from columns
            // 19 and 20 to 21 and 22.
            const std::size_t w = wrzn ? 1 : 0;
            column(19 + 2 * w, "tamblex_count", row.tamblexCount, false);
            column(20 + 2 * w, "boron_count", row.boronCount, false);
            // The empty cell takes the taps, and the mark is placed after it to lie on top. The
            // mark is centred: (17 - 14.4) / 2 = 1.3 units in from the side and (18 - 14.4) / 2 =
            // 1.8 from the top.
            placeCell("diagram", "", {731, y, 17, 18}, id, false, nullptr);
            placeDrawingMark(row.record, {732.3, y + 1.8, 14.4, 14.4});
            placeCell("notes", row.comments, toRect(columnBox(24, i)), id, false, nullptr);
            if (row.transformers) formLabel(canvas, QStringLiteral("\u0394"), {103, y, 9, 17}, 8, false, false);
            // Placed after the vintage cell, so that the ring is drawn over its text.
            if (row.estimated)
                canvas.element<FormRing>({"ring", {294.3359, y + 1, 20.6563, 16}}, [] { return new FormRing; });
        }
    }
    if (!model_.isEditing()) {
        // A full page has no free row, so the new cell moves to the left margin. Otherwise it
        // takes the row after the last one shown; on an empty page that is row 0. Its record id of
        // 0 stands for no record yet.
        if (shownRows == reports::rowsPerPage) placeCell("new", "NEXT POLE", {35, 214, 65, 22}, 0, false, nullptr);
        else placeCell("new", "+", toRect(columnBox(0, shownRows)), 0, false, nullptr);
    }
    if (!model_.pages().empty()) {
        const auto& indexes = model_.pages()[model_.currentPage()].rows;
        // point.row counts within the list handed over, so the page's rows are copied in their
        // order and the same copy is indexed below.
        std::vector<reports::Row> pageRows;
        for (std::size_t index : indexes) pageRows.push_back(model_.rows()[index]);
        for (const reports::PlotPoint& point : reports::gpsPlotPoints(pageRows, 0, pageRows.size())) {
            const reports::Row& row = pageRows[point.row];
            placeCell("select", gpsPlotText(row.rejectOrDanger), toRect(gpsPlotBox(point)), row.record.id,
                      false, nullptr);
        }
    }
    formLabel(canvas, QStringLiteral("Total Records: %1").arg(model_.rows().size()), {750, 593, 235, 10}, 8, false, false);
    const QString visible = shownRows == 1 ? QStringLiteral("1 Record Visible")
                                           : QStringLiteral("%1 Records Visible").arg(shownRows);
    formLabel(canvas, visible, {750, 604, 235, 10}, 8, false, false);
}

// Shows a record's drawing in its diagram cell in one of three ways: a live preview drawn from the
// strokes, a thumbnail of the saved picture, or nothing when there is neither.
void FormView::placeDrawingMark(const Inspection& row, const QRectF& box) {
    FormCanvas& canvas = *canvas_;
    const std::string path = inspectionFieldText(row, "drawing_path");
    // The strokes are drawn live when the open record's drawing has changed, since a saved picture
    // would be out of date, or when no picture is saved but there are strokes or a calculator
    // layer.
    const bool live = (model_.isEditing() && model_.record().id == row.id && model_.drawingChanged()) ||
                      (path.empty() && (!inspectionFieldText(row, "drawing_strokes").empty() ||
                                        inspectionFieldText(row, "calculator_layer") == "1"));
    if (live) {
        // Stays default-made if calculatorLayer throws, and the preview is then built without the
        // calculator's part.
        decay::Layer layer;
        try {
            layer = decay::calculatorLayer(row);
        } catch (const std::exception&) {
            // A damaged calculator input shows the strokes alone.
        }
        // The empty function ignores the strokes reported back: a preview does not change the
        // record.
        auto preview = std::make_shared<Drawing>(inspectionFieldText(row, "drawing_strokes"),
                                                 [](const std::string&) {}, std::move(layer), std::filesystem::path());
        // Made anew on each pass: it shows the strokes as they are now.
        canvas.element<QWidget>({{}, box}, [&] {
            QWidget* view = preview->root();
            // Taps have to reach the diagram cell underneath, not the preview.
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->setAccessibleName(QStringLiteral("Drawing preview"));
            return view;
        });
        // Keeps the Drawing alive after this call. The local pointer would otherwise be its last
        // owner and destroy it while its widget is still on the page.
        rowDrawings_.push_back(std::move(preview));
        return;
    }
    if (path.empty()) return;
    const QImage picture = drawingThumbnail(path);
    // A saved path whose file is gone or cannot be read leaves the cell blank.
    if (picture.isNull()) return;
    auto* view = canvas.element<FormPicture>({"picture", box}, [] { return new FormPicture(QImage()); });
    view->setImage(picture);
    setName(*view, QStringLiteral("Drawing"));
}

// Gives the picture for a stored path, at most 96 pixels on a side, or a null image when there is
// no such file. Results are kept in drawingThumbnails_, so turning pages does not decode the same
// files again.
QImage FormView::drawingThumbnail(const std::string& storedPath) {
    // Each saved drawing has a file of its own, so a path names one picture
    // as long as the file keeps its size and time.
    const std::optional<std::filesystem::path> file = storedMediaFile(context_.dataFolder, storedPath);
    if (!file) return {};
    std::error_code error;
    const auto size = std::filesystem::file_size(*file, error);
    const auto time = std::filesystem::last_write_time(*file, error);
    if (error) return {};
    const std::string key = file->string() + "|" + std::to_string(size) + "|" +
                            std::to_string(time.time_since_epoch().count());
    if (const auto found = drawingThumbnails_.find(key); found != drawingThumbnails_.end()) return found->second;
    QImage picture = readDrawingBackground(*file);
    // Keeps the proportions: a 960 x 480 drawing becomes 96 x 48.
    if (!picture.isNull())
        picture = picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Emptied as a whole at 200 entries, which bounds the memory; pictures still needed are read
    // again on the next pass. Null results are kept as well, so a damaged file is not decoded on
    // each pass.
    if (drawingThumbnails_.size() >= 200) drawingThumbnails_.clear();
    drawingThumbnails_.emplace(key, picture);
    return picture;
}

// Draws the left edge: cancel, save and the estimated box while editing, the page buttons
// otherwise, and the status text in both cases.
void FormView::renderControls() {
    FormCanvas& canvas = *canvas_;
    const std::weak_ptr<FormActions> weak = actions_;
    if (model_.isEditing()) {
        // Above Cancel Edit, which may grow upwards over the label's place.
        formLabel(canvas, toQString("Editing pole\n" + model_.record().pole_number), {22, 440, 87, 20}, 7, false, false);
        // Cancel grows upwards, clear of SAVE RECORD below it.
        formAction(canvas, weak, QStringLiteral("Cancel Edit"), [](FormActions& actions) { actions.cancelEdit(); }, 0,
                   {25, 486, 76, 18}, 7, FormCanvas::Grow::Up);
        // Starts at 507, 3 units below the bottom of Cancel Edit at 504, and grows the other way,
        // so the two stay apart when they are enlarged for the finger.
        formAction(canvas, weak, QStringLiteral("SAVE RECORD"), [](FormActions& actions) { actions.saveRecord(); }, 1,
                   {25, 507, 76, 76}, 7, FormCanvas::Grow::Down);
    } else {
        QPushButton* previous = formAction(
            canvas, weak, QStringLiteral("<--"),
            [](FormActions& actions) { actions.turnPage(false); },
            0, {25, 550, 36, 20}, 9, FormCanvas::Grow::Down);
        // Replaces the name that formAction took from the caption, because "<--" tells a screen
        // reader's user nothing.
        setName(*previous, QStringLiteral("Previous page"));
        // Set on every pass, because the button is kept while the page changes.
        previous->setEnabled(model_.currentPage() != 0);
        QPushButton* next = formAction(
            canvas, weak, QStringLiteral("-->"),
            [](FormActions& actions) { actions.turnPage(true); },
            0, {65, 550, 36, 20}, 9, FormCanvas::Grow::Down);
        setName(*next, QStringLiteral("Next page"));
        // Adding 1 on the left keeps this right with no pages: 1 < 0 is false, while size() - 1
        // would wrap round to a huge number.
        next->setEnabled(model_.currentPage() + 1 < model_.pages().size());
    }
    // Kept in a member so that setStatusLine can change the text between passes.
    statusText_ = formLabel(canvas, statusLine(), {22, 246, 85, 110}, 7, false, false);
    statusText_->setObjectName(QStringLiteral("tabletStatus"));
    if (model_.isEditing()) {
        // Grows upwards, clear of the status text below it, and lies under
        // the copy tool its grown top may reach, so both take their taps.
        const FormCanvas::Slot slot{"estimated", {23, 223, 82, 18}, 7, true, FormCanvas::Grow::Up};
        auto* estimated = canvas.element<QCheckBox>(slot, [&] {
            QCheckBox* made = new ui::RowCheckBox(QStringLiteral("Estimated?"));
            made->setAccessibleName(QStringLiteral("Estimated?"));
            made->setToolTip(QStringLiteral("Pole date is estimated"));
            // clicked comes only from the user, so the setChecked call below does not report a
            // change back to the actions.
            QObject::connect(made, &QCheckBox::clicked, made, [weak](bool ticked) {
                if (const auto actions = weak.lock()) actions->setEstimated(ticked);
            });
            return made;
        });
        // The model decides the tick on every pass; a kept box takes on the state of whichever
        // record is open now.
        estimated->setChecked(inspectionFieldText(model_.record(), "estimated") == "1");
        estimated->lower();
    }
}

// --- The form in its panel ---

FormView::FormView(FormViewContext context, const WorkspaceModel& model, std::weak_ptr<FormActions> actions)
    : context_(std::move(context)), model_(model), actions_(std::move(actions)) {}

FormView::~FormView() = default;

// Gets the panel ready for draw and returns false when there is none. madeAnew tells the caller
// that frame and canvas are new, so that pointers to the old ones are no longer to be used.
bool FormView::preparePanel(bool& madeAnew) {
    madeAnew = false;
    // Emptied even when no panel is found, so that no lookup returns a cell of an earlier drawing.
    cells_.clear();
    QWidget* host = context_.host ? context_.host() : nullptr;
    if (!host) return false;
    // Runs once for each new panel; without the test every drawing would add another watcher and
    // each resize would fit the form many times.
    if (watchedHost_ != host) {
        watchedHost_ = host;
        host->installEventFilter(new HostWatcher(host, weak_from_this(), host));
        // The height below the ribbon bounds the form too.
        for (QWidget* up = host->parentWidget(); up; up = up->parentWidget()) {
            // Only the nearest scroll area counts, the same one that fitCanvas takes its height
            // from.
            if (auto* scroller = qobject_cast<QScrollArea*>(up)) {
                scroller->viewport()->installEventFilter(new HostWatcher(host, weak_from_this(), host));
                break;
            }
        }
    }
    // The form still shown in the panel is drawn again in place.
    const bool shown = canvas_ && frame_ && frame_->widget() == canvas_ && frame_->parentWidget() == host &&
                       host->layout() && host->layout()->indexOf(frame_) >= 0;
    // Reached when any link of the chain is broken: no canvas or frame, a frame holding something
    // else, or one that has left this panel or its layout.
    if (!shown) {
        clearPanel(host);
        madeAnew = true;
        frame_ = new FormFrame;
        canvas_ = new FormCanvas;
        // Into the window before its elements are made: a font given to an
        // element off the window is lost when it joins (the bold title's
        // was), and the page would differ from one drawn again in place.
        if (auto* box = qobject_cast<QBoxLayout*>(host->layout())) {
            box->setSpacing(0);
            // The 3 pixels above and below are the 6 that fitCanvas takes off the available
            // height; change both together.
            box->setContentsMargins(0, 3, 0, 3);
            box->addWidget(frame_, 0, Qt::AlignHCenter);
        }
        frame_->setWidget(canvas_);
    }
    return true;
}

// Makes one pass over the page; without a prepared canvas and panel it does nothing. Header, rows
// and controls must keep this order, since both the reuse of widgets and their stacking go by it.
void FormView::draw() {
    QWidget* host = watchedHost_;
    if (!canvas_ || !host) return;
    canvas_->beginPass();
    renderHeader();
    renderPageRows();
    renderControls();
    canvas_->endPass();
    // Before the layout has run, the panel may have no width yet; the window's width then serves
    // until a resize brings the real one.
    fitCanvas(host->width() > 0 ? host->width() : (context_.window ? context_.window->width() : 0));
}

// Finds the largest size with the form's proportions that the height allows, and gives it to
// canvas and frame. It is called after each drawing and by the watchers on each resize.
void FormView::fitCanvas(double width) {
    if (!canvas_ || width <= 0) return;
    // The height below the ribbon and whatever else lies above the panel,
    // less the panel's margins.
    double available = context_.window ? context_.window->height() : 0.0;
    QScrollArea* scroller = nullptr;
    // The search starts at the panel itself and stops at the first scroll area. Without one, the
    // window's height bounds the form.
    for (QWidget* up = watchedHost_; up && !scroller; up = up->parentWidget()) scroller = qobject_cast<QScrollArea*>(up);
    if (scroller) available = scroller->viewport()->height();
    // A panel narrower than the form at a legible size scrolls it sideways;
    // the height below the ribbon still bounds it.
    const double w = std::min(std::max(available - 6, 1.0) * formWidth / formShownHeight,
                              std::max(width, formWidth * legibleScale));
    const double h = w * formShownHeight / formWidth;
    // Cut down to whole pixels, so rounding cannot push the form past the height available.
    const QSize size(static_cast<int>(w), static_cast<int>(h));
    // The hint and the actual size are set separately, because the scroll area does not resize the
    // canvas. Both are compared first, as this runs on every resize.
    if (canvas_->formSize() != size) canvas_->setFormSize(size);
    if (canvas_->size() != size) canvas_->resize(size);
    if (frame_) {
        const bool scrolls = size.width() > static_cast<int>(width);
        // The scroll bar takes its height from the frame, so that much is added or it would hide
        // the bottom of the form.
        const int height = size.height() + (scrolls ? frame_->horizontalScrollBar()->sizeHint().height() : 0);
        if (frame_->height() != height || frame_->maximumWidth() != size.width()) {
            frame_->setFixedHeight(height);
            // No wider than the form, so that the layout can centre the frame in a wide panel.
            frame_->setMaximumWidth(size.width());
            frame_->updateGeometry();
        }
    }
}

// Tells the form's own frame from any other scroll area; a null pointer gives false.
bool isFormFrame(const QScrollArea* scroller) {
    return scroller && scroller->objectName() == QLatin1String("tabletFormFrame");
}

// The hint stands in only when the model has no status and no record is open; while editing, an
// empty status stays empty.
QString FormView::statusLine() const {
    QString text = toQString(model_.status());
    if (text.isEmpty() && !model_.isEditing())
        text = QStringLiteral("Select a row to edit, or the next empty pole number to begin.");
    return text;
}

// Changes the label at once, without a pass, and does nothing before one exists. The text lasts
// until the next pass, which writes statusLine() again.
void FormView::setStatusLine(const QString& text) {
    if (!statusText_) return;
    statusText_->setText(text);
    // A changing label carries its text for assistive technology.
    statusText_->setAccessibleDescription(text);
}

void FormView::showStatus() {
    setStatusLine(statusLine());
}

// Finds the button shown for a key of a record, or null. The result points into cells_, so it must
// not be kept past the next preparePanel or placeCell.
const CellEntry* FormView::cell(const std::string& key, std::int64_t recordId) const {
    // The legends below the rows share the species and treatment keys: the
    // record's own row comes first.
    const CellEntry* first = nullptr;
    for (const CellEntry& cell : cells_) {
        if (cell.key != key || cell.recordId != recordId || !cell.button) continue;
        // The band of the table, from the top of its first row to the end of its last. A species
        // cell in a row lies inside it, the legend heading at 535 below it, so the row wins
        // whichever was placed first.
        const bool inRows = cell.units.top() >= rowTop && cell.units.top() < rowY(reports::rowsPerPage);
        if (inRows) return &cell;
        if (!first) first = &cell;
    }
    return first;
}

// Lists the keys that are typed in place for a record, in page order. A key placed twice for the
// record is listed twice.
std::vector<std::string> FormView::inlineKeys(std::int64_t recordId) const {
    std::vector<std::string> keys;
    for (const CellEntry& cell : cells_) {
        if (cell.recordId == recordId && cell.button && isInlineField(cell.key)) keys.push_back(cell.key);
    }
    return keys;
}

// Brings the open record's cells up to date without a pass. Only cells edited in place are
// touched; tap and menu stay, since key and record id are the same.
void FormView::refreshRecordCells() {
    const Inspection& record = model_.record();
    for (const CellEntry& cell : cells_) {
        if (!cell.button || cell.recordId != record.id || !isInlineField(cell.key)) continue;
        const std::string value = recordText(record, cell.key);
        const std::string shown = cell.key == "effective" && value.empty() ? inspectionFieldText(record, "original") : value;
        cell.button->setText(toQString(shown));
        setName(*cell.button, toQString(cellAutomationName(cell.key, shown, record.id)));
        setTip(*cell.button, toQString(cellToolTip(cell.key, shown)));
        // Judged on the record's own value, not on the text shown, and only for the four fields
        // that must be filled.
        const bool missing =
            value.empty() && (cell.key == "pole" || cell.key == "vintage" || cell.key == "original" || cell.key == "job");
        // A missing value counts as an error without asking the rules. An empty vintage thus turns
        // red and bold and reads as required; a filled one that the rules refuse turns red only.
        const bool error = missing || !validateFieldValue(record, cell.key, value).empty();
        cell.button->setError(error);
        // Lasts until the next pass, in which placeCell takes the bold off again.
        cell.button->setBold(missing);
        describeCell(*cell.button, cell.key, error, missing);
    }
}

}  // namespace pole::ui
