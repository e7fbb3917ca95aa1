#pragma once

#include "ConfigEditor/ui/SectionHost.h"

#include <QPointer>

#include <cstddef>
#include <optional>
#include <string>

class QListWidget;

namespace pole {

// The view of a list file: the hint, the entries in file order and the
// buttons Add, Edit, Delete, Move Up and Move Down.
class ListSection : public SectionView {
public:
    ListSection(SectionHost& host, std::string file);
    void selectEntry(int index) override;

private:
    QPointer<QListWidget> list_;
};

// The entry dialog for a new entry (no index) or the entry at `index`. An
// entry the whole-set check refuses keeps the dialog open with the message.
Detached editEntry(SectionHost& host, std::string file, std::optional<std::size_t> index);
// Asks, then removes the entry at `index`; failures under "Cannot delete entry".
Detached deleteEntry(SectionHost& host, std::string file, std::size_t index);

}  // namespace pole
