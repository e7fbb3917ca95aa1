#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace norv::test::nmea {

// The clock the fuzz target runs at: 2023-06-14T16:00:00Z. Seeds carry
// times near it so that fixes are accepted.
inline constexpr std::int64_t fuzzNow = 1686758400;

// Feeds the bytes through the framer and both parsers, whole and in
// uneven chunks, and checks what they keep; returns the first broken
// promise, or an empty text.
std::string checkNmeaInput(const std::uint8_t* data, std::size_t size);

}  // namespace norv::test::nmea
