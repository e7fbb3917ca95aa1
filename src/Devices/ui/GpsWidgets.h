#pragma once

class QWidget;

namespace pole::ui {

// A row of two columns (spacing 8) sized by the weights.
QWidget* twoColumns(QWidget* left, QWidget* right, double leftWeight = 1, double rightWeight = 1);

}  // namespace pole::ui
