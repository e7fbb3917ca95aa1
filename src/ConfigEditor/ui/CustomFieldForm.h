#pragma once

#include "ConfigEditor/CustomFieldDesign.h"

#include <QWidget>

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace pole {

// The "Custom field" dialog's content: the label, the boxes of the control
// type, "Required" and a message line for refusals.
class CustomFieldForm : public QWidget {
    Q_OBJECT

public:
    explicit CustomFieldForm(const config::CustomControlType& type, QWidget* parent = nullptr);
    config::CustomFieldInput input() const;
    void setMessage(const QString& text);
    QWidget* firstBox() const;

private:
    QLineEdit* label_;
    std::vector<QLineEdit*> boxes_;  // the type's one-line boxes, in order
    QPlainTextEdit* options_ = nullptr;
    QCheckBox* required_;
    QLabel* message_;
    std::uint64_t type_;
};

}  // namespace pole
