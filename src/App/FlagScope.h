#pragma once

// The application's guard flags use the shared scope.
#include "UI/FlagScope.h"
