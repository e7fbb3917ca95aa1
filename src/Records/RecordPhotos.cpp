#include "Records/RecordPhotos.h"

#include "Records/MediaPaths.h"

#include "Configuration/Files.h"
#include "Records/Database.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pole {

namespace {

constexpr std::size_t maxPhotoBytes = 104857600;
constexpr const char* photoRefusal = "Select a valid JPG or PNG image no larger than 100 MB.";

bool isSlot(int slot) { return slot >= 1 && slot <= 3; }

bool startsWith(const std::vector<std::uint8_t>& data, std::initializer_list<std::uint8_t> signature) {
    return data.size() >= signature.size() && std::equal(signature.begin(), signature.end(), data.begin());
}

void setDrawingData(sqlite3* connection, std::int64_t id, const std::vector<std::uint8_t>* bytes) {
    Statement statement(connection, "UPDATE inspections SET drawing_data=? WHERE id=?");
    if (bytes)
        statement.bindBlob(1, *bytes);
    else
        statement.bindNull(1);
    statement.bindInt64(2, id);
    statement.stepDone();
}

bool drawingAlreadyStored(sqlite3* connection, std::int64_t id, const std::string& path) {
    Statement statement(connection,
                        "SELECT 1 FROM inspections WHERE id=? AND drawing_path=? AND drawing_data IS NOT NULL");
    statement.bindInt64(1, id);
    statement.bindText(2, path);
    return statement.stepRow();
}

}  // namespace

bool photoSignatureMatches(const Photo& photo) {
    if (photo.mime == "image/jpeg") return startsWith(photo.data, {0xFF, 0xD8, 0xFF});
    if (photo.mime == "image/png") return startsWith(photo.data, {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A});
    return false;
}

std::string photoColumnName(int slot, const std::string& suffix) { return fmt::format("image_{}_{}", slot, suffix); }

void writePhotoColumns(sqlite3* connection, std::int64_t recordId, int slot, const std::optional<Photo>& photo) {
    Statement statement(connection, fmt::format("UPDATE inspections SET {}=?,{}=? WHERE id=?",
                                                photoColumnName(slot, "mime"), photoColumnName(slot, "data")));
    if (photo) {
        statement.bindText(1, photo->mime);
        statement.bindBlob(2, photo->data);
    } else {
        statement.bindNull(1);
        statement.bindNull(2);
    }
    statement.bindInt64(3, recordId);
    statement.stepDone();
}

std::optional<Photo> Database::photo(std::int64_t id, int slot) const {
    if (!isSlot(slot)) return std::nullopt;
    static const std::array<std::string, 3> queries = [] {
        std::array<std::string, 3> texts;
        for (int i = 1; i <= 3; ++i)
            texts[static_cast<std::size_t>(i - 1)] = fmt::format("SELECT {},{} FROM inspections WHERE id=?",
                                                                 photoColumnName(i, "mime"), photoColumnName(i, "data"));
        return texts;
    }();
    Statement statement(statementCache(), queries[static_cast<std::size_t>(slot - 1)]);
    statement.bindInt64(1, id);
    if (!statement.stepRow() || statement.columnIsNull(1)) return std::nullopt;
    return Photo{statement.columnText(0), statement.columnBlob(1)};
}

bool Database::hasPhotoData(std::int64_t id, int slot) const {
    if (!isSlot(slot)) return false;
    Statement statement(connection_,
                        fmt::format("SELECT {} IS NOT NULL FROM inspections WHERE id=?", photoColumnName(slot, "data")));
    statement.bindInt64(1, id);
    return statement.stepRow() && statement.columnInt64(0) != 0;
}

void Database::savePhoto(const Inspection& record, int slot, const Photo& photo) {
    if (!isSlot(slot) || photo.data.size() > maxPhotoBytes || !photoSignatureMatches(photo))
        throw std::runtime_error(photoRefusal);
    SavepointGuard guard(connection_);
    saveInspection(record);
    writePhotoColumns(connection_, record.id, slot, photo);
    guard.release();
}

Inspection Database::deletePhoto(const Inspection& record, int slot) { return deletePhotoSlot(*this, record, slot); }

Inspection deletePhotoSlot(Database& database, const Inspection& record, std::optional<int> slot) {
    if (slot && !isSlot(*slot)) throw std::runtime_error("Invalid photo slot.");
    sqlite3* connection = database.connection();
    SavepointGuard guard(connection);
    Inspection copy = record;
    for (const char* key : {"photo1", "photo2", "photo3"}) copy.fields.erase(key);

    std::array<std::optional<Photo>, 3> staged;
    std::size_t position = 0;
    for (int old = 1; old <= 3; ++old) {
        if (slot && old == *slot) continue;
        if (auto stored = database.photo(record.id, old)) {
            staged[position++] = std::move(stored);
        } else if (const auto path = inspectionFieldText(record, "photo" + std::to_string(old)); !path.empty()) {
            copy.fields["photo" + std::to_string(position + 1)] = path;
            ++position;
        }
    }
    for (int target = 1; target <= 3; ++target)
        writePhotoColumns(connection, record.id, target, staged[static_cast<std::size_t>(target - 1)]);

    Statement statement(connection, "UPDATE inspections SET photo1=?,photo2=?,photo3=? WHERE id=?");
    for (int target = 1; target <= 3; ++target) {
        const auto path = inspectionFieldText(copy, "photo" + std::to_string(target));
        if (path.empty())
            statement.bindNull(target);
        else
            statement.bindText(target, path);
    }
    statement.bindInt64(4, record.id);
    statement.stepDone();
    guard.release();
    return copy;
}

void storeDrawingData(sqlite3* connection, const Inspection& record, const std::filesystem::path& mediaFolder) {
    const auto path = inspectionFieldText(record, "drawing_path");
    if (path.empty()) return setDrawingData(connection, record.id, nullptr);
    if (drawingAlreadyStored(connection, record.id, path)) return;
    const auto file = storedMediaFile(mediaFolder.parent_path(), path);
    if (!file) return setDrawingData(connection, record.id, nullptr);
    const auto bytes = readMediaFile(*file);
    setDrawingData(connection, record.id, &bytes);
}

}  // namespace pole
