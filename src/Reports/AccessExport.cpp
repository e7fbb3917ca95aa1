/*
 * Writes an export table into a new Access database through COM automation. ADOX first creates the
 * file and its plain columns; DAO then reopens it, adds attachment columns for the image fields
 * and fills in the records inside one transaction. The order matters, because DAO needs the
 * finished table and the ADOX connection is closed before it starts. Calls go through comInvoke,
 * which reports a missing member or a failed call as std::runtime_error. Fields and captions are
 * paired by index, and so are rows and inspections.
 */
#include "Reports/AccessExport.h"

#include "Configuration/Files.h"
#include "Records/Leftovers.h"
#include "Reports/ExportImages.h"

#include <optional>
#include <stdexcept>
#include <system_error>

namespace pole::exports {
namespace {

using platform::AutomationObjectPtr;
using platform::AutomationValue;
using platform::InvokeKind;

constexpr std::int32_t attachmentType = 101;
constexpr std::int32_t dynasetType = 2;

// Removes a file when the scope is left, however it is left.
class FileRemover {
public:
    explicit FileRemover(std::filesystem::path path) : path_(std::move(path)) {}
    ~FileRemover() { removeFileAndSidecars(path_); }
    // A copy would delete the file a first time while the other object still guards it.
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

private:
    std::filesystem::path path_;
};

// For properties that must yield an object; any other result throws, so callers can chain these
// calls without testing for null.
AutomationObjectPtr getObject(const AutomationObjectPtr& object, std::string_view member,
                              std::vector<AutomationValue> arguments = {}) {
    return requireDispatch(comInvoke(object, member, InvokeKind::PropertyGet, std::move(arguments)));
}

// Drops the result; methods whose returned object is needed use comInvoke with requireDispatch.
void call(const AutomationObjectPtr& object, std::string_view member, std::vector<AutomationValue> arguments = {}) {
    comInvoke(object, member, InvokeKind::Method, std::move(arguments));
}

void put(const AutomationObjectPtr& object, std::string_view member, AutomationValue value) {
    comInvoke(object, member, InvokeKind::PropertyPut, {std::move(value)});
}

// Creates the empty database file with the newest provider that works.
void createDatabase(const AutomationObjectPtr& catalog, const std::filesystem::path& file) {
    std::string lastMessage;
    for (const char* provider : {"Microsoft.ACE.OLEDB.16.0", "Microsoft.ACE.OLEDB.12.0"}) {
        try {
            // The path stands in quotes so that a semicolon in it does not end the Data Source
            // value.
            call(catalog, "Create",
                 {bstrVariant(std::string("Provider=") + provider + ";Data Source=\"" + file.string() + "\";")});
            return;
        } catch (const std::runtime_error& error) {
            lastMessage = error.what();
            // Clears whatever the failed attempt left, since the next provider must create the
            // file anew. If both fail, only the last message is reported.
            removeFileAndSidecars(file);
        }
    }
    throw std::runtime_error("Cannot create Access database. Install the 64-bit Access Runtime/ACE engine. " +
                             lastMessage);
}

// Image fields are left out because Access SQL cannot declare attachment columns; writeRecords
// adds them through DAO. Text, image and EDM fields captioned A, B and EDM give "([A]
// LONGTEXT,[EDM] LONG)".
std::string createTableText(const ExportTable& table) {
    std::string columns;
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        if (isImageSource(table.fields[k].source)) continue;
        // Tests the text built so far, not the index, so a skipped image field in front leaves no
        // stray comma.
        if (!columns.empty()) columns += ",";
        columns += "[" + table.header[k] + "]" + (table.fields[k].source == "EDM" ? " LONG" : " LONGTEXT");
    }
    if (columns.empty()) throw std::runtime_error("Access export must enable at least one non-image field.");
    return "CREATE TABLE [" + table.name + "] (" + columns + ")";
}

std::string imageExtension(const std::string& mime) {
    if (mime == "image/png") return ".png";
    if (mime == "image/bmp") return ".bmp";
    // Any other type, including an unknown one, is named as JPEG.
    return ".jpg";
}

// Adds the image as the one attachment of the record's attachment field,
// through a temporary copy in the target's folder.
void attachImage(const AutomationObjectPtr& fields, const ExportField& field, const std::string& caption,
                 const Photo& image, const std::filesystem::path& folder) {
    const std::string extension = imageExtension(image.mime);
    const std::filesystem::path copy = temporaryPathNextTo(folder / ("NORV-image" + extension));
    // Set up before the file is written, so a write that fails halfway is cleaned up too.
    const FileRemover removeCopy(copy);
    writeRestoredMediaFile(copy, image.data);
    // The value of an attachment field is itself a recordset with one record per attached file,
    // hence its own AddNew, Update and Close inside the edit of the outer record.
    const auto attachments = getObject(getObject(fields, "Item", {bstrVariant(caption)}), "Value");
    call(attachments, "AddNew");
    const auto attachmentFields = getObject(attachments, "Fields");
    call(getObject(attachmentFields, "Item", {bstrVariant("FileData")}), "LoadFromFile", {bstrVariant(copy.string())});
    // Stores a name made from the field's source, such as source "X" with a PNG giving "X.png", in
    // place of the temporary copy's name.
    put(getObject(attachmentFields, "Item", {bstrVariant("FileName")}), "Value", bstrVariant(field.source + extension));
    call(attachments, "Update");
    call(attachments, "Close");
}

void writeRecords(const std::filesystem::path& file, const std::filesystem::path& target, const ExportTable& table,
                  const Database& database, platform::AccessEngine& engine) {
    const auto dao = createComObject(engine, "DAO.DBEngine.120");
    const auto accessDatabase =
        requireDispatch(comInvoke(dao, "OpenDatabase", InvokeKind::Method, {bstrVariant(file.string()), 0, 0}));
    const auto definition = getObject(getObject(accessDatabase, "TableDefs"), "Item", {bstrVariant(table.name)});
    const auto definitionFields = getObject(definition, "Fields");
    // Must finish before the recordset is opened, so that its fields include these columns. They
    // land after the plain columns whatever their place in the export; values are therefore set by
    // caption, not by position.
    for (std::size_t k = 0; k < table.fields.size(); ++k) {
        if (!isImageSource(table.fields[k].source)) continue;
        const auto field = requireDispatch(
            comInvoke(definition, "CreateField", InvokeKind::Method, {bstrVariant(table.header[k]), attachmentType}));
        call(definitionFields, "Append", {field});
    }

    // Workspace 0 is DAO's default, the one DBEngine.OpenDatabase opened the file in, so its
    // transaction covers the inserts below.
    const auto workspace = getObject(getObject(dao, "Workspaces"), "Item", {0});
    call(workspace, "BeginTrans");
    const auto records = requireDispatch(
        comInvoke(accessDatabase, "OpenRecordset", InvokeKind::Method, {bstrVariant(table.name), dynasetType}));
    const auto fields = getObject(records, "Fields");
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
        const std::vector<std::string>& row = table.rows[i];
        call(records, "AddNew");
        // A row may be shorter than the field list; the fields beyond its end, like those with
        // empty text, are not set.
        for (std::size_t k = 0; k < table.fields.size() && k < row.size(); ++k) {
            const ExportField& field = table.fields[k];
            if (isImageSource(field.source) || row[k].empty()) continue;
            const auto cell = getObject(fields, "Item", {bstrVariant(table.header[k])});
            // EDM is a number column; its text is read as std::stoi reads it.
            put(cell, "Value",
                field.source == "EDM" ? AutomationValue(std::int32_t{std::stoi(row[k], nullptr, 10)})
                                      : bstrVariant(row[k]));
        }
        call(records, "Update");
        // After AddNew and Update, DAO does not stay on the new record. Going to the LastModified
        // bookmark makes it current; without that, Edit would act on another record and the images
        // would be attached there.
        put(records, "Bookmark", comInvoke(records, "LastModified", InvokeKind::PropertyGet));
        call(records, "Edit");
        for (std::size_t k = 0; k < table.fields.size(); ++k) {
            if (!isImageSource(table.fields[k].source)) continue;
            // Row i and inspection i must describe the same record. Without an image the
            // attachment field stays empty.
            if (const auto image = imageSource(database, table.inspections[i], table.fields[k].source))
                attachImage(fields, table.fields[k], table.header[k], *image, target.parent_path());
        }
        call(records, "Update");
    }
    call(records, "Close");
    // Reached only after the last record is written; an exception on the way skips the commit.
    call(workspace, "CommitTrans", {1});
    call(accessDatabase, "Close");
}

}  // namespace

