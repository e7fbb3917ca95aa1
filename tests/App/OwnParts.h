/*
 * Hands pieces of one ScreenContext to record entry, HOME or the input room, one function per
 * room, so that a test can build that room without the others.
 */
#pragma once

#include "App/ui/HomeRoom.h"
#include "App/ui/InputRoom.h"
#include "App/ui/RecordEntry.h"
#include "App/ui/ScreenContext.h"

namespace norv::test {

// The parts of `context` that each room made alone is given, as the
// program gives them.
inline pole::RecordEntry::Parts entryParts(pole::ScreenContext& context) {
    // Designated initialisers have to follow the order in which the Parts type declares its
    // members, or the code does not compile.
    return {.services = context.services(),
            .dialogs = context.dialogs(),
            .status = context.status(),
            .screens = context.screens(),
            .inForce = context.inForce(),
            .database = context.openDatabase(),
            .record = context.record(),
            .busy = context.busyState()};
}

inline pole::HomeRoom::Parts homeParts(pole::ScreenContext& context) {
    return {.dialogs = context.dialogs(),
            .screens = context.screens(),
            .inForce = context.inForce(),
            .database = context.openDatabase(),
            .record = context.record(),
            .busy = context.busyState()};
}

// The input room is given no database, current record or busy state.
inline pole::InputRoom::Parts inputParts(pole::ScreenContext& context) {
    return {.dialogs = context.dialogs(),
            .status = context.status(),
            .screens = context.screens(),
            .inForce = context.inForce()};
}

}  // namespace norv::test
