// Headers precompiled once per library (see NorvPrecompiledHeaders.cmake).
// Only third-party headers: a change to the project's own headers never
// rebuilds a whole target.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

// Qt only where Qt Widgets is on the include path (the screens and their
// tests): Qt's keyword macros (slots, signals, emit) would otherwise reach
// sources that never include Qt.
#if __has_include(<QWidget>)
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QString>
#include <QTimer>
#include <QWidget>
#if __has_include(<QCoro/QCoroTask>)
#include <QCoro/QCoroTask>
#endif
#endif
