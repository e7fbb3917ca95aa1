#pragma once

#include "Platform/FolderSweep.h"
#include "Records/Inspection.h"
#include "Tablet/FieldEditing.h"
#include "Tablet/RecordEditing.h"
#include "Reports/ReportPages.h"
#include "Reports/ReportRow.h"
#include "UI/BusyHold.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pole {
class Database;
struct DeviceSettings;
struct ConstructionEntry;
}  // namespace pole

namespace pole::decay {
struct Input;
struct Evaluation;
}  // namespace pole::decay

namespace pole {

// The tablet form's records without a window: the rows and pages of every
// record, the selection, the one record open for editing with its photos and
// drawing, and what saving, discarding and deleting do to them. The database
// and the settings must outlive it.
class WorkspaceModel final : public ChoiceEdits, public PlssEdits, public PhotoEdits {
public:
    WorkspaceModel(Database& database, const DeviceSettings& settings, std::filesystem::path dataFolder);

    // What a tap on a record's cell does while none is open.
    enum class TapOpening {
        Existing,  // asks, then opens the tapped record
        New,       // opens the left draft or a new record
        Refused,   // only the next empty pole number begins a record
    };

    // A warning SAVE RECORD shows once for the same values.
    struct SaveWarning {
        std::string text;
        std::string key;
        std::int64_t recordId = 0;
    };

    // --- Rows, pages and selection ---
    // A row of every record, in time order. Only the rows of the shown page
    // (and of rows put in since) are sure to hold their whole record; the
    // others hold only what places the record on its page (its id, time,
    // job, map and location) until their page is shown.
    const std::vector<reports::Row>& rows() const { return rows_; }
    const std::vector<reports::Page>& pages() const { return pages_; }
    std::size_t currentPage() const { return currentPage_; }
    std::int64_t selectedId() const { return selectedId_; }
    bool usesWrznLayout() const;
    // Reads the rows when they are not loaded, puts the open record in its
    // row and the pages in order, and shows the page of the selection.
    void reloadRows();
    // The rows are read again by the next reload.
    void invalidateRows() { rowsLoaded_ = false; }
    void select(std::int64_t id) { selectedId_ = id; }
    // Clear the selection and turn a page back or on, when there is one.
    void previousPage();
    void nextPage();
    // The open record, else the selected one.
    std::optional<Inspection> currentRecord() const;
    // The current record, else the first of the shown page, else a new one.
    Inspection currentOrNewRecord() const;

    // --- The open record ---
    bool isEditing() const { return editing_; }
    const Inspection& record() const override { return record_; }
    const PhotoSlots& photos() const override { return photos_; }
    // The photos of the images dialog: the photo file fields go, as the
    // slots now hold every photo.
    void commitPhotos(PhotoSlots photos) override;
    // Older photo files that could not be read keep their slots.
    std::size_t unreadPhotoCount() const override { return unreadPhotos_.size(); }
    // The drawing's strokes changed: its bitmap is written with the next draft.
    bool drawingChanged() const { return drawingChanged_; }
    // A new bitmap's path for the open record's drawing: `name` with a GUID
    // after its stem, in the record's media folder. It goes when a stored
    // record replaces it or the edit ends without naming it.
    std::filesystem::path newDrawingFile(const std::string& name);
    // The status line's message; empty for the default text.
    const std::string& status() const { return status_; }

    // An editor or a save is under way: taps wait.
    bool isSaving() const { return saving_.busy(); }
    bool isEditorOpen() const { return editorOpen_.busy(); }
    bool isOpening() const { return opening_.busy(); }
    bool isBusy() const { return isSaving() || isEditorOpen() || isOpening(); }
    // Each state lasts while any hold on it lives.
    BusyHold holdSaving() { return saving_.hold(); }
    BusyHold holdEditorOpen() { return editorOpen_.hold(); }
    BusyHold holdOpening() { return opening_.hold(); }

    // --- Opening ---
    TapOpening tapOpening(std::int64_t id, const std::string& key) const;
    void loadExisting(std::int64_t id);
    // The draft left open, else a new record after the selected one (the
    // first record takes the Customer setting).
    void loadNew();
    // Begins editing the loaded record; answers why a photo of it was not
    // loaded, or nothing.
    std::string beginEditing();

