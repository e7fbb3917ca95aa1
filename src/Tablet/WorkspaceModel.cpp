/*
 * Holds the tablet's state between the screen and the database: the rows and their pages, the
 * selection, and at most one open record. An edit starts with loadExisting or loadNew, then
 * beginEditing, which keeps copies of the record and its photos to return to. The setters change
 * only the working copy, and do nothing when no edit is open; saveDraft stores it along the way,
 * and completeSave or discard ends the edit. Bitmaps drawn meanwhile are tracked, and removed once
 * no stored record names them.
 */
#include "Tablet/WorkspaceModel.h"

#include "Calculator/CalculatorCommit.h"
#include "Calculator/CrossSection.h"
#include "Configuration/DeviceSettings.h"
#include "Configuration/Files.h"
#include "Configuration/WeatherText.h"
#include "Documentation/DrawingRaster.h"
#include "Documentation/ImageFile.h"
#include "Documentation/StrokeText.h"
#include "Entry/CopyPreviousFields.h"
#include "Entry/RecordCompletion.h"
#include "Records/CadastralStore.h"
#include "Records/ConstructionEntry.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "Records/ReferenceStore.h"
#include "Records/Statement.h"
#include "Tablet/FieldKeys.h"
#include "Tablet/FormCells.h"
#include "Tablet/PhotoFields.h"
#include "Tablet/RecordSnapshot.h"
#include "Tablet/TabletDrawings.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace pole {

WorkspaceModel::WorkspaceModel(Database& database, const DeviceSettings& settings, std::filesystem::path dataFolder)
    : database_(database), settings_(settings), dataFolder_(std::move(dataFolder)) {
    // Runs before this model has drawn anything, so it can only meet bitmaps left by others or by
    // earlier runs.
    sweepTabletDrawings(database_, dataFolder_);
}

bool WorkspaceModel::usesWrznLayout() const {
    return settings_.reportLayout == "WRZN";
}

reports::Layout WorkspaceModel::layout() const {
    return usesWrznLayout() ? reports::Layout::Wrzn : reports::Layout::Legacy;
}

// --- Rows, pages and selection ---

namespace {

// Keeps a NULL column apart from a stored 0.
std::optional<std::int32_t> optionalNumber(const Statement& statement, int index) {
    if (statement.columnIsNull(index)) return std::nullopt;
    return static_cast<std::int32_t>(statement.columnInt64(index));
}

// A record's time, job and page key from the columns read for the pages.
void fillPageColumns(const Statement& statement, Inspection& record) {
    // The indexes follow the column order of the SELECT in reloadRows; change both together. A
    // NULL text becomes an empty one.
    const auto text = [&statement](int index) { return statement.columnView(index).value_or(std::string_view()); };
    Header& header = record.header;
    record.id = statement.columnInt64(0);
    record.created_local = text(1);
    header.job_number = text(2);
    header.map_number = text(3);
    header.township = optionalNumber(statement, 4);
    header.township_direction = text(5);
    header.range_number = optionalNumber(statement, 6);
    header.range_direction = text(7);
    header.section = optionalNumber(statement, 8);
    header.side = text(9);
}

// Rows in time order, ties by id, as a stable sort leaves them. The order
// is found over the rows' places, then each row moves once: a row carries
// its whole record.
void sortRowsByTime(std::vector<reports::Row>& rows) {
    // The id settles equal times, so the order is total and a reload cannot shuffle records
    // created at the same moment.
    const auto earlier = [](const reports::Row& a, const reports::Row& b) {
        if (a.record.created_local != b.record.created_local) return a.record.created_local < b.record.created_local;
        return a.record.id < b.record.id;
    };
    if (std::is_sorted(rows.begin(), rows.end(), earlier)) return;
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return earlier(rows[a], rows[b]); });
    std::vector<reports::Row> sorted;
    sorted.reserve(rows.size());
    for (const std::size_t index : order) sorted.push_back(std::move(rows[index]));
    rows = std::move(sorted);
}

}  // namespace

