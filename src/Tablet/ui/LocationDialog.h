#pragma once

#include "Records/Inspection.h"
#include "Tablet/RecordEditing.h"
#include "Tablet/ui/EditorHost.h"

#include <string>

namespace pole::ui {

// The township, range, section and side of the open record's location,
// changed on COMMIT when the group is complete.
class LocationDialog {
public:
    LocationDialog(EditorHost host, PlssEdits& model);

    QCoro::Task<> run();

private:
    EditorHost host_;
    PlssEdits& model_;
};

}  // namespace pole::ui
