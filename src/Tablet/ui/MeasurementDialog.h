#pragma once

#include "Records/Inspection.h"
#include "Tablet/RecordEditing.h"
#include "Tablet/ui/EditorHost.h"

#include <string>

namespace pole::ui {

// The resistance testing (with the grounding repairs) or the clearance of the
// open record, changed on Accept when the value passes its rules.
class MeasurementDialog {
public:
    MeasurementDialog(EditorHost host, FieldEdits& model);

    QCoro::Task<> run(std::string key);

private:
    EditorHost host_;
    FieldEdits& model_;
};

}  // namespace pole::ui
