/*
 * Keeps an editable copy of the configuration in memory between a load and a save. Edits either go
 * straight into the file map or are built on a copy that must pass the whole-set check first. Both
 * ways end in the same dirty mark, which also calls the listener; a load replaces the map and
 * clears the mark.
 */
#include "ConfigEditor/Draft.h"

#include "ConfigEditor/ConfigurationVersions.h"
#include "Configuration/ConfigurationInstall.h"

#include <stdexcept>
#include <utility>

namespace pole::config {
namespace {


}  // namespace

Draft::Draft(Locations locations, std::filesystem::path scratchFolder)
    : locations_(std::move(locations)), scratchFolder_(std::move(scratchFolder)) {}

// Runs on every edit, even when the draft is dirty already; load clears the mark without calling
// the listener.
void Draft::markDirty() {
    dirty_ = true;
    if (dirtyListener_) dirtyListener_();
}

void Draft::load() {
    files_ = collectCurrentConfiguration(locations_);
    dirty_ = false;
}

// The lock is held from the change to the reload, so another program's
// change cannot slip in between and a busy lock cannot fail the reload of
// a change that has already taken effect.
void Draft::save() {
    const ConfigurationLock lock;
    installConfiguration(locations_, files_, false);
    load();
}

void Draft::restorePrevious() {
    const ConfigurationLock lock;
    // Takes the lock again while it is held here, so the lock must allow nesting. The reload then
    // drops unsaved edits.
    restorePreviousConfiguration(locations_);
    load();
}

XmlElement Draft::readXml(const std::string& name) const {
    const Bytes& content = files_.at(name);
    const std::filesystem::path copy = scratchFolder_ / name;
    writeConfigurationFile(copy, content);
    return readConfigurationXml(copy);
}

void Draft::writeXml(const std::string& name, const XmlElement& document) {
    // The right side runs first, so a refused text leaves the map without a new or changed entry.
    files_[name] = bytesOf(writeConfigurationXml(document));
    markDirty();
}

void Draft::setFile(const std::string& name, Bytes content) {
    files_[name] = std::move(content);
    markDirty();
}

void Draft::removeFile(const std::string& name) {
    files_.erase(name);
    markDirty();
}

void Draft::replaceWith(FileSet files) {
    files_ = std::move(files);
    markDirty();
}

void Draft::replaceChecked(FileSet candidate) {
    checkConfigurationSet(locations_, candidate, scratchFolder_);
    files_ = std::move(candidate);
    markDirty();
}

void Draft::takeChecked(const std::string& file, const XmlElement& document) {
    FileSet candidate = files_;
    candidate[file] = bytesOf(writeConfigurationXml(document));
    replaceChecked(std::move(candidate));
}

// The document replaces the whole stored file, so it must come from the draft's present content or
// later edits are lost.
void Draft::putEntry(const std::string& file, XmlElement document, std::optional<std::size_t> index, XmlEntry entry) {
    if (index)
        document.entries.at(*index) = std::move(entry);
    else
        document.entries.push_back(std::move(entry));
    takeChecked(file, document);
}

void Draft::removeEntry(const std::string& file, XmlElement document, std::size_t index) {
    if (index >= document.entries.size()) throw std::out_of_range("No such entry.");
    document.entries.erase(document.entries.begin() + static_cast<std::ptrdiff_t>(index));
    takeChecked(file, document);
}

bool Draft::moveEntry(const std::string& file, std::size_t index, int delta) {
    XmlElement document = readXml(file);
    // Signed, so index 0 with delta -1 gives -1 and is refused instead of wrapping to a huge
    // index.
    const auto target = static_cast<std::ptrdiff_t>(index) + delta;
    if (index >= document.entries.size() || target < 0 || target >= static_cast<std::ptrdiff_t>(document.entries.size())) {
        return false;
    }
    std::swap(document.entries[index], document.entries[static_cast<std::size_t>(target)]);
    writeXml(file, document);
    return true;
}

}  // namespace pole::config
