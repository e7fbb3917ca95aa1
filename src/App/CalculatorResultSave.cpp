/*
 * Applies a decay calculator result to a copy of a record, draws its diagram when the plan asks
 * for one, and hands the copy to the caller's `store`. The bitmap is written before the store and
 * the former one is considered for removal only after it, so a store that throws leaves the former
 * bitmap in place. Whether the former file may go is decided by searching the paths in the
 * inspections table.
 */
#include "App/CalculatorResultSave.h"

#include "Calculator/CalculatorCommit.h"
#include "Calculator/CrossSection.h"
#include "Configuration/Files.h"
#include "Documentation/DrawingRaster.h"
#include "Documentation/StrokeText.h"
#include "Platform/FolderSweep.h"
#include "Records/Database.h"
#include "Records/MediaPaths.h"
#include "Records/RemovalGuard.h"
#include "Records/Statement.h"

#include <optional>
#include <string>
#include <system_error>

namespace pole {

namespace {

// Whether any stored record names the media file.
bool isNamedByARecord(const Database& database, const std::filesystem::path& dataFolder,
                      const std::filesystem::path& file) {
    Statement rows(database.connection(), "SELECT drawing_path,photo1,photo2,photo3 FROM inspections");
    while (rows.stepRow()) {
        for (int column = 0; column < 4; ++column) {
            if (rows.columnIsNull(column)) continue;
            const std::string path = rows.columnText(column);
            // The cheap name test comes first; equal names in different record folders, such as
            // 12/calculator.bmp and 13/calculator.bmp, are told apart by the resolved path below.
            if (std::filesystem::path(path).filename() != file.filename()) continue;
            if (const auto named = storedMediaFile(dataFolder, path); named && *named == file) return true;
        }
    }
    return false;
}

// The bitmap the record named before, when it is a media file nothing names
// any longer. Cleanup only: a failure leaves the file.
void removeFormerBitmap(const Database& database, const std::filesystem::path& dataFolder,
                        const std::string& formerPath) {
    // The record is already stored by now, so an exception here must not reach the caller as a
    // failed save.
    try {
        const auto file = storedMediaFile(dataFolder, formerPath);
        if (!file || isNamedByARecord(database, dataFolder, *file)) return;
        std::error_code ignored;
        std::filesystem::remove(*file, ignored);
    } catch (const std::exception&) {
    }
}

}  // namespace

Inspection saveCalculatorResult(const Inspection& record, const DecayPlan& plan, Database& database,
                                const std::filesystem::path& dataFolder,
                                const std::function<void(const Inspection&)>& store) {
    Inspection copy = record;
    decay::commitCalculatorResult(copy, plan.input, plan.evaluation);
    const std::string formerPath = inspectionFieldText(record, "drawing_path");
    std::optional<platform::FolderHold> hold;
    std::optional<RemovalGuard> newBitmap;
    if (plan.renderDiagram) {
        const auto folder = mediaFolderOf(dataFolder) / std::to_string(copy.id);
        std::filesystem::create_directories(folder);
        // Until the record names the bitmap, no sweep may take it.
        hold.emplace(folder);
        // Drawn under a path of its own, not over calculator.bmp, which the stored record may
        // still name.
        const auto target = temporaryPathNextTo(folder / "calculator.bmp");
        newBitmap.emplace(target, false);
        rasterizeDrawing(target, parseStrokes(inspectionFieldText(copy, "drawing_strokes")),
                             decay::calculatorLayer(copy), {});
        copy.fields["drawing_path"] = target.string();
    }
    store(copy);
    if (newBitmap) {
        newBitmap->keep();
        // Runs after the store because a row still naming the former file would keep it; equal
        // paths are skipped, since that file is the new bitmap.
        if (formerPath != inspectionFieldText(copy, "drawing_path")) removeFormerBitmap(database, dataFolder, formerPath);
    }
    return copy;
}

}  // namespace pole
