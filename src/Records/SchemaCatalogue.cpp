#include "Records/SchemaCatalogue.h"

#include "Records/Statement.h"

#include <array>
#include <cctype>

namespace pole {

namespace {

// Bytes from 0x80 up count as word bytes, so a name with UTF-8 letters stays one token.
bool isWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The end of a quoted token starting at `start`; a doubled quote stays inside.
std::size_t quotedEnd(std::string_view sql, std::size_t start) {
    // A bracket closes with its counterpart, the other quotes with themselves.
    const char close = sql[start] == '[' ? ']' : sql[start];
    std::size_t at = start + 1;
    while (at < sql.size()) {
        if (sql[at] != close) {
            // In 'it''s' the second quote is followed by another, so both are skipped and the
            // token ends at the last one. A bracketed name has no such escape: [a] ends at its
            // first closing bracket.
            ++at;
        } else if (close != ']' && at + 1 < sql.size() && sql[at + 1] == close) {
            at += 2;
        } else {
            return at + 1;
        }
    }
    // An unclosed quote takes the rest of the text, so the caller still moves forward and its loop
    // ends.
    return sql.size();
}

// The end of a word or number starting at `start`. A number keeps its
// decimal point and exponent sign, so no token SQLite reads as one is split.
std::size_t wordEnd(std::string_view sql, std::size_t start) {
    const bool number = isDigit(sql[start]) || sql[start] == '.';
    std::size_t at = start + 1;
    while (at < sql.size()) {
        const char c = sql[at];
        // The sign belongs to the token only right after an e inside a number: 1.5e-3 stays whole,
        // while a-3 becomes three tokens.
        const bool exponentSign = number && (c == '+' || c == '-') && (sql[at - 1] == 'e' || sql[at - 1] == 'E');
        if (!isWordByte(static_cast<unsigned char>(c)) && !(number && c == '.') && !exponentSign) break;
        ++at;
    }
    return at;
}

// Changes ASCII letters only, so the bytes of other characters pass through untouched.
std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// The first match wins, so ->> has to stand before ->, or it would be split in two.
constexpr std::array<std::string_view, 10> operators = {"->>", "->", "<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};

// Stands for NULL, so that a missing value and an empty string compare as different.
constexpr std::string_view noText = "\x01";

std::string textOrMark(const Statement& statement, int column) {
    return statement.columnIsNull(column) ? std::string(noText) : statement.columnText(column);
}

// Every row of the pragma for `name`, every column of it.
void appendPragmaRows(sqlite3* connection, const char* pragma, const std::string& name, std::string& text) {
    Statement rows(connection, std::string("SELECT * FROM ") + pragma + "(?1,'main')");
    rows.bindText(1, name);
    const int columns = sqlite3_column_count(rows.handle());
    while (rows.stepRow()) {
        // The separator after each value keeps "ab","c" apart from "a","bc".
        for (int column = 0; column < columns; ++column) text += textOrMark(rows, column) + '\x1f';
        text += '\n';
    }
    // Written even when there were no rows, so an empty result still holds its place between its
    // neighbours.
    text += '\x1e';
}

// The columns, indexes and keys SQLite parsed from an object whose
// normalised SQL is `sql`.
std::string parsedDetails(sqlite3* connection, const std::string& name, const std::string& sql) {
    // The prefixes below rely on normalisedSql having left lower case and single blanks. Kinds
    // that match no branch, such as views and triggers, get empty details and are compared by
    // their text alone.
    std::string text;
    if (sql.starts_with("create table ")) {
        appendPragmaRows(connection, "pragma_table_xinfo", name, text);
        appendPragmaRows(connection, "pragma_index_list", name, text);
        appendPragmaRows(connection, "pragma_foreign_key_list", name, text);
    } else if (sql == noText || sql.starts_with("create index ") || sql.starts_with("create unique index ")) {
        // Rows without SQL come here too, since SQLite stores none for the indexes it makes itself
        // for UNIQUE and PRIMARY KEY.
        appendPragmaRows(connection, "pragma_index_xinfo", name, text);
    }
    return text;
}

struct SchemaRow {
    std::string name, head, sql;
};

std::vector<SchemaRow> schemaRows(sqlite3* connection) {
    std::vector<SchemaRow> rows;
    Statement schema(connection, "SELECT type,name,tbl_name,sql FROM main.sqlite_master ORDER BY rowid");
    while (schema.stepRow()) {
        std::string sql = schema.columnIsNull(3) ? std::string(noText) : normalisedSql(schema.columnText(3));
        // Braces evaluate from left to right, so the head has copied the SQL before the last
        // member moves it away.
        rows.push_back({textOrMark(schema, 1),
                        textOrMark(schema, 0) + '\x1f' + textOrMark(schema, 2) + '\x1f' + sql, std::move(sql)});
    }
    return rows;
}

}  // namespace

// For example, CREATE TABLE "T"(a INT) becomes create table "T" ( a int ).
std::string normalisedSql(std::string_view sql) {
    std::string out;
    const auto emit = [&out](std::string_view token) {
        if (!out.empty()) out += ' ';
        out += token;
    };
    std::size_t at = 0;
    while (at < sql.size()) {
        const char c = sql[at];
        const std::string_view rest = sql.substr(at);
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (rest.starts_with("--")) {
            const auto end = sql.find('\n', at);
            at = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (rest.starts_with("/*")) {
            const auto end = sql.find("*/", at + 2);
            at = end == std::string_view::npos ? sql.size() : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const auto end = quotedEnd(sql, at);
            emit(sql.substr(at, end - at));
            at = end;
        } else if ((c == 'x' || c == 'X') && rest.size() > 1 && rest[1] == '\'') {
            // A blob literal is lowered whole, as the case of hex digits carries no meaning: X'AB'
            // becomes x'ab'. This test has to precede the word branch, which would split off the
            // x.
            const auto end = quotedEnd(sql, at + 1);
            emit("x" + lowered(sql.substr(at + 1, end - at - 1)));
            at = end;
        } else if (isWordByte(static_cast<unsigned char>(c)) || (c == '.' && rest.size() > 1 && isDigit(rest[1]))) {
            const auto end = wordEnd(sql, at);
            emit(lowered(sql.substr(at, end - at)));
            at = end;
        } else {
            std::size_t length = 1;
            for (const auto op : operators)
                if (rest.starts_with(op)) {
                    length = op.size();
                    break;
                }
            emit(rest.substr(0, length));
            at += length;
        }
    }
    return out;
}

void SchemaCatalogue::addObjectsOf(sqlite3* connection) {
    for (auto& row : schemaRows(connection)) {
        // Has to be built before the emplace below moves the name away.
        auto details = parsedDetails(connection, row.name, row.sql);
        // A multimap keeps differing forms of one name side by side, as when several layouts are
        // added in turn.
        objects_.emplace(std::move(row.name), std::pair{std::move(row.head), std::move(details)});
    }
}

bool SchemaCatalogue::holdsEveryObjectOf(sqlite3* connection) const {
    for (const auto& row : schemaRows(connection)) {
        const auto [first, last] = objects_.equal_range(row.name);
        bool known = false;
        for (auto object = first; object != last && !known; ++object) known = object->second.first == row.head;
        // Only an object whose text is the program's own is asked what SQLite
        // parsed, so nothing of a stranger's is ever prepared.
        if (!known) return false;
        const auto details = parsedDetails(connection, row.name, row.sql);
        // Head and details have to match within one entry; a head from one layout with the details
        // of another is not enough.
        known = false;
        for (auto object = first; object != last && !known; ++object)
            known = object->second.first == row.head && object->second.second == details;
        if (!known) return false;
    }
    return true;
}

}  // namespace pole
