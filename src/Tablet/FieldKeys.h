#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>

namespace pole {

// What the form knows about a field key as such. The keys it treats
// specially have a caption, a length and a kind of their own; any other key
// is a plain one (caption the key itself, 1000 characters, nothing else).
// Keys compare exactly.

// The caption in messages: the key's own, else the key itself (UTF-8).
std::string fieldCaption(const std::string& key);
int fieldMaxLength(const std::string& key);
bool isNumericField(const std::string& key);
bool isChoiceField(const std::string& key);
bool isInlineField(const std::string& key);

// The value of a cell's key in the record, and the write that routes the
// same way: "pole", "location", "notes", "job" and "map" to their members,
// every other key to the named field values.
std::string recordText(const Inspection& record, const std::string& key);
void setRecordText(Inspection& record, const std::string& key, const std::string& text);

// Empty when the typed (UTF-8) value suits the key, else why not, in one
// sentence.
std::string validateFieldValue(const Inspection& record, const std::string& key, const std::string& value);

// The whole text as a base-10 signed 32-bit integer ('-' allowed, no '+',
// no spaces); none for anything else.
std::optional<int> parseInteger(const std::string& text);

}  // namespace pole