// Brings rows, pages and the shown page up to date. The first call, or one after rowsLoaded_ was
// cleared, reads the page columns of all records; later calls only put the open record into its
// row. Pages are rebuilt unless that record kept its place, then the page of the selected record
// is shown and its rows are read whole.
void WorkspaceModel::reloadRows() {
    // An edit that keeps the open record's time, job and page key keeps
    // every row's place: the pages stay as they are.
    bool pagesHold = false;
    if (!rowsLoaded_) {
        // What places each record on its page gives the pages; the shown
        // page's records are read whole below, the others' when their page
        // is shown.
        rows_.clear();
        headerOnly_.clear();
        // Room for every row at once: a row is large, and a vector that
        // grows moves them all.
        Statement count(database_.connection(), "SELECT count(*) FROM inspections");
        if (count.stepRow()) {
            const auto total = static_cast<std::size_t>(count.columnInt64(0));
            rows_.reserve(total);
            headerOnly_.reserve(total);
        }
        // Read in time order: the sort below then finds them in place.
        Statement places(database_.connection(),
                         "SELECT id,created_local,job_number,map_number,township,township_direction,range_number,"
                         "range_direction,section,side FROM inspections ORDER BY created_local, id");
        while (places.stepRow()) {
            reports::Row& row = rows_.emplace_back();
            fillPageColumns(places, row.record);
            // Marks the row as holding page columns only; loadShownPage or upsertRow takes the
            // mark off when the whole record replaces it.
            headerOnly_.insert(row.record.id);
        }
        rowsLoaded_ = true;
    } else if (editing_ && !pages_.empty()) {
        // The comparison must come before upsertRow below, which overwrites the row's old values
        // with the open record's.
        if (const std::size_t found = rowOf(record_.id); found < rows_.size()) {
            const Inspection& before = rows_[found].record;
            const reports::PageKey a = reports::pageKey(before);
            const reports::PageKey b = reports::pageKey(record_);
            // Page keys have only a "less" test, so two are equal when neither is less than the
            // other.
            pagesHold = before.created_local == record_.created_local &&
                        before.header.job_number == record_.header.job_number && !reports::pageKeyLess(a, b) &&
                        !reports::pageKeyLess(b, a);
        }
    }
    // The row shows the unsaved values of the open record, and a record not yet among the rows is
    // added at the end, to be sorted in below.
    if (editing_) upsertRow(record_);
    if (!pagesHold) {
        // A redraw after an edit finds the rows in order already.
        sortRowsByTime(rows_);
        pages_ = reports::paginateRows(rows_);
    }
    // Each row is on one page: the shown one, most often.
    const auto holdsSelected = [&](std::size_t page) {
        const auto& indexes = pages_[page].rows;
        return std::any_of(indexes.begin(), indexes.end(),
                           [&](std::size_t index) { return rows_[index].record.id == selectedId_; });
    };
    // With nothing selected the page stays where it was, which lets previousPage and nextPage keep
    // their result.
    if (selectedId_ != 0 && !(currentPage_ < pages_.size() && holdsSelected(currentPage_))) {
        // The test lowers the unsigned counter before the body uses it: three pages are visited as
        // 2, 1, 0, and the loop ends without wrapping into the body.
        for (std::size_t page = pages_.size(); page-- > 0;) {
            if (holdsSelected(page)) {
                currentPage_ = page;
                break;
            }
        }
    }
    // Rows may have gone: if page index 4 was shown and four pages are left, index 3 is shown.
    currentPage_ = pages_.empty() ? 0 : std::min(currentPage_, pages_.size() - 1);
    loadShownPage();
}

// Reads the full records of the shown page, each once: a row without the mark in headerOnly_ is
// already whole and is passed over. Row positions do not change, so pages_ stays valid.
void WorkspaceModel::loadShownPage() {
    if (headerOnly_.empty() || currentPage_ >= pages_.size()) return;
    const reports::Layout shape = layout();
    for (const std::size_t index : pages_[currentPage_].rows) {
        reports::Row& row = rows_[index];
        if (headerOnly_.erase(row.record.id) == 0) continue;
        row = reports::buildReportRow(database_.loadInspection(row.record.id), shape);
    }
}

// Callers that need more than the page columns must go through here, since a row of a page not yet
// shown lacks the rest. The row itself stays as it is.
Inspection WorkspaceModel::wholeRecord(const reports::Row& row) const {
    return headerOnly_.contains(row.record.id) ? database_.loadInspection(row.record.id) : row.record;
}

// Puts one record into the rows without sorting or paging them; reloadRows does that. Before the
// rows are loaded there is nothing to update, as the load reads the record from the database.
void WorkspaceModel::upsertRow(const Inspection& changed) {
    if (!rowsLoaded_) return;
    reports::Row row = reports::buildReportRow(changed, layout());
    headerOnly_.erase(changed.id);
    if (const std::size_t found = rowOf(changed.id); found < rows_.size()) rows_[found] = std::move(row);
    else rows_.push_back(std::move(row));
}

