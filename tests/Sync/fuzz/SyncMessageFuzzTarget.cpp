// libFuzzer target over the sync message reader and writer (scripts/fuzz-sync
// builds and runs it; the tests replay the seeds).
#include "SyncMessageFuzzTarget.h"

#include "Sync/SyncMessage.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string_view>

namespace norv::test::syncfuzz {
namespace {

using pole::sync::Fields;

// Checks the sync message reader and writer against arbitrary bytes, using each input in two ways.
// It is first read as a message and, if accepted, its fields are written and read back. It is then
// cut into a field map that takes the same round trip, so the writer is exercised even when the
// reader refuses the input. A refusal is normal only if its text is in this set; the first failed
// check comes back as text, on which the entry point aborts so that libFuzzer reports the input.
const std::set<std::string> refusals = {"Invalid sync response.", "Malformed sync message.", "Invalid hex data.",
                                        "Duplicate sync field."};

// A field map from raw bytes: fields split at 0x00, key and value at 0x01.
Fields fieldsOf(std::string_view bytes) {
    Fields fields;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\0');
        const std::string_view field = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        const std::size_t split = field.find('\1');
        // A repeated key keeps its first value, since emplace doesn't overwrite: a, 0x01, b, 0x00,
        // a, 0x01, c gives only a=b. A piece without 0x01 becomes a key with an empty value.
        fields.emplace(std::string(field.substr(0, split)),
                       split == std::string_view::npos ? std::string() : std::string(field.substr(split + 1)));
    }
    return fields;
}

std::string roundTrip(const Fields& fields, const char* what) {
    const std::string written = pole::sync::formatSyncMessage(fields);
    // The header is skipped, so the ban on capitals applies only to the field lines.
    const std::string_view lines = std::string_view(written).substr(pole::sync::syncMessageHeader.size());
    if (lines.find('\r') != std::string::npos || lines.find_first_of("ABCDEF") != std::string::npos)
        return std::string(what) + ": writer used a CR or an upper-case digit";
    try {
        if (pole::sync::parseSyncMessage(written) != fields) return std::string(what) + ": round trip changed the fields";
    } catch (const std::exception& error) {
        return std::string(what) + ": written message refused: " + error.what();
    }
    return {};
}

}  // namespace

std::string checkSyncMessageInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const Fields fields = pole::sync::parseSyncMessage(bytes);
        if (!bytes.starts_with(pole::sync::syncMessageHeader)) return "accepted without the header";
        if (bytes.find('\r') != std::string_view::npos) return "accepted a carriage return";
        if (auto problem = roundTrip(fields, "read fields"); !problem.empty()) return problem;
    } catch (const std::runtime_error& error) {
        if (!refusals.contains(error.what())) return std::string("unexpected refusal: ") + error.what();
    }
    return roundTrip(fieldsOf(bytes), "made fields");
}

}  // namespace norv::test::syncfuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem = norv::test::syncfuzz::checkSyncMessageInput(data, size);
    if (!problem.empty()) {
        std::fprintf(stderr, "sync message fuzz check failed: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
