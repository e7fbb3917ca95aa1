#pragma once

#include "Platform/AccessEngine.h"
#include "Records/Database.h"
#include "Reports/ExportRows.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole::exports {

inline constexpr std::size_t maxAccessColumns = 255;
inline constexpr std::uintmax_t maxAccessFileBytes = 1999999999;

// Writes the table into a new Access database through the engine: one table
// of text and number columns, an attachment column per image field, every
// record inside one transaction. The file is made beside the target and moved
// over it only when complete. Throws std::runtime_error.
void exportAccess(const std::filesystem::path& target, const ExportTable& table, const Database& database,
                  platform::AccessEngine& engine = platform::systemAccessEngine());

// A new engine object; "Microsoft Access data components are unavailable."
// when the class is not registered.
platform::AutomationObjectPtr createComObject(platform::AccessEngine& engine, std::string_view progId);

// Calls a member by name; the engine's description (or a fixed sentence when
// it gives none) on failure.
platform::AutomationValue comInvoke(const platform::AutomationObjectPtr& object, std::string_view member,
                                    platform::InvokeKind kind, std::vector<platform::AutomationValue> arguments = {});

// The object a call returned; "Access engine returned an unexpected object."
// for anything else.
platform::AutomationObjectPtr requireDispatch(const platform::AutomationValue& result);

// A text argument; "Invalid UTF-8 export text." for text that is not UTF-8.
platform::AutomationValue bstrVariant(const std::string& text);

}  // namespace pole::exports