std::size_t WorkspaceModel::rowOf(std::int64_t id) const {
    // The shown page first: a redraw after an edit finds the open record there.
    if (currentPage_ < pages_.size()) {
        for (std::size_t index : pages_[currentPage_].rows)
            if (index < rows_.size() && rows_[index].record.id == id) return index;
    }
    for (std::size_t index = 0; index < rows_.size(); ++index)
        if (rows_[index].record.id == id) return index;
    // The row count stands for "not found"; callers test the result against rows_.size() before
    // using it.
    return rows_.size();
}

void WorkspaceModel::previousPage() {
    // A selection left in place would make the next reloadRows turn back to the selected record's
    // page.
    selectedId_ = 0;
    if (currentPage_ > 0) --currentPage_;
    loadShownPage();
}

void WorkspaceModel::nextPage() {
    selectedId_ = 0;
    if (currentPage_ + 1 < pages_.size()) ++currentPage_;
    loadShownPage();
}

// The open record comes first, with its unsaved changes; otherwise it is the selected row, read
// whole if need be. Nothing is returned when neither exists.
std::optional<Inspection> WorkspaceModel::currentRecord() const {
    if (editing_) return record_;
    for (const reports::Row& row : rows_) {
        if (selectedId_ != 0 && row.record.id == selectedId_) return wholeRecord(row);
    }
    return std::nullopt;
}

// Falls back from the open or selected record to the first row of the shown page, and to a blank
// record when there is no such row.
Inspection WorkspaceModel::currentOrNewRecord() const {
    if (std::optional<Inspection> current = currentRecord()) return *current;
    if (pages_.empty() || currentPage_ >= pages_.size() || pages_[currentPage_].rows.empty()) return Inspection{};
    return wholeRecord(rows_[pages_[currentPage_].rows.front()]);
}

void WorkspaceModel::commitPhotos(PhotoSlots photos) {
    photos_ = std::move(photos);
    // The slots are now the staged photos: paths of older photo files
    // would bring a deleted photo back when the draft is reopened.
    for (const char* key : {"photo1", "photo2", "photo3"}) record_.fields.erase(key);
}

// --- Opening ---

WorkspaceModel::TapOpening WorkspaceModel::tapOpening(std::int64_t id, const std::string& key) const {
    if (key == "new") return TapOpening::New;
    // Any cell of a row with a record opens that record; below, the id is 0 and the key alone
    // decides.
    if (id != 0) return TapOpening::Existing;
    // The header's cells begin a record too.
    if (key == "customer" || key == "job" || key == "weather" || key == "map" || key == "plss") return TapOpening::New;
    return TapOpening::Refused;
}

void WorkspaceModel::loadExisting(std::int64_t id) {
    // Without a remembered selection, discard restores the record instead of deleting it.
    selectionBeforeNew_.reset();
    record_ = database_.loadInspection(id);
    selectedId_ = id;
}

// Reopens the latest draft if there is one and creates a record only otherwise. Only a created
// record sets selectionBeforeNew_, even to 0 when nothing was selected: that it is set at all
// tells discard to delete the record, while a reopened draft survives.
void WorkspaceModel::loadNew() {
    selectionBeforeNew_.reset();
    if (std::optional<Inspection> draft = database_.latestDraft()) {
        record_ = std::move(*draft);
    } else {
        // The selected record is passed to the creation, so this must run before selectedId_ moves
        // to the new one.
        record_ = selectedId_ != 0 ? database_.createInspection(selectedId_) : database_.createInspection();
        selectionBeforeNew_ = selectedId_;
    }
    selectedId_ = record_.id;
    if (rows_.empty()) record_.header.customer = settings_.customer;
}

std::string WorkspaceModel::beginEditing() {
    // Copied before the inspector is filled in, so a discard also takes back that default.
    savedRecord_ = record_;
    if (record_.header.inspector.empty()) record_.header.inspector = settings_.inspector;
    editing_ = true;
    drawingChanged_ = false;
    acknowledgedWarnings_.clear();
    drawnFiles_.clear();
    drawingHold_.reset();
    // Staging fills photos_, so the copy for discard is taken after it. The returned text names
    // the photos that could not be read and is empty when all were.
    std::string unread = stagePhotos();
    savedPhotos_ = photos_;
    status_.clear();
    return unread;
}