    // --- Changing the open record ---
    // The editors' changes; each one is to the open record and none is
    // made while no record is open. The draft is the caller's to write.
    // A typed cell's key: "pole", "location", "notes", "job", "map" or a field.
    void setText(const std::string& key, const std::string& text) override;
    void setCustomer(std::string customer);
    // The weather text with its condition replaced by `condition`.
    void setWeatherCondition(const std::string& condition);
    void setGps(GpsReading reading);
    void toggleFlag(const std::string& key);
    void toggleMethod(const std::string& key);
    // False when the category's newest set lacks the chip's code.
    bool applyBrandChip(const BrandChip& chip, const std::vector<std::pair<std::string, std::string>>& values);
    // Appends a comment abbreviation to the notes; throws the notes rules'
    // refusal, leaving them as they were.
    void addAbbreviation(const std::string& code) override;
    // The previous record's characteristics and location; the pole number stays.
    void copyPrevious(const Inspection& previous);
    // Throws, changing nothing, for a selection the rules refuse.
    void setConstruction(const ConstructionEntry& entry);
    // False, changing nothing, for an incomplete group.
    bool setPlss(const std::string& township, const std::string& range, const std::string& section,
                 const std::string& side) override;
    // The calculator's result; its diagram is part of the drawing. Throws,
    // changing nothing, when the notes would grow too long.
    void commitCalculator(const decay::Input& input, const decay::Evaluation& evaluation);
    // The drawing's strokes; `cleared` drops the calculator's diagram. The
    // bitmap is written with the next draft.
    void setDrawing(std::string strokes, bool cleared);
    // A bitmap already written (`newDrawingFile`) showing the saved bitmap
    // with `added` strokes drawn over it. The strokes are kept too when the
    // record has strokes or a diagram to add them to.
    void setDrawingBitmap(const std::filesystem::path& file, const std::string& added);

    // --- Drafts ---
    // Writes the open record's draft; false when the write failed (the
    // status tells why).
    bool saveDraft();

    // --- Saving ---
    // What the record lacks for SAVE RECORD; empty when complete.
    std::string completionProblems() const;
    std::optional<SaveWarning> cadastralWarningDue() const;
    void acknowledgeCadastral(const SaveWarning& warning);
    std::optional<SaveWarning> inspectionWarningDue() const;
    void acknowledgeWarning(const SaveWarning& warning);
    // Completes the open record with its photos and drawing, and closes it;
    // throws when the saved record changed in another session.
    void completeSave();

    // --- Ending otherwise ---
    // Closes the open record without saving: a record made by this opening
    // goes with its drawings, another gets its opened values back.
    void discard(bool clearStatus);
    // Deletes a completed record's row; the status tells the outcome.
    void deleteRecord(std::int64_t id, const std::string& uuid);

private:
    void upsertRow(const Inspection& record);
    // The index in `rows()` of a record's row; rows().size() for none.
    std::size_t rowOf(std::int64_t id) const;
    std::string stagePhotos();
    // `target` with the photo file fields of a write with `staged`.
    Inspection withPhotoFields(Inspection target, const PhotoSlots& staged) const;
    void rasterizeDrawingInto(Inspection& target);
    // Removes the edit's bitmaps and those of `also` that no stored record
    // names; endDrawings then lets the record's folder go.
    void dropUnnamedDrawings(std::vector<std::filesystem::path> also = {});
    void endDrawings(std::vector<std::filesystem::path> also = {});
    reports::Layout layout() const;
    // Reads the whole records of the shown page's rows that hold only
    // their place.
    void loadShownPage();
    // The record of a row, read whole when the row holds only its place.
    Inspection wholeRecord(const reports::Row& row) const;

    Database& database_;
    const DeviceSettings& settings_;
    std::filesystem::path dataFolder_;

    std::vector<reports::Row> rows_;
    // The ids of rows holding only their record's place.
    std::unordered_set<std::int64_t> headerOnly_;
    std::vector<reports::Page> pages_;
    bool rowsLoaded_ = false;
    std::size_t currentPage_ = 0;
    std::int64_t selectedId_ = 0;
    Inspection record_;
    Inspection savedRecord_;
    PhotoSlots photos_;
    PhotoSlots savedPhotos_;
    // Paths of the open record's older photo files that could not be read:
    // kept in the record, and their slots stay taken.
    std::vector<std::string> unreadPhotos_;
    // Set while the open record was created by opening it: the selection
    // before, restored when the record is discarded (and deleted).
    std::optional<std::int64_t> selectionBeforeNew_;
    // Drawings written for the open record, and the hold on its media
    // folder while they may not be stored yet.
    std::vector<std::filesystem::path> drawnFiles_;
    std::optional<platform::FolderHold> drawingHold_;
    bool editing_ = false;
    BusyCount saving_;
    BusyCount editorOpen_;
    BusyCount opening_;
    bool drawingChanged_ = false;
    std::string acknowledgedWarnings_;
    std::string status_;
    std::map<std::int64_t, std::string> acknowledgedCadastral_;
};

}  // namespace pole
