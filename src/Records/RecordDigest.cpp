#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Platform/Sha256.h"
#include "Platform/Utf.h"
#include "Records/BackupStore.h"
#include "Records/Database.h"
#include "Records/FileDigests.h"
#include "Records/MediaPaths.h"
#include "Records/RecordColumns.h"
#include "Records/RecordList.h"
#include "Records/Statement.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <unordered_set>

namespace pole {

namespace {

// Short texts built in place, without the heap.
class Text {
public:
    Text& add(std::string_view text) {
        buffer_.append(text.data(), text.data() + text.size());
        return *this;
    }
    Text& add(std::int64_t value) {
        char digits[24];
        return add(std::string_view(digits, static_cast<std::size_t>(
                                                std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
    }
    Text& addReal(double value) {
        fmt::format_to(std::back_inserter(buffer_), FMT_COMPILE("{:.17g}"), value);
        return *this;
    }
    std::string_view view() const { return {buffer_.data(), buffer_.size()}; }

private:
    fmt::memory_buffer buffer_;
};

Text decimal(std::int64_t value) {
    Text text;
    text.add(value);
    return text;
}

Text nullText() {
    Text text;
    text.add("null");
    return text;
}

template <typename T>
Text decimalOrNull(const std::optional<T>& value) {
    return value ? decimal(*value) : nullText();
}

Text realOrNull(const std::optional<double>& value) {
    if (!value) return nullText();
    Text text;
    text.addReal(*value);
    return text;
}

// The bytes of a blob column of the current row, without a copy.
std::span<const std::uint8_t> blobOf(const Statement& statement, int index) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement.handle(), index));
    return {data, data ? static_cast<std::size_t>(sqlite3_column_bytes(statement.handle(), index)) : 0};
}

// Feeds the hash: items are "length:bytes", raw runs go in as they are.
// Small items are gathered and hashed in large pieces.
class DigestStream {
public:
    explicit DigestStream(FileDigests& files) : files_(files) {}

    void item(const Text& text) { item(text.view()); }
    void item(std::string_view text) {
        if (used_ + lengthBytes + text.size() > roomBytes) {
            hashPending();
            if (lengthBytes + text.size() > roomBytes) {
                addLength(text.size());
                hashPending();
                hasher_.update(text.data(), text.size());
                return;
            }
        }
        addLength(text.size());
        if (!text.empty()) std::memcpy(pending_.get() + used_, text.data(), text.size());
        used_ += text.size();
        if (used_ >= pieceBytes) hashPending();
    }

    void bytes(std::span<const std::uint8_t> data) {
        item(decimal(static_cast<std::int64_t>(data.size())));
        hashPending();
        hasher_.update(data);
    }

    // The digest of the media file a stored path names, as an item. Only
    // files inside the media folder are read; any other path is unreadable.
    void fileDigest(std::string_view storedPath) { item(files_.digestOf(storedPath)); }

    std::string finish() {
        hashPending();
        return toHex(hasher_.finish());
    }

private:
    static constexpr std::size_t pieceBytes = 64 * 1024, roomBytes = pieceBytes + 4096;
    // Room for a length in decimal and its colon.
    static constexpr std::size_t lengthBytes = 24;

    void addLength(std::size_t length) {
        char* at = pending_.get() + used_;
        at = std::to_chars(at, at + lengthBytes - 1, length).ptr;
        *at++ = ':';
        used_ = static_cast<std::size_t>(at - pending_.get());
    }

    void hashPending() {
        hasher_.update(pending_.get(), used_);
        used_ = 0;
    }

