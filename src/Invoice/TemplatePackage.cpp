#include "Invoice/TemplatePackage.h"

#include "Configuration/Files.h"
#include "InvoiceRules/DesignXml.h"
#include "Platform/FolderSweep.h"
#include "Platform/Guid.h"
#include "Records/Backup.h"
#include "Records/Connection.h"
#include "Records/SchemaCatalogue.h"
#include "Records/Leftovers.h"
#include "Records/Statement.h"

#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pole::invoice {

namespace {

constexpr std::string_view packageApplication = "DWKS NORV Invoice Design";
constexpr std::size_t maxPackageTextBytes = 2097152;

constexpr const char* structureFailure = "Invalid invoice package structure.";
constexpr const char* accessFailure = "Cannot read/write invoice package.";
constexpr const char* bindFailure = "Cannot bind invoice package.";
constexpr const char* unsupportedPackage = "This is not a supported .norvinvoice file.";
constexpr const char* missingBackground = "Invoice background is missing.";

ConnectionHandle openPackage(const std::filesystem::path& path) {
    try {
        return openConnection(path, DatabaseFile::Scratch);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot open .norvinvoice file.");
    }
}

// Runs `work`, giving a failure of it in the package's words.
template <typename Work>
auto inPackageWords(const char* message, Work&& work) {
    try {
        return work();
    } catch (const std::runtime_error&) {
        throw std::runtime_error(message);
    }
}

Statement packageStatement(sqlite3* connection, const char* sql) {
    return inPackageWords(structureFailure, [&] { return Statement(connection, sql); });
}

// True for a row, false at the end.
bool nextPackageRow(Statement& statement) {
    return inPackageWords(accessFailure, [&] { return statement.stepRow(); });
}

void runToEnd(Statement& statement) {
    while (nextPackageRow(statement)) {
    }
}

void runPackageStatement(sqlite3* connection, const char* sql) {
    auto statement = packageStatement(connection, sql);
    runToEnd(statement);
}

// A NULL gives an empty text.
std::string packageText(const Statement& statement, int column) {
    const auto text = statement.columnView(column);
    if (text && text->size() > maxPackageTextBytes) throw std::runtime_error("Invoice text exceeds limit.");
    return text ? std::string(*text) : std::string();
}

// The whole file, its size checked before it is opened and again while it is
// read (it may grow in between).
std::vector<std::uint8_t> readPackageBytes(const std::filesystem::path& path) {
    constexpr const char* tooLarge = "Invoice package exceeds 40 MB.";
    if (std::filesystem::file_size(path) > maxPackageBytes) throw std::runtime_error(tooLarge);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open .norvinvoice file.");
    std::vector<std::uint8_t> bytes;
    constexpr std::size_t block = 1 << 20;
    while (in && bytes.size() <= maxPackageBytes) {
        const std::size_t start = bytes.size();
        bytes.resize(start + block);
        in.read(reinterpret_cast<char*>(bytes.data() + start), block);
        bytes.resize(start + static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) throw std::runtime_error(accessFailure);
    if (bytes.size() > maxPackageBytes) throw std::runtime_error(tooLarge);
    return bytes;
}

// A package is an SQLite 3 file in a rollback journal mode, as the writer
// makes it. A WAL file is refused rather than read without its log.
void checkPackageHeader(std::span<const std::uint8_t> bytes) {
    constexpr char magic[] = "SQLite format 3";  // with its terminating zero
    constexpr std::size_t headerBytes = 100;
    if (bytes.size() < headerBytes || std::memcmp(bytes.data(), magic, sizeof magic) != 0 || bytes[18] != 1 ||
        bytes[19] != 1)
        throw std::runtime_error(unsupportedPackage);
}

// A private in-memory copy: nothing is ever written beside the file.
ConnectionHandle openPackageCopy(std::vector<std::uint8_t>& bytes) {
    ConnectionHandle connection = openPackage(":memory:");
    sqlite3* raw = connection.get();
    if (sqlite3_deserialize(raw, "main", bytes.data(), static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()), SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
        throw std::runtime_error("Cannot open .norvinvoice file.");
    try {
        makeConnectionDefensive(raw);
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot open .norvinvoice file.");
    }
    return connection;
}

constexpr const char* designTable = "CREATE TABLE norv_invoice(application TEXT,format INTEGER,design TEXT)";
constexpr const char* backgroundTable = "CREATE TABLE norv_invoice_asset(hash TEXT PRIMARY KEY,png BLOB NOT NULL)";

// The objects of a package as the writer makes it.
const SchemaCatalogue& packageCatalogue() {
    static const SchemaCatalogue catalogue = [] {
        auto connection = openPackage(":memory:");
        runPackageStatement(connection.get(), designTable);
        runPackageStatement(connection.get(), backgroundTable);
        SchemaCatalogue objects;
        objects.addObjectsOf(connection.get());
        return objects;
    }();
    return catalogue;
}

// trusted_schema=OFF does not keep a view, a generated column, a virtual
// table or an expression of the file's schema from running the file's own
// SQL when read, so a file whose schema is not the writer's is refused
// before anything reads its tables.
void refuseForeignPackageSchema(sqlite3* connection) {
    bool known = false;
    try {
        known = packageCatalogue().holdsEveryObjectOf(connection);
    } catch (const std::runtime_error&) {
    }
    if (!known) throw std::runtime_error(structureFailure);
}

rules::Design readPackageDesign(sqlite3* connection) {
    auto rows = packageStatement(connection, "SELECT application,format,design FROM norv_invoice");
    if (!nextPackageRow(rows) || packageText(rows, 0) != packageApplication ||
        sqlite3_column_type(rows.handle(), 1) != SQLITE_INTEGER || sqlite3_column_int64(rows.handle(), 1) != 1)
        throw std::runtime_error(unsupportedPackage);
    rules::Design design = readDesign(packageText(rows, 2));
    if (nextPackageRow(rows)) throw std::runtime_error("Multiple designs in one invoice package.");
    return design;
}

std::optional<BackgroundAsset> readPackageBackground(sqlite3* connection, const rules::Design& design) {
    auto rows = packageStatement(connection, "SELECT hash,png FROM norv_invoice_asset");
    if (!nextPackageRow(rows)) return std::nullopt;
    const auto* png = static_cast<const std::uint8_t*>(sqlite3_column_blob(rows.handle(), 1));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(rows.handle(), 1));
    if (!png || size < 1 || size > maxBackgroundBytes) throw std::runtime_error("Invalid invoice background size.");
    BackgroundAsset asset;
    asset.png.assign(png, png + size);
    asset.hash = packageText(rows, 0);
    checkBackground(asset);
    if (asset.hash != design.layout.background || nextPackageRow(rows))
        throw std::runtime_error("Invalid invoice package assets.");
    return asset;
}

}  // namespace

void writePackage(const std::filesystem::path& target, const rules::Design& design,
                  const std::optional<BackgroundAsset>& background) {
    design.validate();
    if (design.layout.background.empty() == background.has_value()) throw std::runtime_error(missingBackground);
    if (background) {
        checkBackground(*background);
        if (background->hash != design.layout.background)
            throw std::runtime_error("Background hash does not match the design.");
    }
    const std::string xml = writeDesign(design);
    // Temporaries and journals of writes killed on the way.
    platform::sweepFolder(target.has_parent_path() ? target.parent_path() : std::filesystem::path("."),
                          [&target](std::string_view name) { return isTemporaryNameOf(name, target); });
    replaceFile(target, [&](const std::filesystem::path& temporary) {
        auto connection = openPackage(temporary);
        sqlite3* package = connection.get();
        for (const char* sql : {"PRAGMA synchronous=FULL", "BEGIN IMMEDIATE", designTable, backgroundTable})
            runPackageStatement(package, sql);
        {
            auto insert = packageStatement(package, "INSERT INTO norv_invoice VALUES('DWKS NORV Invoice Design',1,?)");
            inPackageWords(bindFailure, [&] { insert.bindText(1, xml); });
            runToEnd(insert);
        }
        if (background) {
            auto insert = packageStatement(package, "INSERT INTO norv_invoice_asset VALUES(?,?)");
            inPackageWords(bindFailure, [&] { insert.bindText(1, background->hash); });
            inPackageWords("Cannot store invoice background.", [&] { insert.bindBlob(2, background->png); });
            runToEnd(insert);
        }
        runPackageStatement(package, "COMMIT");
    });
}

TemplatePackage readPackage(const std::filesystem::path& path) {
    // A hot journal means the file holds a transaction SQLite would roll
    // back before reading; the private copy would read it as it stands, so
    // such a package is refused, its links resolved first.
    const auto file = outsideDatabaseFile(path, accessFailure);
    std::vector<std::uint8_t> bytes = readPackageBytes(file);
    outsideDatabaseFile(file, accessFailure);  // a writer may have begun while the file was read
    checkPackageHeader(bytes);
    const auto connection = openPackageCopy(bytes);
    sqlite3* package = connection.get();
    refuseForeignPackageSchema(package);
    // The check would otherwise evaluate the file's CHECK constraints, which
    // a file that is only read has no use for.
    runPackageStatement(package, "PRAGMA ignore_check_constraints=ON");
    {
        auto check = packageStatement(package, "PRAGMA quick_check");
        if (!nextPackageRow(check) || packageText(check, 0) != "ok") throw std::runtime_error("Damaged invoice package.");
    }
    TemplatePackage result{readPackageDesign(package), std::nullopt};
    result.background = readPackageBackground(package, result.design);
    if (!result.design.layout.background.empty() && !result.background) throw std::runtime_error(missingBackground);
    try {
        result.design.id = platform::newGuid();
    } catch (const std::runtime_error&) {
        throw std::runtime_error("Cannot read invoice design XML.");
    }
    result.design.revision = 0;
    result.design.published = false;
    return result;
}

}  // namespace pole::invoice
