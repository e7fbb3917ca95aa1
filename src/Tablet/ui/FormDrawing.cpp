/*
 * Draws the tablet form for State in three parts: renderHeader fills the background and header
 * cells, renderPageRows the table of the current page, and renderControls the buttons, status text
 * and tick box at the left edge. The three read State's pages, rows, selection and editing flag,
 * and place new widgets on formCanvas by rectangles in form units. placeCell also records its
 * button in state.cells. Buttons hold State weakly, so a tap after State has gone does nothing.
 * While pages is not empty, currentPage must be a valid index into it.
 */
#include "Configuration/DeviceSettings.h"
#include "Configuration/WeatherText.h"
#include "Reports/ReportPages.h"
#include "Tablet/FormCells.h"
#include "Tablet/ui/FormCanvas.h"
#include "Tablet/ui/NativeTabletWorkspace.h"
#include "UI/ui/Widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <array>
#include <cstdio>

namespace pole::ui {
namespace {

using State = NativeTabletWorkspace::State;

// Row i of the table starts at rowTop + i * rowHeight in form units: row 2 starts at 168.9631 +
// 36.2976 = 205.2607.
constexpr double rowTop = 168.9631;
constexpr double rowHeight = 18.1488;
// The 26 edges bound 25 columns: column c runs from boundary[c] to boundary[c + 1], so c may be at
// most 24. Column 0 runs from 113.2031 to 148.6406 and is 35.4375 units wide.
constexpr std::array<double, 26> boundary{113.2031, 148.6406, 293.8359, 315.4922, 338.1328, 361.7578, 396.2109,
                                          432.6328, 454.2891, 476.9297, 521.2266, 543.375,  565.5234, 594.5625,
                                          609.3281, 622.6172, 636.3984, 650.1797, 661.9922, 676.7578, 689.0625,
                                          703.8281, 716.625,  730.8984, 748.125,  985.3594};

// Makes a new label on each call and returns it, so that a caller can keep it and change its text
// later, as renderControls does with the status text.
QLabel* formLabel(FormCanvas& canvas, const QString& text, const QRectF& units, double fontSize, bool error,
                  bool bold) {
    auto* label = new QLabel(text);
    // Labels can hold text typed into a record, such as a pole number; as plain text, characters
    // like < and & show as typed instead of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Mouse events pass through to the widget under the label, so a label lying over a cell does
    // not take its taps.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(error ? QStringLiteral("color: #BE0000; background: transparent;")
                               : QStringLiteral("color: #000000; background: transparent;"));
    // A changing label carries its text for assistive technology.
    label->setAccessibleDescription(text);
    canvas.place(label, units, fontSize);
    // The font is read back from the label after placing, so only the weight changes and whatever
    // else the font has by then is kept.
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

// A command button of the form; style 1 green, 2 red, any other but 0 blue.
QPushButton* formAction(const std::weak_ptr<State>& weak, const QString& caption, std::function<void(State&)> onClick,
                        int style) {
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
    // The button is the context object, so the connection ends with it. Only a weak reference is
    // captured: the button never keeps State alive.
    QObject::connect(button, &QPushButton::clicked, button, [weak, onClick = std::move(onClick)] {
        const auto state = weak.lock();
        // A click during a running save is dropped, as is one that arrives after State has gone.
        // The locked pointer holds State until onClick has returned.
        if (!state || state->saving) return;
        // An exception must not escape from a slot into Qt's event loop, so a failed command ends
        // here as a message to the user.
        try {
            onClick(*state);
        } catch (const std::exception& error) {
            state->message(toQString(error.what()));
        }
    });
    return button;
}

// Makes one tappable cell whose tap selects recordId with this key. A record is passed only for
// the pole cell of a row, which may then offer deletion; the other cells pass null. State must be
// owned by a shared_ptr, or weak_from_this gives an empty reference and taps do nothing.
void placeCell(State& state, const std::string& key, const std::string& text, const QRectF& units,
               std::int64_t recordId, bool error, const Inspection* record) {
    auto* button = new FormCell(toQString(text));
    button->setError(error);
    button->setAccessibleName(toQString(cellAutomationName(key, text, recordId)));
    button->setToolTip(toQString(cellToolTip(key, text)));
    std::weak_ptr<State> weak = state.weak_from_this();
    QObject::connect(button, &QAbstractButton::clicked, button, [weak, key, recordId] {
        if (const auto locked = weak.lock()) locked->selectRow(recordId, key);
    });
    // Deletion is offered only on a completed record, and only while no record is being edited.
    if (record && record->status == InspectionStatus::Completed && !state.editing) {
        auto* remove = new QAction(toQString(deleteItemText(text)), button);
        // The action may fire long after this call, so it captures copies of the uuid, id and
        // text, not the record pointer, which points into the rows.
        const std::string uuid = record->uuid;
        QObject::connect(remove, &QAction::triggered, button, [weak, recordId, uuid, text] {
            if (const auto locked = weak.lock()) locked->confirmPoleDelete(recordId, uuid, text);
        });
        button->addAction(remove);
        // With this policy Qt itself builds the context menu from the button's actions.
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    // The rectangle is stored in form units, not screen pixels, so the entry stays right when the
    // form changes size.
    state.cells.push_back({key, recordId, units.x(), units.y(), units.width(), units.height(), button});
    state.formCanvas->place(button, units, 7);
}

}  // namespace

// The header shown comes from the first source that applies: the record being edited, the current
// record, the first row of the page, and last the blank record with customer and inspector filled
// in from the settings.
void NativeTabletWorkspace::State::renderHeader() {
    FormCanvas& canvas = *formCanvas;
    canvas.setBackground(QImage(toQString(
        (context.programFolder / "reports" /
         (usesWrznLayout() ? "report-background-wrzn.png" : "report-background-legacy.png"))
            .string())));
    // Guards the two uses of rows.front() below, since front() of an empty vector is undefined.
    const bool pageHasRows = !pages.empty() && !pages[currentPage].rows.empty();
    const std::optional<Inspection> current = currentRecord();
    Header shown;
    if (editing) {
        shown = record.header;
    } else if (current) {
        shown = current->header;
    } else if (pageHasRows) {
        shown = rows[pages[currentPage].rows.front()].record.header;
    } else {
        shown = record.header;
        shown.customer = context.settings.customer;
        shown.inspector = context.settings.inspector;
    }
    // The record that a tap on a header cell opens. An id of 0 means no selection: with nothing
    // selected and a first row of id 12 this is 12, and on an empty page it stays 0.
    const std::int64_t headerId =
        selectedId != 0 ? selectedId : (pageHasRows ? rows[pages[currentPage].rows.front()].record.id : 0);
    std::string weather = weather::conditionText(shown.weather);
    // Outside editing, the cell sums up the weather of the whole page. The rows are copied in page
    // order because weatherSummary takes a list and a range in it, while the page holds only
    // indexes into rows.
    if (!editing && pageHasRows) {
        const auto& indexes = pages[currentPage].rows;
        std::vector<reports::Row> pageRows;
        for (std::size_t index : indexes) pageRows.push_back(rows[index]);
        weather = reports::weatherSummary(pageRows, 0, pageRows.size());
    }
    placeCell(*this, "customer", shown.customer, {343, 40, 340, 17}, headerId, false, nullptr);
    placeCell(*this, "job", shown.job_number, {201, 73, 100, 16}, headerId, false, nullptr);
    placeCell(*this, "weather", weather, {482, 73, 165, 17}, headerId, false, nullptr);
    placeCell(*this, "map", shown.map_number, {114, 90, 179, 30}, headerId, false, nullptr);
    placeCell(*this, "plss", reports::plssHeaderText(shown), {114, 122, 179, 23}, headerId, false, nullptr);

    const std::weak_ptr<State> weak = weak_from_this();
    QPushButton* mode = modeIcon(
        context.programFolder, "Tablet",
        [weak] {
            if (const auto state = weak.lock()) state->finishEditing("cycle-mode");
        },
        200);
    // Sized with the form, not by the icon.
    mode->setMinimumSize(0, 0);
    mode->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // The division is in floating point and gives about 36.17 units; whole numbers would cut it to
    // 36.
    canvas.place(mode, {942, 36, 217.0 / 6, 28});
}

// Draws the page number, one line of cells per record, the cell that starts a new pole and the two
// totals. With no pages, shownRows stays 0 and only the last three appear.
void NativeTabletWorkspace::State::renderPageRows() {
    FormCanvas& canvas = *formCanvas;
    const bool wrzn = usesWrznLayout();
    std::size_t shownRows = 0;
    if (!pages.empty()) {
        const reports::Page& page = pages[currentPage];
        formLabel(canvas, QStringLiteral("%1 / %2").arg(page.pageNumber).arg(page.pageCount), {75, 74, 50, 15}, 7,
                  false, false);
        shownRows = page.rows.size();
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            const reports::Row& row = rows[page.rows[i]];
            const std::int64_t id = row.record.id;
            const double y = rowTop + rowHeight * static_cast<double>(i);
            // Places a cell that fills column c of this row. It reads boundary[c + 1], so c must
            // not pass 24.
            const auto column = [&](std::size_t c, const char* key, const std::string& text, bool error) {
                placeCell(*this, key, text, {boundary[c], y, boundary[c + 1] - boundary[c], rowHeight}, id, error,
                          nullptr);
            };
            // The selected row is marked by a blue bar 0.7 units wide at the left edge of the pole
            // column.
            if (id == selectedId) {
                auto* line = new QWidget;
                line->setAttribute(Qt::WA_TransparentForMouseEvents);
                line->setStyleSheet(QStringLiteral("background-color: #0067C0;"));
                canvas.place(line, {113, y, 0.7, rowHeight});
            }
            placeCell(*this, "pole", row.poleNumber, {boundary[0], y, boundary[1] - boundary[0], rowHeight}, id, false,
                      &row.record);
            column(1, "location", row.location, false);
            column(2, "vintage", row.vintage, false);
            column(3, "species", row.species, false);
            column(4, "preservative", row.preservative, false);
            // Class and height share column 5, from 361.7578 to 396.2109: class in the lower left
            // half, height in the upper right, meeting at x = 379.
            placeCell(*this, "class", row.poleClass, {362, y + 8, 17, 10}, id, false, nullptr);
            placeCell(*this, "height", row.height, {379, y, 17, 10}, id, false, nullptr);
            column(6, "construction", row.construction, false);
            column(7, "original", row.original, !circumferenceAcceptable(row.record, "original"));
            column(8, "effective", row.effective, !circumferenceAcceptable(row.record, "effective"));
            column(9, "previous_treatment", row.previousTreatment, false);
            column(10, "decay_this", row.decayThis, false);
            column(11, "decay_last", row.decayLast, false);
            const std::vector<MethodEntry> entries = methodEntries(row, wrzn);
            // Entry k goes to column 13 + k, so the first entry lands in column 13. The order that
            // methodEntries returns is therefore the order on the page.
            for (std::size_t k = 0; k < entries.size(); ++k)
                column(13 + k, entries[k].key.c_str(), entries[k].mark, false);
            // The WRZN layout has two more method columns, so the counts move from columns 19 and
            // 20 to 21 and 22. That leaves six columns for the entries in one layout and eight in
            // the other.
            const std::size_t w = wrzn ? 1 : 0;
            column(19 + 2 * w, "tamblex_count", row.tamblexCount, false);
            column(20 + 2 * w, "boron_count", row.boronCount, false);
            placeCell(*this, "diagram", "", {731, y, 17, 18}, id, false, nullptr);
            placeCell(*this, "notes", row.comments, {748.125, y, 237.2344, rowHeight}, id, false, nullptr);
            if (row.transformers) formLabel(canvas, QStringLiteral("\u0394"), {103, y, 9, 17}, 8, false, false);
        }
    }
    if (!editing) {
        // A full page has no free row, so the new cell moves to the left margin. Otherwise it
        // takes the next free row: after 3 rows it lies at 168.9631 + 3 * 18.1488 = 223.4095. Its
        // record id is 0, as no record exists yet.
        if (shownRows == reports::rowsPerPage) {
            placeCell(*this, "new", "NEXT POLE", {35, 214, 65, 22}, 0, false, nullptr);
        } else {
            placeCell(*this, "new", "+",
                      {boundary[0], rowTop + rowHeight * static_cast<double>(shownRows), boundary[1] - boundary[0],
                       rowHeight},
                      0, false, nullptr);
        }
    }
    formLabel(canvas, QStringLiteral("Total Records: %1").arg(rows.size()), {750, 593, 235, 10}, 8, false, false);
    formLabel(canvas, QStringLiteral("%1 Records Visible").arg(shownRows), {750, 604, 235, 10}, 8, false, false);
}

// While editing, offers cancel, save and the estimated tick box; otherwise the two page buttons.
// The status text is placed in both cases.
void NativeTabletWorkspace::State::renderControls() {
    FormCanvas& canvas = *formCanvas;
    const std::weak_ptr<State> weak = weak_from_this();
    if (editing) {
        // Above Cancel Edit, which may grow upwards over the label's place.
        formLabel(canvas, toQString("Editing pole\n" + record.pole_number), {22, 440, 87, 20}, 7, false, false);
        // Cancel grows upwards, clear of SAVE RECORD below it.
        canvas.placeControl(
            formAction(weak, QStringLiteral("Cancel Edit"), [](State& state) { state.discardPrompt(); }, 0),
            {25, 486, 76, 18}, 7, FormCanvas::Grow::Up);
        // Its top at 507 lies 3 units below the bottom edge of Cancel Edit at 504. The two grow
        // away from each other, so neither covers the other on a small screen.
        canvas.placeControl(
            formAction(weak, QStringLiteral("SAVE RECORD"), [](State& state) { state.saveRecordHandler(); }, 1),
            {25, 507, 76, 76}, 7, FormCanvas::Grow::Down);
    } else {
        QPushButton* previous = formAction(
            weak, QStringLiteral("<--"),
            [](State& state) {
                // The selection is cleared first, because a selected id takes precedence in
                // renderHeader: the header cells would go on opening a record of the page just
                // left.
                state.selectedId = 0;
                if (state.currentPage > 0) --state.currentPage;
                state.render();
            },
            0);
        previous->setAccessibleName(QStringLiteral("Previous page"));
        previous->setEnabled(currentPage != 0);
        canvas.placeControl(previous, {25, 550, 36, 20}, 9, FormCanvas::Grow::Down);
        QPushButton* next = formAction(
            weak, QStringLiteral("-->"),
            [](State& state) {
                state.selectedId = 0;
                if (state.currentPage + 1 < state.pages.size()) ++state.currentPage;
                state.render();
            },
            0);
        next->setAccessibleName(QStringLiteral("Next page"));
        // Adding 1 on the left keeps this right with no pages: 1 < 0 is false, while size() - 1
        // would wrap round to a huge number.
        next->setEnabled(currentPage + 1 < pages.size());
        canvas.placeControl(next, {65, 550, 36, 20}, 9, FormCanvas::Grow::Down);
    }
    // Starts empty and is filled by showStatus, which therefore has to come after statusText is
    // set.
    statusText = formLabel(canvas, QString(), {22, 246, 85, 110}, 7, false, false);
    statusText->setObjectName(QStringLiteral("tabletStatus"));
    showStatus();
    if (editing) {
        auto* estimated = new QCheckBox(QStringLiteral("Estimated?"));
        estimated->setAccessibleName(QStringLiteral("Estimated?"));
        estimated->setToolTip(QStringLiteral("Pole date is estimated"));
        estimated->setChecked(inspectionFieldText(record, "estimated") == "1");
        // clicked comes only from the user's own tap, so the setChecked call above does not run
        // this handler.
        QObject::connect(estimated, &QCheckBox::clicked, estimated, [weak](bool ticked) {
            const auto state = weak.lock();
            // The cell still being typed in is committed first; if that fails, the flag is not
            // stored and no draft is saved.
            if (!state || !state->commitActiveCell()) return;
            state->record.fields["estimated"] = ticked ? "1" : "0";
            state->saveDraft();
            state->render();
        });
        // Grows upwards, clear of the status text below it.
        canvas.placeControl(estimated, {23, 223, 82, 18}, 7, FormCanvas::Grow::Up);
    }
}

}  // namespace pole::ui
