#include "App/ui/FileRoom.h"

#include <utility>

namespace pole {

FileRoom::FileRoom(ScreenContext& context, RecordsReplaced replaced)
    : context_(context), replaced_(std::move(replaced)) {}

}  // namespace pole
