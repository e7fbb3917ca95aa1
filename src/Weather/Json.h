#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// Reading the weather service's JSON answers: a required member that is
// missing or of another type throws JsonError; optional members are tested
// by the caller.
namespace pole::json {

using Value = nlohmann::json;

class JsonError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The object a UTF-8 text holds; bytes that are not UTF-8 read as U+FFFD.
// Anything but one JSON object throws JsonError.
Value parseObject(std::string_view text);

const Value& requireObject(const Value& object, std::string_view name);
const Value& requireArray(const Value& object, std::string_view name);
// An element of an array that must be an object, or a number.
const Value& objectAt(const Value& array, std::size_t index);
double numberAt(const Value& array, std::size_t index);

// The member's text when it is a string, else empty.
std::string stringField(const Value& object, std::string_view name);

}  // namespace pole::json
