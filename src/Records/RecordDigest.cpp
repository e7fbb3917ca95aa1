#include "Configuration/Files.h"
#include "Configuration/Text.h"
#include "Platform/Memory.h"
#include "Platform/Sha256.h"
#include "Platform/Utf.h"
#include "Records/BackupStore.h"
#include "Records/ColumnGroups.h"
#include "Records/Connection.h"
#include "Records/Database.h"
#include "Records/FileDigests.h"
#include "Records/MediaPaths.h"
#include "Records/ParallelWork.h"
#include "Records/RecordColumns.h"
#include "Records/RecordList.h"
#include "Records/Statement.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <unordered_set>
#include <vector>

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
    // As printf's "%.17g" writes it.
    Text& addReal(double value) {
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17).ptr;
        return add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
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

Text real(double value) {
    Text text;
    text.addReal(value);
    return text;
}

class OlderRecords;

// Feeds the hash: items are "length:bytes", raw runs go in as they are.
// Small items are gathered and hashed in large pieces. A stream of older
// records hands its pieces on instead, for the stream before it to hash.
class DigestStream {
public:
    explicit DigestStream(FileDigests& files) : files_(files) {}
    DigestStream(FileDigests& files, OlderRecords& handOnTo) : files_(files), handOnTo_(&handOnTo) {}