// Covers both ways creation can fail, a thrown system_error and a null object, so callers get a
// usable object or a std::runtime_error.
AutomationObjectPtr createComObject(platform::AccessEngine& engine, std::string_view progId) {
    AutomationObjectPtr object;
    try {
        object = engine.create(progId);
    } catch (const std::system_error&) {
        throw std::runtime_error(
            "Microsoft Access data components are unavailable. Install the 64-bit Microsoft Access Runtime/Database "
            "Engine.");
    }
    if (!object) throw std::runtime_error("Microsoft Access data components are unavailable.");
    return object;
}

// Looks the member up by name on each call, then invokes it. Failures leave as std::runtime_error,
// which createDatabase relies on to try its next provider. An empty error description is replaced
// by a general message.
AutomationValue comInvoke(const AutomationObjectPtr& object, std::string_view member, InvokeKind kind,
                          std::vector<AutomationValue> arguments) {
    const auto id = object->memberId(member);
    if (!id) throw std::runtime_error("Access method is unavailable.");
    try {
        return object->invoke(*id, kind, arguments);
    } catch (const platform::AutomationError& error) {
        const std::string description = error.what();
        throw std::runtime_error(description.empty() ? "Access export operation failed. Check the 64-bit Microsoft "
                                                       "Access engine installation."
                                                     : description);
    }
}

