/*
 * Builds a two-column row by filling a temporary horizontal panel, destroyed on return, and
 * passing it on with the weights.
 */
#include "Devices/ui/GpsWidgets.h"

#include "UI/ui/Widgets.h"

#include <memory>

namespace pole::ui {

QWidget* twoColumns(QWidget* left, QWidget* right, double leftWeight, double rightWeight) {
    std::unique_ptr<QWidget> source(stackPanel(0, Qt::Horizontal));
    append(source.get(), left);
    append(source.get(), right);
    return columns(source.get(), {leftWeight, rightWeight}, 8);
}

}  // namespace pole::ui
