/*
 * Turns a key and a value into a change whose write can be run later on a record.
 */
#include "Entry/RecordEditor.h"

#include <utility>

namespace pole {

RecordChange fieldChange(std::string key, std::string value, FailedSave failed) {
    // The key is needed twice, in the change and inside its write, so it is copied before the
    // original is moved away. The write owns its key and value and does not depend on the caller's
    // strings.
    std::string written = key;
    return {std::move(key),
            [key = std::move(written), value = std::move(value)](Inspection& record) {
                Header& header = record.header;
                if (key == "job_number") header.job_number = value;
                else if (key == "customer") header.customer = value;
                else if (key == "map_number") header.map_number = value;
                else if (key == "location") header.location = value;
                else if (key == "pole_number") record.pole_number = value;
                else if (key == "notes") record.notes = value;
                else record.fields.insert_or_assign(key, value);
            },
            failed};
}

}  // namespace pole
