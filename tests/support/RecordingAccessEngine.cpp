/*
 * Imitates the automation objects of an Access engine and records what is asked of them. create()
 * hands out a root object, and each RecordedObject passes its calls back to
 * RecordingAccessEngine::call() with its own name. There the call becomes a transcript line, may
 * fail on request, and may yield a further named object, so names grow along the chain of calls.
 * The hold on create() has its own mutex, which does not cover the transcript or the planned
 * failures.
 */
#include "RecordingAccessEngine.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace norv::test {
namespace {

using pole::platform::AutomationObjectPtr;
using pole::platform::AutomationValue;
using pole::platform::InvokeKind;

// Members whose results are objects, and what those objects are called.
const std::map<std::string, std::string> objectResults{
    {"ActiveConnection", "connection"}, {"OpenDatabase", "database"},   {"TableDefs", "tabledefs"},
    {"Workspaces", "workspaces"},       {"OpenRecordset", "recordset"}, {"CreateField", "newfield"},
    {"Value", "attachments"},
};

// A member's id is its position in this list, so memberId() and invoke() must both use it.
const std::vector<std::string>& knownMembers() {
    static const std::vector<std::string> members{
        "Create",     "ActiveConnection", "Execute",   "Close",        "OpenDatabase", "Workspaces", "Item",
        "BeginTrans", "CommitTrans",      "TableDefs", "Fields",       "CreateField",  "Append",     "OpenRecordset",
        "AddNew",     "Update",           "Edit",      "LastModified", "Bookmark",     "Value",      "LoadFromFile"};
    return members;
}

class RecordedObject : public pole::platform::AutomationObject {
public:
    // The object keeps a plain reference, so the engine must outlive the objects it has handed
    // out.
    RecordedObject(RecordingAccessEngine& engine, std::string name) : engine_(engine), name_(std::move(name)) {}

    std::optional<std::int32_t> memberId(std::string_view name) override {
        const auto& members = knownMembers();
        const auto found = std::find(members.begin(), members.end(), name);
        if (found == members.end()) return std::nullopt;
        return static_cast<std::int32_t>(found - members.begin());
    }

    AutomationValue invoke(std::int32_t member, InvokeKind kind, std::span<const AutomationValue> arguments) override {
        // at() throws std::out_of_range for an id that memberId() did not give.
        return engine_.call(name_, knownMembers().at(static_cast<std::size_t>(member)), kind, arguments);
    }

    const std::string& name() const { return name_; }

private:
    RecordingAccessEngine& engine_;
    std::string name_;
};

std::string valueText(const AutomationValue& value) {
    if (const auto* number = std::get_if<std::int32_t>(&value)) return fmt::format("{}", *number);
    if (const auto* text = std::get_if<std::string>(&value)) return "\"" + *text + "\"";
    // The cast is unchecked: an object passed as an argument must be one that this engine made.
    if (const auto* object = std::get_if<AutomationObjectPtr>(&value))
        return *object ? static_cast<const RecordedObject&>(**object).name() : "null";
    // A bookmark shows by its first byte, which is where call() puts the running number.
    if (const auto* opaque = std::get_if<pole::platform::OpaqueValue>(&value))
        return fmt::format("<bookmark {}>", opaque->bytes.empty() ? 0 : opaque->bytes[0]);
    return "empty";
}

std::string argumentList(std::span<const AutomationValue> arguments) {
    std::string list;
    for (const auto& argument : arguments) list += (list.empty() ? "" : ", ") + valueText(argument);
    return list;
}

// Takes the text between the quotes: Data Source="/tmp/a.accdb" gives /tmp/a.accdb.
std::filesystem::path dataSource(const std::string& connection) {
    const std::string key = "Data Source=\"";
    const auto start = connection.find(key) + key.size();
    return connection.substr(start, connection.find('"', start) - start);
}

}  // namespace

RecordingAccessEngine::RecordingAccessEngine() = default;

void RecordingAccessEngine::holdCreates() {
    const std::lock_guard lock(holdMutex_);
    holding_ = true;
}

