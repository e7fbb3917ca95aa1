/*
 * Runs SQL through prepared statements and turns failures reported by SQLite into exceptions. A
 * Statement either prepares its own sqlite3_stmt or borrows one from a StatementCache, and its
 * destructor finalises or returns it accordingly. Callers bind, step, then read columns of the
 * current row. SavepointGuard uses the throwing helpers on its way in and out, but plain
 * sqlite3_exec for undoing, where a second exception must not arise.
 */
#include "Records/Statement.h"

#include <stdexcept>

namespace pole {

namespace {

// Must follow the failed call directly: another SQLite call on the connection may replace the
// message and code read here.
[[noreturn]] void throwDatabaseError(sqlite3* connection) {
    throw DatabaseError(databaseMessage(connection), sqlite3_extended_errcode(connection));
}

// A zero-length blob needs a non-null pointer to be stored as a blob, not NULL.
const void* blobData(std::span<const std::uint8_t> bytes) {
    // Static, because bindStaticBlob hands over the pointer without a copy and SQLite reads it
    // after this function has returned.
    static const std::uint8_t empty = 0;
    return bytes.empty() ? &empty : bytes.data();
}

}  // namespace

std::string databaseMessage(sqlite3* connection) {
    const char* message = sqlite3_errmsg(connection);
    // A std::string cannot be built from a null pointer, hence the substitute text.
    return message ? message : "out of memory";
}

void finalizeStatement(StatementHolder& holder) noexcept {
    if (holder.statement) sqlite3_finalize(holder.statement);
    // Cleared so that a second call does not finalise the same statement twice.
    holder.statement = nullptr;
}

Statement::Statement(sqlite3* connection, const std::string& sql) {
    holder_.connection = connection;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &holder_.statement, nullptr) != SQLITE_OK) {
        // A failed prepare leaves the pointer null, so this makes no SQLite call and the error is
        // still the prepare's when it is thrown.
        finalizeStatement(holder_);
        throwDatabaseError(connection);
    }
}

Statement::Statement(StatementCache& cache, const std::string& sql) : cache_(&cache) {
    holder_.connection = cache.connection();
    holder_.statement = cache.take(sql);
    // A kept statement was reset and unbound by give(), so it can be used as it is.
    if (holder_.statement) return;
    // The persistent flag tells SQLite that the statement will be kept for a long time and reused.
    if (sqlite3_prepare_v3(holder_.connection, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &holder_.statement,
                           nullptr) != SQLITE_OK) {
        finalizeStatement(holder_);
        throwDatabaseError(holder_.connection);
    }
}

// A borrowed statement goes back to the cache, so a Statement must not outlive the cache it was
// built from.
Statement::~Statement() {
    if (cache_ && holder_.statement)
        cache_->give(holder_.statement);
    else
        finalizeStatement(holder_);
}

StatementCache::~StatementCache() {
    for (auto& [sql, statement] : kept_) sqlite3_finalize(statement);
}

// Takes the statement out of the map, so two Statements with the same text alive at once never
// share one: the second finds nothing and prepares its own.
sqlite3_stmt* StatementCache::take(const std::string& sql) {
    const auto found = kept_.find(sql);
    if (found == kept_.end()) return nullptr;
    sqlite3_stmt* statement = found->second;
    kept_.erase(found);
    return statement;
}

// The result of the reset is ignored, since it only repeats the error of the last step. The map
// allows equal keys, so two statements of one text can both be kept.
void StatementCache::give(sqlite3_stmt* statement) noexcept {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    try {
        kept_.emplace(sqlite3_sql(statement), statement);
    } catch (...) {
        // Storing may run out of memory. The statement is then dropped rather than leaked, and
        // nothing escapes the noexcept function.
        sqlite3_finalize(statement);
    }
}

bool Statement::stepRow() {
    const int result = sqlite3_step(holder_.statement);
    if (result == SQLITE_ROW) return true;
    if (result == SQLITE_DONE) return false;
    throwDatabaseError(holder_.connection);
}

void Statement::stepDone() {
    const int result = sqlite3_step(holder_.statement);
    if (result == SQLITE_DONE) return;
    if (result == SQLITE_ROW) throw std::runtime_error("Unexpected database row");
    throwDatabaseError(holder_.connection);
}

// SQLite's reset keeps the bound values, so they are cleared separately; a parameter not bound
// again is NULL in the next run.
void Statement::reset() noexcept {
    sqlite3_reset(holder_.statement);
    sqlite3_clear_bindings(holder_.statement);
}

void Statement::checkBind(int result) {
    if (result != SQLITE_OK) throwDatabaseError(holder_.connection);
}

