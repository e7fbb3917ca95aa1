#pragma once

#include "Configuration/CustomFields.h"
#include "Records/Inspection.h"

#include <QPointer>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QWidget;

namespace pole::ui {

// The form of the custom fields screen over a working copy of a record:
// the measurements the settings switch on, then the custom fields on a
// grid of five rows and two columns. Ground wire, ground rods and guy
// markers go to the working copy at once; everything else stays in its
// control until collect().
class ExtensionFieldsForm {
public:
    struct Measurements {
        bool grounding = false;
        bool clearances = false;
        bool edm = false;
    };

    // Appends the form to `content`.
    ExtensionFieldsForm(QWidget* content, Measurements shown, std::vector<config::CustomField> layout,
                        const Inspection& record);

    // The working copy with every shown value checked and stored:
    // measurements first ("EDM", "clearance", "reading1"), then the custom
    // fields in layout order. Throws the first refusal; changes nothing.
    Inspection collect() const;

private:
    void addMeasurement(QWidget* panel, const std::string& key, const QString& caption);
    QWidget* cell(std::uint64_t position);

    std::shared_ptr<Inspection> working_;
    std::vector<config::CustomField> layout_;
    std::map<std::string, QPointer<QLineEdit>> measurements_;
    std::array<std::function<std::string()>, 10> readers_;
};

}  // namespace pole::ui
