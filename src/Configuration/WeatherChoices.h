#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pole::config {

// The 18 built-in weather choices, in display order.
const std::vector<std::string>& initialWeatherChoices();

// The condition names of "Weather.xml", in document order; reads exactly the
// given path and throws the file's fixed sentences.
std::vector<std::string> readWeatherChoices(const std::filesystem::path& path);

// The choice list for a record: the built-in names, the names of the
// "Weather.xml" in force (when it reads; otherwise a line goes to standard
// error and the built-ins stay), then the record's own condition when new.
std::vector<std::string> weatherChoices(std::string_view currentText);

}  // namespace pole::config
