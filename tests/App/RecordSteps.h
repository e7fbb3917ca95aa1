#pragma once

// The handheld record screens as the crew goes through them: the buttons a
// person can see on the page, pressed by their accessible names.

#include "App/ui/DocumentationScreen.h"
#include "App/ui/HeaderScreen.h"
#include "App/ui/PoleScreen.h"
#include "AppOutside.h"

#include <QString>

namespace norv::test {

// HOME's start button on a draft whose header may go on: the draft is
// saved, then its pole screen opens. False when it did not get there.
inline bool continueFromHome() {
    return pressShown(QStringLiteral("Continue inspection")) && showing<pole::PoleScreen>();
}

// HEADER's CONTINUE: the record is saved, then its pole screen opens.
// False when it did not get there.
inline bool continueFromHeader() {
    return pressShown(QStringLiteral("Continue to Pole Info")) && showing<pole::PoleScreen>();
}

// From HEADER or POLE: BACK to HOME, then HOME's start button, which saves
// the current record and opens its pole screen again.
inline bool saveByWayOfHome() {
    return pressShown(QStringLiteral("Back to Home")) && continueFromHome();
}

// HOME's header button: HEADER of the current record.
inline bool headerFromHome() {
    return pressShown(QStringLiteral("Header information")) && showing<pole::HeaderScreen>();
}

// NOTES from the pole screen by its NEXT, the record check's warnings and
// notices dismissed. False when it did not get there, as when the check
// refuses the record.
inline bool notesFromPole() {
    if (!pressShown(QStringLiteral("Continue to Notes"))) return false;
    bool refused = false;
    const bool shown = waitUntil([&refused] {
        if (pole::ui::ContentDialog* dialog = openDialog()) {
            refused = titleOf(dialog) == QStringLiteral("Required fields and validation");
            if (!refused) dialog->reject();
            return refused;
        }
        return showing<pole::DocumentationScreen>();
    });
    // The new screen's widgets are shown once the events queued for it run.
    settle();
    return shown && !refused;
}

// NOTES of the current draft as the crew opens it: back to HOME, on to the
// pole screen by HOME's start button (the draft saved), then its NEXT.
inline bool notesFromHome() { return goHome() && continueFromHome() && notesFromPole(); }

// POLE's "Continue to Notes" for a record with no circumference data to
// check against: that notice is dismissed, and NOTES opens.
inline void notesPastTheCircumferenceNotice() {
    ASSERT_TRUE(pressShown(QStringLiteral("Continue to Notes")));
    pole::ui::ContentDialog* notice = waitForDialog();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(titleOf(notice), "Circumference check unavailable");
    notice->reject();
    ASSERT_TRUE(dialogsClosed());
    ASSERT_TRUE(waitUntil([] { return showing<pole::DocumentationScreen>(); }));
}

}  // namespace norv::test