// Collects up to three photos, the database's first and an older file only for a slot the database
// lacks. Gaps close up: photos in slots 1 and 3 are staged as the first and second. A file that
// fails adds a line to the result and its path to unreadPhotos_, and the other slots are still
// tried.
std::string WorkspaceModel::stagePhotos() {
    static constexpr const char* slotFields[] = {"photo1", "photo2", "photo3"};
    std::string failures;
    unreadPhotos_.clear();
    PhotoSlots staged;
    std::size_t next = 0;  // the slots are shown from the first without gaps
    for (int slot = 1; slot <= 3; ++slot) {
        std::optional<Photo> found = database_.photo(record_.id, slot);
        // Photos of older records live in files: only those inside the media
        // folder are read, and their type comes from their bytes.
        const std::string stored = found ? std::string() : inspectionFieldText(record_, slotFields[slot - 1]);
        const std::optional<std::filesystem::path> file =
            stored.empty() ? std::nullopt : storedMediaFile(dataFolder_, stored);
        if (file) {
            try {
                found = readImageFile(*file);
            } catch (const std::exception& error) {
                // The file may be readable another time: its path stays.
                unreadPhotos_.push_back(stored);
                failures += (failures.empty() ? "" : "\n") + ("Photo " + std::to_string(slot) + " was not loaded: ") +
                            error.what();
            }
        }
        if (found) staged[next++] = std::move(found);
    }
    photos_ = std::move(staged);
    return failures;
}

// Works on its own copy, so the open record keeps its fields while the stored one gets the paths
// of the unread files.
Inspection WorkspaceModel::withPhotoFields(Inspection target, const PhotoSlots& staged) const {
    placePhotoFields(target, staged, unreadPhotos_);
    return target;
}

// Returns a fresh path in the record's media folder for a bitmap about to be written. The path is
// noted before anything is written, so a file left by a failed write is cleaned up as well.
std::filesystem::path WorkspaceModel::newDrawingFile(const std::string& name) {
    const std::filesystem::path folder = dataFolder_ / "media" / std::to_string(record_.id);
    std::filesystem::create_directories(folder);
    // No sweep takes the bitmap before its record is stored or the edit ends.
    if (!drawingHold_) drawingHold_.emplace(folder);
    const std::filesystem::path file = temporaryPathNextTo(folder / name);
    drawnFiles_.push_back(file);
    return file;
}

// Removes this edit's bitmaps, and those in `also`, that no stored record names. Call it after the
// record is stored, or the bitmap just drawn would count as unnamed.
void WorkspaceModel::dropUnnamedDrawings(std::vector<std::filesystem::path> also) {
    also.insert(also.end(), drawnFiles_.begin(), drawnFiles_.end());
    removeUnnamedDrawings(database_, also);
    // Forgets only files known to be gone; one that remains, or cannot be checked, is tried again
    // next time.
    std::erase_if(drawnFiles_, [](const std::filesystem::path& file) {
        std::error_code error;
        return !std::filesystem::exists(file, error) && !error;
    });
}

void WorkspaceModel::endDrawings(std::vector<std::filesystem::path> also) {
    dropUnnamedDrawings(std::move(also));
    // The hold on the folder is given up last, after the removal has run.
    drawnFiles_.clear();
    drawingHold_.reset();
}

// Draws the strokes and the calculator layer of `target` into a new file and points its drawing
// path there. The earlier bitmap is not overwritten, so a stored record that names it still has
// its drawing.
void WorkspaceModel::rasterizeDrawingInto(Inspection& target) {
    const std::filesystem::path file = newDrawingFile("tablet-drawing.bmp");
    rasterizeDrawing(file, parseStrokes(inspectionFieldText(target, "drawing_strokes")),
                     decay::calculatorLayer(target), {});
    target.fields["drawing_path"] = file.string();
}

// --- Changing the open record ---

void WorkspaceModel::setText(const std::string& key, const std::string& text) {
    if (editing_) setRecordText(record_, key, text);
}

void WorkspaceModel::setCustomer(std::string customer) {
    if (editing_) record_.header.customer = std::move(customer);
}

void WorkspaceModel::setWeatherCondition(const std::string& condition) {
    if (editing_) record_.header.weather = weather::replaceCondition(record_.header.weather, condition);
}

void WorkspaceModel::setGps(GpsReading reading) {
    if (editing_) record_.gps = std::move(reading);
}

void WorkspaceModel::toggleFlag(const std::string& key) {
    // The qualifier is needed: inside this method the plain name finds the member, not the free
    // function that changes a record.
    if (editing_) pole::toggleFlag(record_, key);
}

