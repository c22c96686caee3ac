// SPDX-License-Identifier: MIT
#pragma once
// The bytes of APE tags for tests that build files ending in one.
#include <cstdint>
#include <string>

namespace quillmark::testing {

// A 32-bit number as an APE tag stores it, least significant byte first.
inline std::string LittleEndian(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An APEv2 tag of exactly 131 bytes: header, one Title item of 53 bytes, footer. Its header puts
// "APETAGEX" at 131 bytes from the end of a file it ends, so that the last 128 bytes read "TAG...",
// as tests/tagstore/fixtures/ape-131.mp3 ends.
inline std::string Ape131()
{
    const std::string item = LittleEndian(53) + LittleEndian(0) + "Title" + std::string(1, '\0') + std::string(53, 't');
    const auto part = [&](std::uint32_t flags) {
        return "APETAGEX" + LittleEndian(2000) + LittleEndian(static_cast<std::uint32_t>(item.size() + 32)) +
               LittleEndian(1) + LittleEndian(flags) + std::string(8, '\0');
    };
    return part(1u << 31 | 1u << 29) + item + part(1u << 31);
}

} // namespace quillmark::testing