    std::unique_ptr<char[]> pending_ = std::make_unique_for_overwrite<char[]>(roomBytes);
    std::size_t used_ = 0;
    Sha256Hasher hasher_ = openSha256();
    FileDigests& files_;
};

void feedFields(DigestStream& stream, const Inspection& record) {
    for (const auto& [key, value] : record.fields) {  // ascending byte order of the keys
        stream.item(key);
        stream.item(value);
        if ((key == "photo1" || key == "photo2" || key == "photo3") && !value.empty()) stream.fileDigest(value);
    }
}

void feedCustomValues(DigestStream& stream, const Inspection& record) {
    for (const auto& value : record.ext_int) stream.item(value ? Text().add("i:").add(*value).view() : "null");
    for (const auto& value : record.ext_float) stream.item(value ? Text().add("f:").addReal(*value).view() : "null");
    for (const auto& value : record.ext_text) stream.item(value ? Text().add("t:").add(*value).view() : "null");
    for (const auto& value : record.ext_bool) stream.item(value ? (*value ? "true" : "false") : "null");
}

void feedGps(DigestStream& stream, const std::optional<GpsReading>& gps) {
    if (!gps) return stream.item("no-gps");
    stream.item(Text().addReal(gps->latitude).add(",").addReal(gps->longitude));
    stream.item(gps->dateTimeUtc);
    stream.item(realOrNull(gps->horizontalAccuracy));
    stream.item(realOrNull(gps->hdop));
    stream.item(decimalOrNull(gps->fixQuality));
    stream.item(decimalOrNull(gps->satellitesUsed));
    stream.item(decimal(gps->positionSource));
    stream.item(decimalOrNull(gps->accuracyMethod));
}

// `row` stands on the record's row; its drawing column is `media`, the
// photos' type and data columns follow it.
void feedRecord(DigestStream& stream, const Inspection& record, const Statement& row, int media) {
    stream.item(decimal(record.id));
    stream.item(record.uuid);
    stream.item(record.created_local);
    stream.item(record.status == InspectionStatus::Completed ? "Completed" : "Draft");
    const auto& header = record.header;
    for (const auto* text : {&header.customer, &header.inspector, &header.weather, &header.map_number,
                             &header.location, &header.job_number, &header.side, &header.township_direction,
                             &header.range_direction, &record.pole_number, &record.notes})
        stream.item(*text);
    for (const auto& number : {header.township, header.range_number, header.section})
        stream.item(decimalOrNull(number));
    feedFields(stream, record);

    // Photos follow the codes and custom values in the stream.
    if (!row.columnIsNull(media)) {
        stream.bytes(blobOf(row, media));
    } else if (const auto path = inspectionFieldText(record, "drawing_path"); !path.empty()) {
        stream.fileDigest(path);
    }

    for (const auto& method : record.inspection_methods) stream.item(method);
    stream.item("/methods");
    for (const auto& code : record.construction_codes) stream.item(code);
    stream.item("/construction");
    feedCustomValues(stream, record);
    feedGps(stream, record.gps);

    for (int slot = 1; slot <= 3; ++slot) {
        stream.item(decimal(slot));
        if (row.columnIsNull(media + 2 * slot)) {
            stream.item("no-photo");
        } else {
            stream.item(row.columnView(media + 2 * slot - 1).value_or(std::string_view()));
            stream.bytes(blobOf(row, media + 2 * slot));
        }
    }
}

// The media paths whose files the digest hashes, in the order it needs them.
std::vector<std::string> digestedFiles(sqlite3* connection) {
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    Statement files(connection,
                    "SELECT photo1,photo2,photo3,CASE WHEN drawing_data IS NULL THEN drawing_path END "
                    "FROM inspections ORDER BY id DESC");
    while (files.stepRow())
        for (int column = 0; column < 4; ++column) {
            auto path = files.columnText(column);
            if (!path.empty() && seen.insert(path).second) paths.push_back(std::move(path));
        }
    return paths;
}

// Outside a transaction the records are read on a read-only connection of
// their own, free of the shared connection's per-call locking: it sees what
// the shared one would. Inside one only the shared connection sees its
// changes and snapshot; so it does when no other connection can be opened.
ConnectionHandle digestReader(const Database& database) {
    const auto file = database.fileName();
    if (file.empty() || !sqlite3_get_autocommit(database.connection())) return nullptr;
    try {
        return openSnapshotReader(file);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

std::string BackupStore::recordDigest() const {
    const ConnectionHandle reader = digestReader(database_);
    sqlite3* connection = reader ? reader.get() : database_.connection();
    FileDigests files(database_.mediaFolder().parent_path(), digestedFiles(connection));
    DigestStream stream(files);
    static const std::string sql = "SELECT " + headerColumnList() + "," + recordColumnList() +
                                   ",drawing_data,image_1_mime,image_1_data,image_2_mime,image_2_data,image_3_mime,"
                                   "image_3_data FROM inspections ORDER BY id DESC";
    Statement rows(connection, sql);
    const int media = sqlite3_column_count(rows.handle()) - 7;
    // Each row sets every member of the record.
    Inspection record;
    while (rows.stepRow()) {
        fillRecordRow(rows, record);
        feedRecord(stream, record, rows, media);
    }
    return stream.finish();
}

}  // namespace pole