void WorkspaceModel::toggleMethod(const std::string& key) {
    if (editing_) pole::toggleMethod(record_, key, usesWrznLayout(), settings_.acceptMultipleInspectionMethods);
}

bool WorkspaceModel::applyBrandChip(const BrandChip& chip,
                                    const std::vector<std::pair<std::string, std::string>>& values) {
    return editing_ && pole::applyBrandChip(record_, chip, values);
}

void WorkspaceModel::addAbbreviation(const std::string& code) {
    if (editing_) record_.notes = notesWithAbbreviation(record_.notes, code);
}

void WorkspaceModel::copyPrevious(const Inspection& previous) {
    if (!editing_) return;
    // The pole number is put back after the copy, so this record keeps its own whatever the
    // copying does to it.
    const std::string poleNumber = record_.pole_number;
    copyPreviousFields(record_, previous);
    record_.pole_number = poleNumber;
}

void WorkspaceModel::setConstruction(const ConstructionEntry& entry) {
    if (editing_) entry.apply(record_);
}

bool WorkspaceModel::setPlss(const std::string& township, const std::string& range, const std::string& section,
                             const std::string& side) {
    return editing_ && applyPlss(record_, township, range, section, side);
}

void WorkspaceModel::commitCalculator(const decay::Input& input, const decay::Evaluation& evaluation) {
    if (!editing_) return;
    decay::commitCalculatorResult(record_, input, evaluation);
    // The bitmap includes the calculator layer, so the next save must draw it anew.
    drawingChanged_ = true;
}

void WorkspaceModel::setDrawing(std::string strokes, bool cleared) {
    if (!editing_) return;
    record_.fields.insert_or_assign("drawing_strokes", std::move(strokes));
    if (cleared) record_.fields.insert_or_assign("calculator_layer", std::string("0"));
    drawingChanged_ = true;
}

// Takes a bitmap that already holds the drawing. If strokes or a calculator layer exist, the added
// strokes join them, so that a later redraw from strokes has them too; otherwise the stroke text
// is emptied.
void WorkspaceModel::setDrawingBitmap(const std::filesystem::path& file, const std::string& added) {
    if (!editing_) return;
    record_.fields.insert_or_assign("drawing_path", file.string());
    std::vector<Stroke> history = parseStrokes(inspectionFieldText(record_, "drawing_strokes"));
    if (!history.empty() || !decay::calculatorLayer(record_).empty()) {
        const std::vector<Stroke> more = parseStrokes(added);
        history.insert(history.end(), more.begin(), more.end());
        record_.fields.insert_or_assign("drawing_strokes", strokesText(history));
    } else {
        // The bitmap alone carries the drawing.
        record_.fields.insert_or_assign("drawing_strokes", std::string());
        record_.fields.insert_or_assign("calculator_layer", std::string("0"));
    }
    // The bitmap is current, and drawing it again from the strokes would replace the file just
    // set.
    drawingChanged_ = false;
}

// --- Drafts ---

bool WorkspaceModel::saveDraft() {
    // Changes to a completed record are not stored as a draft; they stay in memory until
    // completeSave or discard.
    if (!editing_ || savedRecord_.status == InspectionStatus::Completed) return true;
    try {
        // Drawn before the record is stored, so the stored path names a file that has been
        // written. If the store then fails, record_ keeps that path for the next attempt.
        if (drawingChanged_) {
            rasterizeDrawingInto(record_);
            drawingChanged_ = false;
        }
        database_.saveDraft(unreadPhotos_.empty() ? record_ : withPhotoFields(record_, photos_), photos_);
        // Bitmaps of this edit that the stored draft replaced; the one the
        // record was opened with may come back with a discard.
        if (!drawnFiles_.empty()) dropUnnamedDrawings();
        return true;
    } catch (const std::exception& error) {
        // The failure goes to the status line and the result, and the edit stays open.
        status_ = std::string("Draft recovery failed: ") + error.what();
        return false;
    }
}

// --- Saving ---

std::string WorkspaceModel::completionProblems() const {
    return pole::completionProblems(record_);
}

std::optional<WorkspaceModel::SaveWarning> WorkspaceModel::cadastralWarningDue() const {
    const CadastralReview review = checkCadastralLocation(CadastralStore(database_), record_,
                                                          settings_.checkGpsCadastral, settings_.gpsToleranceMeters);
    if (!pole::cadastralWarningDue(review, acknowledgedCadastral_, record_.id)) return std::nullopt;
    return SaveWarning{review.check.message, review.changeKey, record_.id};
}

