#pragma once

#include <sqlite3.h>

#include <map>
#include <string>
#include <string_view>

namespace pole {

// The schema objects a file from elsewhere may hold: what SQLite made of
// each object of the program's own files. An object is known by its row
// (kind, name, table), its SQL text in a normal form, and the columns,
// indexes and keys SQLite parsed from it.
class SchemaCatalogue {
public:
    // Adds every object of the connection's main schema.
    void addObjectsOf(sqlite3* connection);
    // True when every object of the connection's main schema equals one
    // added; objects added but missing from the file do not count. Reads
    // only the schema table and pragmas, never a table, index or view.
    // Throws std::runtime_error with SQLite's message when the schema
    // cannot be read.
    bool holdsEveryObjectOf(sqlite3* connection) const;

private:
    // name -> (row and normal SQL, what SQLite parsed from it)
    std::multimap<std::string, std::pair<std::string, std::string>> objects_;
};

// The SQL's tokens, keywords and plain names in lower case, strings and
// quoted names as written, one blank between them, comments left out.
std::string normalisedSql(std::string_view sql);

}  // namespace pole
