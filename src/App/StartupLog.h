#pragma once

#include "App/WindowProportions.h"

#include <string>

namespace pole::startup {

// Fixed lines a normal start writes to the log, in this order.
inline constexpr const char* applicationEntry = "Application entry";
inline constexpr const char* apartmentInitialized = "Apartment initialized";
inline constexpr const char* startCallback = "Start callback";
inline constexpr const char* applicationConstructed = "Application constructed";
inline constexpr const char* launchEntered = "OnLaunched entered";
inline constexpr const char* windowActivated = "Window activated";

// Contexts of failure lines.
inline constexpr const char* startupContext = "Application startup";
inline constexpr const char* launchContext = "OnLaunched";

inline constexpr const char* startupFailedPrefix = "Application startup failed: ";
inline constexpr const char* errorBoxCaption = "Ardvane startup error";

// "Startup window: dpi=... pmv2=... client=WxH outer=(l,t,r,b) work=(l,t,r,b)".
std::string startupWindowLine(const StartupGeometry& geometry);

}  // namespace pole::startup