// A text without a NUL stays whole, because find then gives npos; "ab", NUL, "cd" is stored as
// "ab".
void Statement::bindText(int index, std::string_view text) {
    // Bound as a C string: the text ends at its first NUL.
    text = text.substr(0, text.find('\0'));
    checkBind(sqlite3_bind_text64(holder_.statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bindStaticText(int index, std::string_view text) {
    checkBind(sqlite3_bind_text64(holder_.statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::bindInt64(int index, std::int64_t value) {
    checkBind(sqlite3_bind_int64(holder_.statement, index, value));
}

void Statement::bindDouble(int index, double value) { checkBind(sqlite3_bind_double(holder_.statement, index, value)); }

void Statement::bindBlob(int index, std::span<const std::uint8_t> bytes) {
    checkBind(sqlite3_bind_blob64(holder_.statement, index, blobData(bytes), bytes.size(), SQLITE_TRANSIENT));
}

void Statement::bindStaticBlob(int index, std::span<const std::uint8_t> bytes) {
    checkBind(sqlite3_bind_blob64(holder_.statement, index, blobData(bytes), bytes.size(), SQLITE_STATIC));
}

void Statement::bindNull(int index) { checkBind(sqlite3_bind_null(holder_.statement, index)); }

bool Statement::columnIsNull(int index) const { return sqlite3_column_type(holder_.statement, index) == SQLITE_NULL; }

// The text is fetched before the length, because fetching may convert the value and the length
// must be that of the converted text. NULL gives an empty string; columnOptionalText keeps the two
// apart.
std::string Statement::columnText(int index) const {
    const auto* text = sqlite3_column_text(holder_.statement, index);
    const int length = sqlite3_column_bytes(holder_.statement, index);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)) : std::string{};
}

std::int64_t Statement::columnInt64(int index) const { return sqlite3_column_int64(holder_.statement, index); }

double Statement::columnDouble(int index) const { return sqlite3_column_double(holder_.statement, index); }

std::optional<std::string> Statement::columnOptionalText(int index) const {
    // The type is asked first, since it is no longer defined once columnText has converted the
    // value.
    if (columnIsNull(index)) return std::nullopt;
    return columnText(index);
}

std::optional<std::string_view> Statement::columnView(int index) const {
    // One call tells NULL apart: SQLite gives no pointer for it.
    const auto* text = sqlite3_column_text(holder_.statement, index);
    if (!text) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(holder_.statement, index)));
}

std::vector<std::uint8_t> Statement::columnBlob(int index) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(holder_.statement, index));
    const int length = sqlite3_column_bytes(holder_.statement, index);
    if (!data || length <= 0) return {};
    return {data, data + length};
}

// Only the first statement of the string is run; further ones after a semicolon are ignored.
void execSql(sqlite3* connection, const std::string& sql) {
    Statement statement(connection, sql);
    while (statement.stepRow()) {
    }
}

void execSqlWithText(sqlite3* connection, const std::string& sql, const std::vector<std::string>& texts) {
    Statement statement(connection, sql);
    int index = 1;
    for (const auto& text : texts) statement.bindText(index++, text);
    statement.stepDone();
}

SavepointGuard::SavepointGuard(sqlite3* connection, Access access) : connection_(connection) {
    // Autocommit is on only outside a transaction. A nested guard therefore skips BEGIN, which
    // SQLite refuses inside one, and adds only a savepoint.
    if (access == Access::Write && sqlite3_get_autocommit(connection)) {
        execSql(connection, "BEGIN IMMEDIATE");
        began_ = true;
    }
    try {
        execSql(connection, "SAVEPOINT pole_transaction");
    } catch (...) {
        // The destructor does not run when the constructor throws, so the transaction just begun
        // is ended here.
        if (began_) sqlite3_exec(connection, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

SavepointGuard::~SavepointGuard() {
    if (committed_) return;
    // Failures here are not reported, so the exception that left the
    // operation is the one the caller sees.
    if (began_) {
        sqlite3_exec(connection_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    // ROLLBACK TO undoes the changes but leaves the savepoint open; the RELEASE after it removes
    // that level.
    sqlite3_exec(connection_, "ROLLBACK TO pole_transaction", nullptr, nullptr, nullptr);
    sqlite3_exec(connection_, "RELEASE pole_transaction", nullptr, nullptr, nullptr);
}

void SavepointGuard::release() {
    execSql(connection_, "RELEASE pole_transaction");
    if (began_) execSql(connection_, "COMMIT");
    // Set last, so that if the RELEASE or COMMIT throws, the destructor still rolls back.
    committed_ = true;
}

}  // namespace pole
