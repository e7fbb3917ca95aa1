#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norv::test::syncfuzz {

// Runs the input through the message reader (and the writer over what it
// read, and over a field map made from the input); empty when every check
// held, else what failed.
std::string checkSyncMessageInput(const std::uint8_t* data, std::size_t size);

}  // namespace norv::test::syncfuzz
