#pragma once

#include "Records/Inspection.h"
#include "Tablet/ui/EditorHost.h"

#include <string>

namespace pole::ui {

class WorkspaceModel;

// The resistance testing (with the grounding repairs) or the clearance of the
// open record, changed on Accept when the value passes its rules.
class MeasurementDialog {
public:
    MeasurementDialog(EditorHost host, WorkspaceModel& model);

    QCoro::Task<> run(std::string key);

private:
    EditorHost host_;
    WorkspaceModel& model_;
};

}  // namespace pole::ui
