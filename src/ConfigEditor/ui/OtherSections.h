#pragma once

#include "ConfigEditor/ui/SectionHost.h"

#include <functional>

namespace pole {

// The export screen's restore button; exporting and loading packages are
// not part of this version.
class ExportSection : public SectionView {
public:
    ExportSection(SectionHost& host, std::function<void()> restorePrevious);
};

// A section this version does not offer yet: its title and a line saying so.
class UnavailableSection : public SectionView {
public:
    explicit UnavailableSection(SectionHost& host);
};

}  // namespace pole
