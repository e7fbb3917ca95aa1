#pragma once

#include "ConfigEditor/Sections.h"

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace pole {

// A dialog that grew keeps its left edge: sizes the dialog holding `form`
// to its wrapped content and centres it over its window again, inside it.
void recentreDialog(QWidget* form);

// The content of the entry dialog: one captioned text box per field of the
// list, filled from the entry, and a message line for refusals.
class EntryForm : public QWidget {
    Q_OBJECT

public:
    EntryForm(const config::ListFile& list, const config::XmlEntry& entry, QWidget* parent = nullptr);

    // The entry with every field set to its box's text as typed.
    config::XmlEntry edited(config::XmlEntry entry) const;
    void setMessage(const QString& text);
    // The first box, which takes the keyboard focus when the dialog opens.
    QWidget* firstBox() const;

private:
    const config::ListFile& list_;
    std::vector<QLineEdit*> boxes_;
    QLabel* message_;
};

}  // namespace pole
