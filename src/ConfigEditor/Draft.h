#pragma once

#include "ConfigEditor/ConfigXmlWriter.h"
#include "Configuration/ConfigurationStore.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace pole::config {

// The configuration being edited: every file of the set in force, changed
// in memory only, and whether it differs from what is in force. It reaches
// the device only through save. Edits of list entries replace the set only
// when the whole changed set passes validation; every edit marks it dirty;
// only load, save and restore make it clean.
class Draft {
public:
    // `scratchFolder` is this editor's private working folder; it must exist.
    Draft(Locations locations, std::filesystem::path scratchFolder);

    const Locations& locations() const { return locations_; }
    const std::filesystem::path& scratchFolder() const { return scratchFolder_; }
    const FileSet& files() const { return files_; }
    bool isDirty() const { return dirty_; }

    // Called each time the draft becomes dirty.
    void setDirtyListener(std::function<void()> listener) { dirtyListener_ = std::move(listener); }

    // Replaces the draft with the configuration in force; clean.
    void load();
    // Installs a copy as a new active version (the device keeps its own
    // settings and sync files), then loads what is in force; clean. On
    // failure the draft and its state stay as they were.
    void save();
    // Swaps the active and the previous version, then loads; clean.
    void restorePrevious();

    // A draft file parsed through the scratch folder; std::out_of_range
    // when the draft lacks it.
    XmlElement readXml(const std::string& name) const;
    // Stores the written document (adding the file when missing); marks dirty.
    void writeXml(const std::string& name, const XmlElement& document);

    // Sets or removes one file as it is, unchecked; marks dirty.
    void setFile(const std::string& name, Bytes content);
    void removeFile(const std::string& name);
    // Takes a whole set (a loaded package) in place of the draft; dirty.
    void replaceWith(FileSet files);
    // Takes `candidate` as the whole set once it passes the whole-set check;
    // marks dirty. A refused set leaves the draft as it was.
    void replaceChecked(FileSet candidate);

    // Adds (no index) or replaces the entry of a list file in `document`,
    // checks the whole changed set and only then takes it; marks dirty.
    void putEntry(const std::string& file, XmlElement document, std::optional<std::size_t> index, XmlEntry entry);
    // Removes the entry at `index` of `document`, the same way.
    void removeEntry(const std::string& file, XmlElement document, std::size_t index);
    // Swaps the entry at `index` with its neighbour `delta` (-1 or 1) away,
    // without validation; false (and nothing changed) when either is
    // outside the list.
    bool moveEntry(const std::string& file, std::size_t index, int delta);

private:
    void markDirty();

    void takeChecked(const std::string& file, const XmlElement& document);

    Locations locations_;
    std::filesystem::path scratchFolder_;
    FileSet files_;
    bool dirty_ = false;
    std::function<void()> dirtyListener_;
};

}  // namespace pole::config
