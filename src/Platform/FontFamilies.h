#pragma once

namespace pole::platform {

// Free fonts with the metrics of the families the documents are laid out for.
inline constexpr const char* arialFamily = "Liberation Sans";       // Arial
inline constexpr const char* segoeUiFamily = "DejaVu Sans";         // Segoe UI
inline constexpr const char* consolasFamily = "DejaVu Sans Mono";   // Consolas

}  // namespace pole::platform
