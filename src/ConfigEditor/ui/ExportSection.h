#pragma once

#include "ConfigEditor/ui/SectionHost.h"

#include <functional>
#include <memory>

namespace pole::ui {
class FileChooser;
}

namespace pole {

// The export screen: exporting the draft as "NORV.cfg", loading a package
// as the draft, and restoring the previous saved configuration.
class ExportSection : public SectionView {
public:
    ExportSection(SectionHost& host, std::shared_ptr<ui::FileChooser> chooser, std::function<void()> restorePrevious);
};

// Asks for a folder, asks before replacing a "NORV.cfg" there, then writes
// the package; failures under "Export failed". The draft is not changed.
Detached exportArchive(SectionHost& host, std::shared_ptr<ui::FileChooser> chooser, bool includeSync);
// Asks before discarding unsaved changes, then loads a chosen package as the
// draft (left dirty); failures under "Cannot open configuration".
Detached openArchive(SectionHost& host, std::shared_ptr<ui::FileChooser> chooser);

}  // namespace pole
