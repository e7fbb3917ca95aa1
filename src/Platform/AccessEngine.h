#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pole::platform {

// How a member of an automation object is called.
enum class InvokeKind : int { Method = 1, PropertyGet = 2, PropertyPut = 4 };

class AutomationObject;
using AutomationObjectPtr = std::shared_ptr<AutomationObject>;

// A value the engine hands out and takes back unread (a record bookmark).
struct OpaqueValue {
    std::vector<std::uint8_t> bytes;
    friend bool operator==(const OpaqueValue&, const OpaqueValue&) = default;
};

// Arguments and results: nothing, a 32-bit integer, a UTF-8 text, an object
// or an opaque value.
using AutomationValue = std::variant<std::monostate, std::int32_t, std::string, AutomationObjectPtr, OpaqueValue>;

// A call the engine refused; what() is the engine's own description, which
// may be empty.
class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A late-bound object of the database engine. Released when the last
// reference goes.
class AutomationObject {
public:
    virtual ~AutomationObject() = default;
    // The member's id, or nothing when the object has no member of that name.
    virtual std::optional<std::int32_t> memberId(std::string_view name) = 0;
    // Calls a member with its arguments in call order (a property put takes
    // the new value as its one argument). Throws AutomationError.
    virtual AutomationValue invoke(std::int32_t member, InvokeKind kind,
                                   std::span<const AutomationValue> arguments) = 0;
};

// The Access database engine's object factory.
class AccessEngine {
public:
    virtual ~AccessEngine() = default;
    // A new object of the class registered under `progId`; nullptr when no
    // such class is registered. Throws std::system_error when the class is
    // registered but cannot be created.
    virtual AutomationObjectPtr create(std::string_view progId) = 0;
};

// This system has no Access engine: no class is registered.
class MissingAccessEngine final : public AccessEngine {
public:
    AutomationObjectPtr create(std::string_view progId) override;
};

// The engine the program uses.
AccessEngine& systemAccessEngine();

}  // namespace pole::platform
