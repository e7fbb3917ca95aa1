#pragma once

#include "ConfigEditor/ui/SectionHost.h"

namespace pole {

// A section this version does not offer yet: its title and a line saying so.
class UnavailableSection : public SectionView {
public:
    explicit UnavailableSection(SectionHost& host);
};

}  // namespace pole
