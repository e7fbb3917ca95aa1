#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pole {

// Owns a second connection (a snapshot, a copy, a staged file) and closes it
// when the scope is left.
struct ConnectionCloser {
    void operator()(sqlite3* connection) const { sqlite3_close(connection); }
};
using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;

// SQLite's current message for the connection.
std::string databaseMessage(sqlite3* connection);

// A failure SQLite reported: its message and its extended result code.
class DatabaseError : public std::runtime_error {
public:
    DatabaseError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// A prepared statement on a connection.
struct StatementHolder {
    sqlite3* connection = nullptr;
    sqlite3_stmt* statement = nullptr;
};

// Finalises the statement (one that was never prepared is allowed); never fails.
void finalizeStatement(StatementHolder& holder) noexcept;

// Prepared statements kept for reuse on one connection. Each is handed to one
// Statement at a time and reset when it comes back. Must go away before its
// connection is closed (or the connection be closed with sqlite3_close_v2).
class StatementCache {
public:
    explicit StatementCache(sqlite3* connection) : connection_(connection) {}
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    sqlite3* connection() const { return connection_; }
    // A kept statement of this text, or nullptr.
    sqlite3_stmt* take(const std::string& sql);
    // Resets the statement and keeps it; never fails.
    void give(sqlite3_stmt* statement) noexcept;

private:
    sqlite3* connection_;
    std::unordered_multimap<std::string, sqlite3_stmt*> kept_;
};

// A prepared statement, finalised when it goes away. Every failure throws
// std::runtime_error with the connection's message at that moment.
class Statement {
public:
    Statement(sqlite3* connection, const std::string& sql);
    // Reuses a statement of the cache and gives it back instead of finalising.
    Statement(StatementCache& cache, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // True for a row, false when done.
    bool stepRow();
    // Must finish the statement; a row throws "Unexpected database row".
    void stepDone();
    // Ready to run again, with no parameter bound; never fails.
    void reset() noexcept;

    // Parameters count from 1; texts and blobs are copied by SQLite.
    void bindText(int index, std::string_view text);
    void bindInt64(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindBlob(int index, std::span<const std::uint8_t> bytes);
    void bindNull(int index);
    // As bindBlob and bindText without the copy: the bytes must outlive the
    // next step. The text is bound as given, NULs and all (nothing scans it).
    void bindStaticText(int index, std::string_view text);
    void bindStaticBlob(int index, std::span<const std::uint8_t> bytes);

    // Columns count from 0.
    bool columnIsNull(int index) const;
    std::string columnText(int index) const;
    std::int64_t columnInt64(int index) const;
    double columnDouble(int index) const;
    std::optional<std::string> columnOptionalText(int index) const;
    // The text without a copy, valid until the next step; none for NULL.
    std::optional<std::string_view> columnView(int index) const;
    // NULL and zero length give no bytes.
    std::vector<std::uint8_t> columnBlob(int index) const;

    sqlite3_stmt* handle() const { return holder_.statement; }

private:
    void checkBind(int result);

    StatementHolder holder_;
    StatementCache* cache_ = nullptr;
};

// Runs a statement to its end, ignoring any rows (so pragmas can be run).
void execSql(sqlite3* connection, const std::string& sql);

// Binds the texts to parameters 1, 2, ... and runs one step that must finish.
void execSqlWithText(sqlite3* connection, const std::string& sql, const std::vector<std::string>& texts);

// The scope guard of "SAVEPOINT pole_transaction". Savepoints of that name
// nest: release() commits only at the outermost level, and a guard left
// without release() undoes its own level only.
//
// Outside a transaction a guard for writing first begins one with BEGIN
// IMMEDIATE, so it waits (the busy timeout) for another connection's write
// lock before it reads anything: SQLite cannot turn a read transaction into a
// write once another connection has committed since its first read, and
// fails at once with "database is locked". A guard for reading begins a
// deferred transaction, which takes its snapshot at the first read.
class SavepointGuard {
public:
    enum class Access { Write, Read };

    explicit SavepointGuard(sqlite3* connection, Access access = Access::Write);
    ~SavepointGuard();
    SavepointGuard(const SavepointGuard&) = delete;
    SavepointGuard& operator=(const SavepointGuard&) = delete;

    void release();

private:
    sqlite3* connection_;
    bool began_ = false;  // this guard began the transaction
    bool committed_ = false;
};

}  // namespace pole
