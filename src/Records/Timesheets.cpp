/*
 * Checks employee names byte by byte, so accented UTF-8 letters are refused, and so is a name of
 * spaces alone.
 */
#include "Records/Timesheets.h"

namespace pole::timesheet {

bool isValidEmployeeName(const std::string& name) {
    if (name.empty() || name.size() > 26) return false;
    bool letter = false;
    for (const char c : name) {
        const bool isLetter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!isLetter && c != ' ') return false;
        letter = letter || isLetter;
    }
    return letter;
}

}  // namespace pole::timesheet
