/*
 * Parses text into one JSON object and reads typed members and elements out of it. Text is
 * repaired, parsed and checked to be an object; the require and indexed readers then fail with
 * JsonError on a bad shape, while stringField gives an empty string. The readers that return
 * references point into the value passed in, so the parsed value must outlive them.
 */
#include "Weather/Json.h"

#include "Platform/Utf.h"

namespace pole::json {
namespace {

[[noreturn]] void invalidJson(std::string_view what) { throw JsonError("Invalid NWS JSON: " + std::string(what)); }

const Value& member(const Value& object, std::string_view name) {
    if (!object.is_object()) invalidJson(name);
    const auto found = object.find(name);
    if (found == object.end()) invalidJson(name);
    return *found;
}

// Invalid UTF-8 sequences replaced by U+FFFD, one for each byte that
// begins no valid sequence.
std::string repairedUtf8(std::string_view text) {
    if (platform::isValidUtf8(text)) return std::string(text);
    std::string out;
    out.reserve(text.size());
    // Each pass removes at least one byte, so the loop ends. The bytes 41 FF 42 come out as "A",
    // U+FFFD, "B".
    while (!text.empty()) {
        if (const auto decoded = platform::decodeUtf8CodePoint(text)) {
            out.append(text.substr(0, decoded->second));
            text.remove_prefix(decoded->second);
        } else {
            out.append("\xEF\xBF\xBD");
            text.remove_prefix(1);
        }
    }
    return out;
}

}  // namespace

Value parseObject(std::string_view text) {
    // With exceptions switched off, the parser reports a syntax error as a discarded value, so
    // callers meet JsonError and not the library's own exception type.
    Value value = Value::parse(repairedUtf8(text), nullptr, false);
    if (value.is_discarded()) invalidJson("malformed text");
    if (!value.is_object()) invalidJson("not an object");
    return value;
}

const Value& requireObject(const Value& object, std::string_view name) {
    const Value& value = member(object, name);
    if (!value.is_object()) invalidJson(name);
    return value;
}

const Value& requireArray(const Value& object, std::string_view name) {
    const Value& value = member(object, name);
    if (!value.is_array()) invalidJson(name);
    return value;
}

const Value& objectAt(const Value& array, std::size_t index) {
    // The order matters: indexing a const array past its end is undefined, so the size is tested
    // before the element is touched.
    if (!array.is_array() || index >= array.size() || !array[index].is_object()) invalidJson("array element");
    return array[index];
}

double numberAt(const Value& array, std::size_t index) {
    if (!array.is_array() || index >= array.size() || !array[index].is_number()) invalidJson("array element");
    return array[index].get<double>();
}

std::string stringField(const Value& object, std::string_view name) {
    if (!object.is_object()) return {};
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return {};
    return found->get<std::string>();
}

}  // namespace pole::json
