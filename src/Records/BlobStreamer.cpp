#include "Records/BlobStreamer.h"

#include "Platform/FileDescriptor.h"
#include "Records/Statement.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace pole {

namespace {

struct BlobCloser {
    void operator()(sqlite3_blob* blob) const { sqlite3_blob_close(blob); }
};
using BlobHandle = std::unique_ptr<sqlite3_blob, BlobCloser>;

BlobHandle openBlob(sqlite3* connection, const BlobCell& cell, bool forWriting) {
    sqlite3_blob* raw = nullptr;
    const int result =
        sqlite3_blob_open(connection, "main", cell.table, cell.column, cell.rowid, forWriting ? 1 : 0, &raw);
    BlobHandle blob(raw);
    if (result != SQLITE_OK) throw std::runtime_error(databaseMessage(connection));
    return blob;
}

}  // namespace

void BlobStreamer::fileIntoBlob(int file, std::uint64_t size, sqlite3* connection, const BlobCell& cell) {
    const auto blob = openBlob(connection, cell, true);
    for (std::uint64_t offset = 0; offset < size;) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, size - offset));
        if (!platform::readFully(file, buffer_.data(), length)) throw std::runtime_error("Cannot read image/drawing.");
        if (sqlite3_blob_write(blob.get(), buffer_.data(), static_cast<int>(length), static_cast<int>(offset)) !=
            SQLITE_OK)
            throw std::runtime_error(databaseMessage(connection));
        offset += length;
    }
}

void BlobStreamer::blobIntoFile(sqlite3* connection, const BlobCell& cell, int file) {
    const auto blob = openBlob(connection, cell, false);
    const int size = sqlite3_blob_bytes(blob.get());
    for (int offset = 0; offset < size;) {
        const int length = std::min(static_cast<int>(chunkBytes), size - offset);
        if (sqlite3_blob_read(blob.get(), buffer_.data(), length, offset) != SQLITE_OK)
            throw std::runtime_error(databaseMessage(connection));
        if (!platform::writeFully(file, buffer_.data(), static_cast<std::size_t>(length)))
            throw std::runtime_error("Cannot write restored image/drawing.");
        offset += length;
    }
}

}  // namespace pole
