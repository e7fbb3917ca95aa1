#pragma once

#include "Records/Inspection.h"

#include <optional>
#include <string>

namespace pole::ui {

// The page of the tablet layout. The application keeps it across screens
// while the mode is Tablet and hosts it on the tablet screen.
class TabletWorkspace {
public:
    virtual ~TabletWorkspace() = default;

    // Rebuilds the page into the content panel.
    virtual void render() = 0;
    // A copy of the record the page is on: the one open for editing, else
    // the selected saved one, else a new record.
    virtual Inspection currentOrNewRecord() const = 0;
    // A copy of the record open for editing, else of the selected one.
    virtual std::optional<Inspection> currentRecord() const = 0;
    // True while a record is open with changes not yet finished.
    virtual bool isEditing() const = 0;
    // Lets `word` go on through the page's command callback once no
    // unfinished edit holds it; the page may ask first, or drop the word.
    virtual void requestLeave(std::string word) = 0;
};

}  // namespace pole::ui