// Refuses a value of another type as well as an object pointer that is null.
AutomationObjectPtr requireDispatch(const AutomationValue& result) {
    const auto* object = std::get_if<AutomationObjectPtr>(&result);
    if (!object || !*object) throw std::runtime_error("Access engine returned an unexpected object.");
    return *object;
}

AutomationValue bstrVariant(const std::string& text) {
    // The converted text is dropped; the value carries the original string.
    toWide(text);
    return text;
}

void exportAccess(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                  platform::AccessEngine& engine) {
    // Format and column count are checked before anything on disk is touched.
    if (table.format != accessFormat) throw std::runtime_error("Access export needs AccessExportFields.xml.");
    if (table.header.size() > maxAccessColumns)
        throw std::runtime_error("Data exceeds Access's 255-column table limit.");
    removeTemporariesOf(target);  // what an interrupted export to this target left
    replaceFile(target, [&](const std::filesystem::path& file) {
        {
            // The inner block lets go of the catalog and connection objects before writeRecords
            // opens the same file through DAO.
            const auto catalog = createComObject(engine, "ADOX.Catalog");
            createDatabase(catalog, file);
            const auto connection = getObject(catalog, "ActiveConnection");
            call(connection, "Execute", {bstrVariant(createTableText(table))});
            call(connection, "Close");
        }
        // Takes the target as well as the file being written, because the temporary image copies
        // go into the target's folder.
        writeRecords(file, target, table, database, engine);
        // Measured once the records are written and the database is closed; throwing inside the
        // callback keeps it from returning normally to replaceFile.
        if (std::filesystem::file_size(file) > maxAccessFileBytes)
            throw std::runtime_error("Access export exceeds its file size limit.");
    });
}

}  // namespace pole::exports
