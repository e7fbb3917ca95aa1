#pragma once

#include "ConfigEditor/ConfigXmlWriter.h"

#include <string>
#include <string_view>
#include <vector>

namespace pole::config {

enum class SectionKind { List, Company, Sync, Export, Extensions };

// One section of the editor window: its key (a list file's name, or
// "company", "sync", "export", "extensions"), its title and what it shows.
struct Section {
    std::string_view key;
    std::string_view title;
    SectionKind kind;
};

// The section of a key; std::out_of_range for a key that has none.
const Section& findSection(std::string_view key);

// One edited field of a list entry: an attribute name, or "$text" for the
// element's text.
struct ListField {
    std::string_view key;
    std::string_view caption;
    int maxLength;
};

// A list file: the element of its entries and the fields the entry dialog
// edits, in dialog order.
struct ListFile {
    std::string_view file;
    std::string_view element;
    std::vector<ListField> fields;
};

// std::out_of_range for a file that is not one of the five list files.
const ListFile& listFile(std::string_view file);

std::string fieldValue(const XmlEntry& entry, const ListField& field);
void setFieldValue(XmlEntry& entry, const ListField& field, std::string value);

// The line the list shows for an entry.
std::string entryText(const ListFile& layout, const XmlEntry& entry);

}  // namespace pole::config
