/*
 * Holds the fixed tables that describe the editor's sections and list files, and reads and writes
 * an entry's fields through them. A field's key decides where its value lives: the marker key
 * means the element's text, another key names an attribute. The lookups return references into
 * static tables, so callers may keep them without copying.
 */
#include "ConfigEditor/Sections.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace pole::config {
namespace {

constexpr int codeLength = 16;
constexpr int textLength = 512;
// An XML attribute name cannot begin with "$", so this marker never collides with a real one.
constexpr std::string_view textKey = "$text";

// The keys of the List sections repeat the file names in listFiles(), so one key serves both
// findSection and listFile; keep the two tables in step.
constexpr std::array<Section, 9> sections{{
    {"Customers.xml", "Customers", SectionKind::List},
    {"SpeciesBrands.xml", "Pole Species", SectionKind::List},
    {"TreatBrands.xml", "Original Treatments", SectionKind::List},
    {"comment-abbrv.xml", "Comment Abbreviations", SectionKind::List},
    {"Weather.xml", "Weather", SectionKind::List},
    {"company", "Company & Document Branding", SectionKind::Company},
    {"sync", "Sync Server", SectionKind::Sync},
    {"export", "Export Configuration", SectionKind::Export},
    {"extensions", "EXT FIELDS", SectionKind::Extensions},
}};

// Built on the first call, because the field vectors need the heap. Field order matters beyond the
// dialog: entryText shows the first two fields of the code lists.
const std::vector<ListFile>& listFiles() {
    static const std::vector<ListFile> files{
        {"Customers.xml",
         "Customer",
         {{"name", "Customer name", textLength},
          {"addressLine1", "Address line 1", textLength},
          {"addressLine2", "Address line 2", textLength},
          {"city", "City", textLength},
          {"state", "State", textLength},
          {"zipCode", "Postal code", textLength}}},
        {"SpeciesBrands.xml", "Species", {{"code", "Code", codeLength}, {"name", "Name", textLength}}},
        {"TreatBrands.xml", "Preservative", {{"code", "Code", codeLength}, {"name", "Name", textLength}}},
        {"comment-abbrv.xml", "Code", {{"id", "Code", codeLength}, {textKey, "Definition", textLength}}},
        {"Weather.xml", "Condition", {{"name", "Weather condition", textLength}}},
    };
    return files;
}

// Looks up with find, so a missing attribute reads as empty and is not added to the entry.
std::string attribute(const XmlEntry& entry, const std::string& name) {
    const auto found = entry.attributes.find(name);
    return found == entry.attributes.end() ? std::string() : found->second;
}

}  // namespace

const Section& findSection(std::string_view key) {
    const auto found = std::ranges::find(sections, key, &Section::key);
    if (found == sections.end()) throw std::out_of_range("Unknown editor section.");
    return *found;
}

const ListFile& listFile(std::string_view file) {
    const auto& files = listFiles();
    const auto found = std::ranges::find(files, file, &ListFile::file);
    if (found == files.end()) throw std::out_of_range("Unknown list file.");
    return *found;
}

std::string fieldValue(const XmlEntry& entry, const ListField& field) {
    return field.key == textKey ? entry.text : attribute(entry, std::string(field.key));
}

// An attribute that is not there yet is added, and an empty value is stored as an empty attribute
// rather than removing it.
void setFieldValue(XmlEntry& entry, const ListField& field, std::string value) {
    if (field.key == textKey)
        entry.text = std::move(value);
    else
        entry.attributes[std::string(field.key)] = std::move(value);
}

// A species with code "A" and name "Pine" gives "A", four spaces and "Pine". A layout without a
// branch of its own needs at least two fields, as the last line indexes them unchecked.
std::string entryText(const ListFile& layout, const XmlEntry& entry) {
    if (layout.file == "Customers.xml") {
        return attribute(entry, "name") + "  |  " + attribute(entry, "addressLine1") + "  " + attribute(entry, "city") +
               " " + attribute(entry, "state") + " " + attribute(entry, "zipCode");
    }
    if (layout.file == "Weather.xml") return attribute(entry, "name");
    return fieldValue(entry, layout.fields[0]) + "    " + fieldValue(entry, layout.fields[1]);
}

}  // namespace pole::config
