#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <vector>

namespace pole {

// Where a blob lives: one column of one row of a table of "main".
struct BlobCell {
    const char* table;
    const char* column;
    sqlite3_int64 rowid;
};

// Moves media between open files and blob columns in fixed chunks through
// one reused buffer, so no file is ever held whole in memory.
class BlobStreamer {
public:
    static constexpr std::size_t chunkBytes = 256 * 1024;

    // Fills the cell, which must already hold `size` bytes (zeroblob), from
    // the next `size` bytes of the file. A file that ends early throws
    // "Cannot read image/drawing.".
    void fileIntoBlob(int file, std::uint64_t size, sqlite3* connection, const BlobCell& cell);

    // Writes the whole blob of the cell to the file. A failing write throws
    // "Cannot write restored image/drawing.".
    void blobIntoFile(sqlite3* connection, const BlobCell& cell, int file);

private:
    std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(chunkBytes);
};

}  // namespace pole
