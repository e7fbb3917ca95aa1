#pragma once

#include "Records/Inspection.h"

#include <cstddef>
#include <string>

namespace pole {

// What the tablet's editor dialogs may do to the open record, one view per
// dialog; the workspace model gives each.

// A dialog that reads the open record and sets its typed fields.
class FieldEdits {
public:
    virtual const Inspection& record() const = 0;
    // A typed cell's key: "pole", "location", "notes", "job", "map" or a field.
    virtual void setText(const std::string& key, const std::string& text) = 0;

protected:
    ~FieldEdits() = default;
};

// The choice lists: their fields and the comment abbreviations.
class ChoiceEdits : public FieldEdits {
public:
    // Appends a comment abbreviation to the notes; throws the notes rules'
    // refusal, leaving them as they were.
    virtual void addAbbreviation(const std::string& code) = 0;

protected:
    ~ChoiceEdits() = default;
};

// The location dialog: the record's header and its township/range/section.
class PlssEdits {
public:
    virtual const Inspection& record() const = 0;
    // False, changing nothing, for an incomplete group.
    virtual bool setPlss(const std::string& township, const std::string& range, const std::string& section,
                         const std::string& side) = 0;

protected:
    ~PlssEdits() = default;
};

// The images dialog: the staged photos, given back whole.
class PhotoEdits {
public:
    virtual const PhotoSlots& photos() const = 0;
    virtual void commitPhotos(PhotoSlots photos) = 0;
    // Older photo files that could not be read keep their slots.
    virtual std::size_t unreadPhotoCount() const = 0;

protected:
    ~PhotoEdits() = default;
};

}  // namespace pole
