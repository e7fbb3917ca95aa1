#pragma once

#include "ConfigEditor/ui/SectionHost.h"
#include "Configuration/CompanyBranding.h"

#include <memory>

namespace pole {

// The company and document branding form: the branding switch, the
// company's texts, the logo's preview and the logo buttons. Every change of
// a text or the switch stores the whole "CompanyBranding.xml" in the draft
// at once, unchecked; a logo is taken only when the whole changed set
// passes the check. Throws the branding reader's refusal when the draft's
// branding cannot be read.
class CompanySection : public SectionView {
public:
    explicit CompanySection(SectionHost& host);

private:
    // Shared by the handlers, which outlive no widget of the form.
    std::shared_ptr<config::Company> company_;
};

}  // namespace pole