void RecordingAccessEngine::releaseCreates() {
    {
        const std::lock_guard lock(holdMutex_);
        holding_ = false;
    }
    // The flag was changed under the mutex, so a waiter cannot miss it between its check and its
    // sleep. Notifying after the unlock lets woken threads take the mutex at once.
    released_.notify_all();
}

int RecordingAccessEngine::waitingCreates() const {
    const std::lock_guard lock(holdMutex_);
    return waiting_;
}

AutomationObjectPtr RecordingAccessEngine::create(std::string_view progId) {
    {
        std::unique_lock lock(holdMutex_);
        ++waiting_;
        // The wait frees the mutex, which is how waitingCreates() can see the count. With no hold
        // it returns at once and the count is back to its old value before the mutex is free.
        released_.wait(lock, [this] { return !holding_; });
        --waiting_;
    }
    // Written after the wait, so a held create() leaves no line until it is released. An
    // unregistered id is still recorded, then answered with null.
    transcript.push_back(fmt::format("create {}", progId));
    if (!registered.count(std::string(progId))) return nullptr;
    return std::make_shared<RecordedObject>(*this, progId == "ADOX.Catalog" ? "catalog" : "dao");
}

void RecordingAccessEngine::failOn(const std::string& prefix, const std::string& description, int times) {
    // Entries are tried in the order they were added, and a used-up one is passed over. With
    // "recordset.Update" and 2 times, the first two updates fail and the third goes through.
    failures_.push_back({prefix, description, times});
}

AutomationValue RecordingAccessEngine::call(const std::string& object, const std::string& member, InvokeKind kind,
                                            std::span<const AutomationValue> arguments) {
    std::string line = object + "." + member;
    if (kind == InvokeKind::Method)
        line += "(" + argumentList(arguments) + ")";
    else if (kind == InvokeKind::PropertyPut)
        line += " = " + argumentList(arguments);
    else if (!arguments.empty())
        line += "[" + argumentList(arguments) + "]";
    // Recorded before anything can throw, so failed calls are in the transcript too.
    transcript.push_back(line);

    // Comes before the planned failures, so that a "Create" told to fail has made its file by
    // then. The error for an existing file is thrown here directly: it uses up no planned failure
    // and is not added to `failures`.
    if (member == "Create") {
        const auto file = dataSource(std::get<std::string>(arguments[0]));
        if (std::filesystem::exists(file)) throw pole::platform::AutomationError("Database already exists.");
        std::ofstream(file, std::ios::binary).close();
        std::filesystem::resize_file(file, createdFileSize);
    }
    for (Failure& failure : failures_) {
        if (failure.times > 0 && line.starts_with(failure.prefix)) {
            --failure.times;
            failures.push_back(line);
            throw pole::platform::AutomationError(failure.description);
        }
    }
    // Reached only when no planned failure matched, so a call told to fail loads nothing.
    if (member == "LoadFromFile") {
        const std::filesystem::path path = std::get<std::string>(arguments[0]);
        std::ifstream in(path, std::ios::binary);
        if (!in) throw pole::platform::AutomationError("File not found.");
        loadedFiles.push_back({path, {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}});
    }
    if (member == "LastModified") {
        // Each reading gives a new number, starting at 1, so the first one shows as <bookmark 1>
        // when it is passed back as an argument.
        return pole::platform::OpaqueValue{{static_cast<std::uint8_t>(++bookmarks_)}};
    }
    // A put must return before the lookups below: "Value" and "ActiveConnection" yield objects
    // only when read.
    if (kind == InvokeKind::PropertyPut) return {};
    // The name leaves out ".Item": asking recordset.fields for "Pole" gives
    // recordset.fields["Pole"].
    if (member == "Item") {
        return AutomationObjectPtr(
            std::make_shared<RecordedObject>(*this, object + "[" + argumentList(arguments) + "]"));
    }
    if (member == "Fields") return AutomationObjectPtr(std::make_shared<RecordedObject>(*this, object + ".fields"));
    if (const auto result = objectResults.find(member); result != objectResults.end()) {
        return AutomationObjectPtr(std::make_shared<RecordedObject>(*this, result->second));
    }
    return {};
}

}  // namespace norv::test