    void item(const Text& text) { item(text.view()); }
    void item(std::string_view text) {
        if (used_ + lengthBytes + text.size() > roomBytes) {
            hashPending();
            if (lengthBytes + text.size() > roomBytes) {
                addLength(text.size());
                hashPending();
                write(text.data(), text.size());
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
        write(data.data(), data.size());
    }

    // The digest of the media file a stored path names, as an item. Only
    // files inside the media folder are read; any other path is unreadable.
    // A stream that hands on its pieces hands on the path.
    void fileDigest(std::string_view storedPath);

    // A piece of the stream that follows this one, hashed after it.
    void absorb(const struct Piece& piece);

    std::string finish() {
        hashPending();
        if (handOnTo_) return {};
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

    void write(const void* data, std::size_t size);

    void hashPending() {
        write(pending_.get(), used_);
        used_ = 0;
    }

    std::unique_ptr<char[]> pending_ = std::make_unique_for_overwrite<char[]>(roomBytes);
    std::size_t used_ = 0;
    Sha256Hasher hasher_ = openSha256();
    FileDigests& files_;
    OlderRecords* handOnTo_ = nullptr;
};

// Bytes of a stream, or the path of a media file whose digest goes there.
// Small runs of bytes lie in a block of the stream's, large ones are owned.
struct Piece {
    std::string_view bytes;
    std::string owned;
    std::string path;
    bool isFile = false;
    std::uint64_t block = 0;  // the block `bytes` lies in; 0 for none

    std::string_view data() const { return block ? bytes : std::string_view(owned); }
};

// What the thread that reads the older records hands to the one that reads
// the newer ones and hashes the whole stream: its part of the stream in
// pieces, in order. The bytes not yet taken are held in blocks, used again
// once taken, so filling them takes few page faults; the reading waits while
// more than maximumHeldBytes are held.
class OlderRecords {
public:
    // For the reading thread alone.
    void pushBytes(const void* data, std::size_t size) {
        Piece piece;
        if (size > blockBytes / 2) {
            waitForRoom(size);
            piece.owned.assign(static_cast<const char*>(data), size);
        } else {
            if (size > blockBytes - blockUsed_) takeBlock();
            char* at = block_ + blockUsed_;
            std::memcpy(at, data, size);
            blockUsed_ += size;
            piece.bytes = {at, size};
            piece.block = blockNumber_;
        }
        push(std::move(piece));
    }

    void pushFile(std::string path) { push({{}, {}, std::move(path), true, 0}); }

    // No more pieces; `failure` is what stopped the reading, if anything.
    void end(std::exception_ptr failure) {
        {
            const std::lock_guard guard(lock_);
            ended_ = true;
            failure_ = std::move(failure);
        }
        changed_.notify_all();
    }

    // The next piece, none at the end (rethrows what stopped the reading);
    // the pieces before it are done with. While none is ready, `help` runs
    // as long as it finds work.
    std::optional<Piece> next(const std::function<bool()>& help) {
        for (bool helping = true;;) {
            std::unique_lock guard(lock_);
            if (!helping) changed_.wait(guard, [this] { return !pieces_.empty() || ended_; });
            if (!pieces_.empty()) {
                auto piece = std::move(pieces_.front());
                pieces_.pop_front();
                release(piece);
                guard.unlock();
                room_.notify_all();
                return piece;
            }
            if (ended_) {
                if (failure_) std::rethrow_exception(failure_);
                return std::nullopt;
            }
            guard.unlock();
            helping = helping && help();
        }
    }

    void stop() {
        {
            const std::lock_guard guard(lock_);
            stopping_ = true;
        }
        room_.notify_all();
    }
    bool stopping() const { return stopping_; }

private:
    static constexpr std::size_t blockBytes = 4 * 1024 * 1024, maximumHeldBytes = 64 * 1024 * 1024;

    void push(Piece piece) {
        {
            const std::lock_guard guard(lock_);
            pieces_.push_back(std::move(piece));
        }
        changed_.notify_all();
    }

    // Waits until `bytes` more may be held, or nothing is left to take.
    void waitForRoom(std::size_t bytes) {
        std::unique_lock guard(lock_);
        room_.wait(guard, [&] { return heldBytes_ + bytes <= maximumHeldBytes || pieces_.empty() || stopping_; });
        heldBytes_ += bytes;
    }

    void takeBlock() {
        waitForRoom(blockBytes);
        const std::lock_guard guard(lock_);
        if (spare_.empty()) {
            spare_.push_back(std::make_unique_for_overwrite<char[]>(blockBytes));
            platform::adviseHugePages(spare_.back().get(), blockBytes);
        }
        inUse_.push_back(std::move(spare_.back()));
        spare_.pop_back();
        block_ = inUse_.back().get();
        blockUsed_ = 0;
        ++blockNumber_;
    }

    // The lock is held. A piece taken frees what it owns and the blocks
    // before its own.
    void release(const Piece& piece) {
        if (!piece.block) {
            heldBytes_ -= piece.owned.size();
            return;
        }
        for (; firstInUse_ < piece.block; ++firstInUse_) {
            spare_.push_back(std::move(inUse_.front()));
            inUse_.pop_front();
            heldBytes_ -= blockBytes;
        }
    }

    std::mutex lock_;
    std::condition_variable changed_, room_;
    std::deque<Piece> pieces_;
    bool ended_ = false;
    std::exception_ptr failure_;
    std::atomic<bool> stopping_ = false;
    // Blocks being filled or read, in order, numbered from firstInUse_ on,
    // and blocks to use again.
    std::deque<std::unique_ptr<char[]>> inUse_;
    std::vector<std::unique_ptr<char[]>> spare_;
    std::uint64_t firstInUse_ = 1;
    std::size_t heldBytes_ = 0;
    // The block being filled; the reading thread's alone.
    char* block_ = nullptr;
    std::size_t blockUsed_ = blockBytes;
    std::uint64_t blockNumber_ = 0;
};

void DigestStream::fileDigest(std::string_view storedPath) {
    if (!handOnTo_) return item(files_.digestOf(storedPath));
    hashPending();
    files_.expect(storedPath);
    handOnTo_->pushFile(std::string(storedPath));
}

void DigestStream::absorb(const Piece& piece) {
    if (piece.isFile) return fileDigest(piece.path);
    hashPending();
    const auto bytes = piece.data();
    hasher_.update(bytes.data(), bytes.size());
}

void DigestStream::write(const void* data, std::size_t size) {
    if (!handOnTo_) return hasher_.update(data, size);
    if (size > 0) handOnTo_->pushBytes(data, size);
}

// Where the digest's query puts its columns: headerColumnList, then
// recordColumnList (fields, code lists, GPS, custom values), then the drawing
// and the photos' type and data columns.
constexpr int headerColumns = 18;
constexpr int codesColumn = headerColumns + 41;  // construction_codes, inspection_methods
constexpr int gpsColumn = codesColumn + 2;
constexpr int customColumn = gpsColumn + 9;
constexpr int mediaColumn = customColumn + 20;
constexpr int digestColumns = mediaColumn + 7;

// The values of the current row of the digest's query, valid while it is
// fed.
class Row {
public:
    explicit Row(sqlite3_value* const* values) : values_(values) {}
    sqlite3_value* operator[](int column) const { return values_[column]; }

private:
    sqlite3_value* const* values_;
};

bool isNull(sqlite3_value* value) { return sqlite3_value_type(value) == SQLITE_NULL; }

// The value as text; none for NULL.
std::optional<std::string_view> viewOf(sqlite3_value* value) {
    const auto* text = sqlite3_value_text(value);
    if (!text) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

// NULL is the empty text.
std::string_view textOf(sqlite3_value* value) { return viewOf(value).value_or(std::string_view()); }

std::span<const std::uint8_t> blobOf(sqlite3_value* value) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_value_blob(value));
    return {data, data ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0};
}

// A whole number kept in 32 bits, as the record holds it.
void itemInt32OrNull(DigestStream& stream, sqlite3_value* value) {
    if (isNull(value)) return stream.item("null");
    stream.item(decimal(static_cast<std::int32_t>(sqlite3_value_int64(value))));
}

void itemRealOrNull(DigestStream& stream, sqlite3_value* value) {
    if (isNull(value)) return stream.item("null");
    stream.item(real(sqlite3_value_double(value)));
}

void feedHeader(DigestStream& stream, const Row& row) {
    stream.item(decimal(sqlite3_value_int64(row[0])));
    stream.item(textOf(row[1]));  // uuid
    stream.item(textOf(row[2]));  // created_local
    stream.item(viewOf(row[3]) == "Completed" ? "Completed" : "Draft");
    // customer, inspector, weather, map_number, location, job_number, side,
    // township_direction, range_direction, pole_number, notes
    for (const int column : {4, 5, 6, 7, 8, 17, 14, 10, 12, 15, 16}) stream.item(textOf(row[column]));
    for (const int column : {9, 11, 13}) itemInt32OrNull(stream, row[column]);  // township, range, section
}

// The fields present, in ascending byte order of their keys, each photo
// path followed by its file's digest; gives the drawing path.
std::string_view feedFields(DigestStream& stream, const Row& row) {
    std::string_view drawingPath;
    for (const auto& [key, offset] : fieldColumnsInKeyOrder()) {
        const auto value = viewOf(row[headerColumns + offset]);
        if (!value) continue;
        stream.item(key);
        stream.item(*value);
        if (key == "drawing_path") drawingPath = *value;
        if ((key == "photo1" || key == "photo2" || key == "photo3") && !value->empty()) stream.fileDigest(*value);
    }
    return drawingPath;
}

void feedCodes(DigestStream& stream, sqlite3_value* value, std::string_view end) {
    for (const auto code : splitCodeViews(textOf(value))) stream.item(code);
    stream.item(end);
}

// The five custom values of one kind from column `first` on, each written by
// `write`, "null" for each one absent.
template <typename Write>
void feedCustomKind(DigestStream& stream, const Row& row, int first, const Write& write) {
    for (int column = first; column < first + 5; ++column) {
        sqlite3_value* value = row[column];
        if (isNull(value)) {
            stream.item("null");
        } else {
            Text text;
            write(text, value);
            stream.item(text);
        }
    }
}

void feedCustomValues(DigestStream& stream, const Row& row) {
    feedCustomKind(stream, row, customColumn,
                   [](Text& text, sqlite3_value* value) { text.add("i:").add(sqlite3_value_int64(value)); });
    feedCustomKind(stream, row, customColumn + 5,
                   [](Text& text, sqlite3_value* value) { text.add("f:").addReal(sqlite3_value_double(value)); });
    feedCustomKind(stream, row, customColumn + 10,
                   [](Text& text, sqlite3_value* value) { text.add("t:").add(textOf(value)); });
    feedCustomKind(stream, row, customColumn + 15, [](Text& text, sqlite3_value* value) {
        text.add(sqlite3_value_int64(value) != 0 ? "true" : "false");
    });
}

void feedGps(DigestStream& stream, const Row& row) {
    const int at = gpsColumn;  // latitude, longitude, time, accuracy, fix, satellites, HDOP, source, method
    sqlite3_value* latitude = row[at];
    if (isNull(latitude)) return stream.item("no-gps");
    sqlite3_value* longitude = row[at + 1];
    if (isNull(longitude)) return stream.item("no-gps");
    stream.item(Text().addReal(sqlite3_value_double(latitude)).add(",").addReal(sqlite3_value_double(longitude)));
    stream.item(textOf(row[at + 2]));
    itemRealOrNull(stream, row[at + 3]);
    itemRealOrNull(stream, row[at + 6]);
    itemInt32OrNull(stream, row[at + 4]);
    itemInt32OrNull(stream, row[at + 5]);
    sqlite3_value* source = row[at + 7];
    stream.item(decimal(isNull(source) ? 0 : static_cast<std::int32_t>(sqlite3_value_int64(source))));
    itemInt32OrNull(stream, row[at + 8]);
}

// One record's items, taken from its row as they are read.
void feedRow(DigestStream& stream, const Row& row) {
    feedHeader(stream, row);
    const auto drawingPath = feedFields(stream, row);

    // Photos follow the codes and custom values in the stream.
    if (sqlite3_value* drawing = row[mediaColumn]; !isNull(drawing)) {
        stream.bytes(blobOf(drawing));
    } else if (!drawingPath.empty()) {
        stream.fileDigest(drawingPath);
    }

    feedCodes(stream, row[codesColumn + 1], "/methods");
    feedCodes(stream, row[codesColumn], "/construction");
    feedCustomValues(stream, row);
    feedGps(stream, row);

    for (int slot = 1; slot <= 3; ++slot) {
        stream.item(decimal(slot));
        if (sqlite3_value* data = row[mediaColumn + 2 * slot]; isNull(data)) {
            stream.item("no-photo");
        } else {
            stream.item(textOf(row[mediaColumn + 2 * slot - 1]));
            stream.bytes(blobOf(data));
        }
    }
}

// The media paths whose files the digest hashes, in the order it needs them.
std::vector<std::string> digestedFiles(sqlite3* connection) {
    std::vector<std::string> paths;
    std::unordered_set<std::string> seen;
    // Rows that name no file at all are skipped.
    Statement files(connection,
                    "SELECT photo1,photo2,photo3,CASE WHEN drawing_data IS NULL THEN drawing_path END "
                    "FROM inspections WHERE photo1<>'' OR photo2<>'' OR photo3<>'' OR "
                    "(drawing_path<>'' AND drawing_data IS NULL) ORDER BY id DESC");
    while (files.stepRow())
        for (int column = 0; column < 4; ++column) {
            auto path = files.columnText(column);
            if (!path.empty() && seen.insert(path).second) paths.push_back(std::move(path));
        }
    return paths;
}

// Fewer records are read on one thread.
constexpr std::uint64_t minimumSharedSpan = 2048;

// The digest's columns, in the order feedRow takes them.
const std::string& digestColumnList() {
    static const std::string columns = [] {
        auto list = headerColumnList() + "," + recordColumnList() +
                    ",drawing_data,image_1_mime,image_1_data,image_2_mime,image_2_data,image_3_mime,image_3_data";
        std::vector<std::string_view> names;
        for (std::string_view rest = list; !rest.empty();) {
            const auto comma = std::min(rest.find(','), rest.size());
            names.push_back(rest.substr(0, comma));
            rest.remove_prefix(std::min(comma + 1, rest.size()));
        }
        if (names.size() != digestColumns || names[headerColumns - 1] != "job_number" ||
            names[codesColumn] != "construction_codes" || names[gpsColumn] != "latitude" ||
            names[customColumn] != "ext_int_1" || names[mediaColumn] != "drawing_data")
            throw std::logic_error("record digest columns out of place");
        return list;
    }();
    return columns;
}

constexpr const char* rowFunctionName = "norv_digest_row";

// The digest's query over `rows` ("all", "newer" or "older" than ?1),
// newest first: the columns themselves, or each row's values handed to
// rowFunctionName.
std::string digestQuery(std::string_view rows, bool throughFunction) {
    const std::string order = rows == "newer" ? "WHERE id>=?1 ORDER BY id DESC"
                              : rows == "older" ? "WHERE id<?1 ORDER BY id DESC"
                                                : "ORDER BY id DESC";
    const auto& columns = digestColumnList();
    return throughFunction ? fmt::format("SELECT {}({}) FROM inspections {}", rowFunctionName, columns, order)
                           : fmt::format("SELECT {} FROM inspections {}", columns, order);
}

// A function of a reader of the digest's own that feeds each row it is
// called with into the stream, as the query hands over the row's values:
// that spares a call into SQLite for every column. What stops the feeding
// is kept to be rethrown.
class RowFunction {
public:
    RowFunction(sqlite3* connection, DigestStream& stream) : connection_(connection), stream_(stream) {
        if (sqlite3_create_function_v2(connection, rowFunctionName, digestColumns, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                       this, &RowFunction::call, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(databaseMessage(connection));
    }
    ~RowFunction() {
        sqlite3_create_function_v2(connection_, rowFunctionName, digestColumns, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   nullptr, nullptr, nullptr, nullptr, nullptr);
    }
    RowFunction(const RowFunction&) = delete;
    RowFunction& operator=(const RowFunction&) = delete;

    void rethrowFailure() const {
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    static void call(sqlite3_context* context, int count, sqlite3_value** values) {
        auto& self = *static_cast<RowFunction*>(sqlite3_user_data(context));
        try {
            if (count != digestColumns) throw std::logic_error("record digest columns out of place");
            feedRow(self.stream_, Row(values));
        } catch (...) {
            self.failure_ = std::current_exception();
            sqlite3_result_error(context, "record digest stopped", -1);
        }
    }

    sqlite3* connection_;
    DigestStream& stream_;
    std::exception_ptr failure_;
};

// Feeds the records of `rows` (as digestQuery names them; `split` is ?1)
// into the stream; a reading of older records stops early when asked to.
// Only a reader of the digest's own is given the row function.
void feedRows(DigestStream& stream, sqlite3* connection, bool ownReader, std::string_view rows, std::int64_t split,
              const OlderRecords* reading = nullptr) {
    const auto more = [reading] { return !reading || !reading->stopping(); };
    if (!ownReader) {
        Statement statement(connection, digestQuery(rows, false));
        if (rows != "all") statement.bindInt64(1, split);
        std::array<sqlite3_value*, digestColumns> values{};
        while (more() && statement.stepRow()) {
            for (int column = 0; column < digestColumns; ++column)
                values[static_cast<std::size_t>(column)] = sqlite3_column_value(statement.handle(), column);
            feedRow(stream, Row(values.data()));
        }
        return;
    }
    const RowFunction function(connection, stream);
    Statement statement(connection, digestQuery(rows, true));
    if (rows != "all") statement.bindInt64(1, split);
    try {
        while (more() && statement.stepRow()) {
        }
    } catch (...) {
        function.rethrowFailure();
        throw;
    }
}

}  // namespace

// Read-only connections of the digest, free of the shared connection's
// per-call locking, and the id that splits the records between them: two on
// one snapshot, or `newer` alone when the records are few or there is one
// processor. None inside a transaction (only the shared connection sees its
// changes and snapshot) or when no other connection can be opened; a reader
// alone when another connection is writing.
struct DigestReaders {
    ConnectionHandle newer, older;
    std::int64_t split = 0;
};

namespace {

// The readers of the database file; both only when `noCommitComes` (a write
// lock held while they are opened), so that their snapshots agree.
std::optional<DigestReaders> digestReaders(const std::filesystem::path& file, bool noCommitComes) {
    try {
        DigestReaders readers{openSnapshotReader(file), nullptr};
        if (!noCommitComes || availableProcessors() < 2) return readers;
        Statement bounds(readers.newer.get(),
                         "SELECT (SELECT min(id) FROM inspections),(SELECT max(id) FROM inspections)");
        if (!bounds.stepRow() || bounds.columnIsNull(0)) return readers;
        // Unsigned: ids may lie further apart than an int64_t holds.
        const auto low = static_cast<std::uint64_t>(bounds.columnInt64(0));
        const std::uint64_t span = static_cast<std::uint64_t>(bounds.columnInt64(1)) - low;
        if (span < minimumSharedSpan) return readers;
        readers.split = static_cast<std::int64_t>(low + span / 2);
        readers.older = openSnapshotReader(file);
        return readers;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Reads the older records on its own thread, then hashes files ahead;
// stops before it leaves.
class OlderRecordsThread {
public:
    OlderRecordsThread(OlderRecords& shared, FileDigests& files, DigestReaders& reading)
        : shared_(shared), thread_([&shared, &files, &reading] { read(shared, files, reading); }) {}
    ~OlderRecordsThread() {
        shared_.stop();
        thread_.join();
    }
    OlderRecordsThread(const OlderRecordsThread&) = delete;
    OlderRecordsThread& operator=(const OlderRecordsThread&) = delete;

private:
    static void read(OlderRecords& shared, FileDigests& files, DigestReaders& reading) {
        try {
            DigestStream stream(files, shared);
            feedRows(stream, reading.older.get(), true, "older", reading.split, &shared);
            stream.finish();
            shared.end(nullptr);
        } catch (...) {
            shared.end(std::current_exception());
            return;
        }
        while (!shared.stopping() && files.hashOneAhead()) {
        }
    }

    OlderRecords& shared_;
    std::thread thread_;
};

// The record digest of the database, read on `readers` where there are any.
std::string digestOf(const Database& database, std::optional<DigestReaders>& readers) {
    const auto dataFolder = database.mediaFolder().parent_path();
    if (readers && readers->older) {
        // The newer half is read and hashed here while another thread reads
        // the older half and hands it on in pieces, announcing the files it
        // names; then the pieces are hashed here. Whichever thread has
        // nothing else to do hashes announced files from the back, as do
        // threads of their own on any further processors.
        FileDigests files(dataFolder, std::max<std::size_t>(2, availableProcessors()) - 2);
        OlderRecords shared;
        const OlderRecordsThread older(shared, files, *readers);
        DigestStream stream(files);
        feedRows(stream, readers->newer.get(), true, "newer", readers->split);
        while (const auto piece = shared.next([&files] { return files.hashOneAhead(); })) stream.absorb(*piece);
        return stream.finish();
    }
    sqlite3* connection = readers ? readers->newer.get() : database.connection();
    const auto paths = digestedFiles(connection);
    // One processor is left to this thread, which hashes files too.
    FileDigests files(dataFolder, std::min(paths.size(), std::max<std::size_t>(1, availableProcessors() - 1)));
    for (const auto& path : paths) files.expect(path);
    DigestStream stream(files);
    feedRows(stream, connection, readers.has_value(), "all", 0);
    return stream.finish();
}

}  // namespace

std::string BackupStore::recordDigest() const {
    const auto file = database_.fileName();
    std::optional<DigestReaders> readers;
    if (!file.empty() && sqlite3_get_autocommit(database_.connection())) {
        // No commit can come between the two snapshots while this is held.
        const WriteLock lock(database_.connection());
        readers = digestReaders(file, lock.held());
    }
    return digestOf(database_, readers);
}

UploadSnapshot::UploadSnapshot(const Database& database)
    : database_(database), outside_(sqlite3_get_autocommit(database.connection()) != 0),
      guard_(database.connection(), SavepointGuard::Access::Read) {
    const auto takeSnapshot = [&database] { execSql(database.connection(), "SELECT 1 FROM inspections LIMIT 1"); };
    const auto file = database.fileName();
    if (outside_ && !file.empty()) {
        try {
            // Another connection's write lock holds off commits until this
            // connection's snapshot and the digest readers' are taken, so
            // all see the same records.
            const auto locking = openConnection(file, DatabaseFile::Store);
            const WriteLock lock(locking.get());
            if (lock.held()) {
                takeSnapshot();
                if (auto readers = digestReaders(file, true))
                    readers_ = std::make_unique<DigestReaders>(std::move(*readers));
                return;
            }
        } catch (const std::exception&) {
            readers_.reset();
        }
    }
    takeSnapshot();
}

UploadSnapshot::~UploadSnapshot() = default;

std::string UploadSnapshot::recordDigest() {
    if (!readers_) return BackupStore(database_).recordDigest();
    std::optional<DigestReaders> readers = std::move(*readers_);
    readers_.reset();
    return digestOf(database_, readers);
}

}  // namespace pole
