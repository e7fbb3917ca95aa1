#pragma once

// The two views of the store that the location and groundline checks use.
#include "Records/Cadastral.h"
#include "Records/ReferenceData.h"