void WorkspaceModel::acknowledgeCadastral(const SaveWarning& warning) {
    // Kept per record id and not cleared by beginEditing, unlike acknowledgedWarnings_, so it
    // outlasts a single edit.
    acknowledgedCadastral_[warning.recordId] = warning.key;
}

std::optional<WorkspaceModel::SaveWarning> WorkspaceModel::inspectionWarningDue() const {
    const InspectionWarning warning = inspectionWarning(record_, settings_.effectiveCircumferenceWarningPercent,
                                                        ReferenceStore(database_).checkCircumference(record_));
    // The key includes the measured values, so an acknowledged warning becomes due again when one
    // of them changes.
    if (warning.text.empty() || warning.key == acknowledgedWarnings_) return std::nullopt;
    return SaveWarning{warning.text, warning.key, record_.id};
}

void WorkspaceModel::acknowledgeWarning(const SaveWarning& warning) {
    acknowledgedWarnings_ = warning.key;
}

// Stores the open record as completed and ends the edit. A throw from the check, the drawing or
// the store leaves editing_ set and record_ unchanged, so the user can try again or cancel.
// Warnings and completion problems are not asked for here; the caller does that first.
void WorkspaceModel::completeSave() {
    // Compares the record as it was opened with what is stored now. A difference means someone
    // else saved it, and storing would overwrite their values.
    if (savedRecord_.status == InspectionStatus::Completed &&
        recordSnapshot(savedRecord_) != recordSnapshot(database_.loadInspection(savedRecord_.id)))
        throw std::runtime_error("This saved record changed in another session. Cancel and reopen it before overwriting.");

    // Photos now live in the database, but for files that could not be read.
    Inspection toSave = withPhotoFields(record_, photos_);
    if (drawingChanged_) rasterizeDrawingInto(toSave);
    database_.completeWithPhotos(toSave, photos_);
    std::vector<std::filesystem::path> opened;
    // The bitmap the record was opened with may have been replaced by this save; it is offered for
    // removal and goes only if no record names it any more.
    if (const std::optional<std::filesystem::path> file =
            storedMediaFile(dataFolder_, inspectionFieldText(savedRecord_, "drawing_path")))
        opened.push_back(*file);
    endDrawings(std::move(opened));

    // Read back from the database, so the row and the later comparisons use the values as stored.
    record_ = database_.loadInspection(toSave.id);
    selectionBeforeNew_.reset();
    savedRecord_ = record_;
    upsertRow(record_);
    selectedId_ = record_.id;
    editing_ = false;
    drawingChanged_ = false;
    status_ = "Record saved.";
}

// --- Ending otherwise ---

void WorkspaceModel::discard(bool clearStatus) {
    if (selectionBeforeNew_) {
        // Made by this opening: nothing of it stays.
        database_.deleteDraft(savedRecord_.id, savedRecord_.uuid);
        // Copied first, because endDrawings clears the list and the folder is still needed
        // afterwards.
        const std::vector<std::filesystem::path> drawn = drawnFiles_;
        endDrawings();
        std::error_code ignored;
        if (!drawn.empty()) std::filesystem::remove(drawn.front().parent_path(), ignored);  // when empty
        selectedId_ = *selectionBeforeNew_;
        selectionBeforeNew_.reset();
        rowsLoaded_ = false;
    } else {
        // Stored before the drawings end: the draft then names its old bitmap again, and those of
        // this edit can go. A completed record was never overwritten by saveDraft and needs no
        // write.
        if (savedRecord_.status != InspectionStatus::Completed)
            database_.saveDraft(unreadPhotos_.empty() ? savedRecord_ : withPhotoFields(savedRecord_, savedPhotos_),
                                savedPhotos_);
        upsertRow(savedRecord_);
        endDrawings();
    }
    editing_ = false;
    record_ = savedRecord_;
    photos_ = savedPhotos_;
    if (clearStatus) status_.clear();
}

void WorkspaceModel::deleteRecord(std::int64_t id, const std::string& uuid) {
    const bool deleted = database_.deleteDraft(id, uuid);
    // The selection goes even if the record was already gone, and the next reloadRows reads all
    // rows afresh.
    if (selectedId_ == id) selectedId_ = 0;
    rowsLoaded_ = false;
    status_ = deleted ? "Record deleted." : "The selected record no longer exists.";
}

}  // namespace pole
