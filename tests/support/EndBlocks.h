// SPDX-License-Identifier: MIT
#pragma once
// The bytes of the blocks that may stand before a file's ID3v1 tag, written by their formats for
// the tests of what a removal cuts: Lyrics3v2 and Lyrics3v1 blocks, a TAG+ block, an APEv2 tag.
#include <cstdint>
#include <string>

namespace quillmark::testing {

inline std::string Digits(std::size_t value, int width)
{
    std::string text = std::to_string(value);
    return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

inline std::string Lyrics3v2(const std::string& lyrics)
{
    const std::string content = "LYRICSBEGIN" + std::string("IND00002") + "10" + "LYR" + Digits(lyrics.size(), 5) + lyrics;
    return content + Digits(content.size(), 6) + "LYRICS200";
}

inline std::string Lyrics3v1(const std::string& lyrics)
{
    return "LYRICSBEGIN" + lyrics + "LYRICSEND";
}

inline std::string TagPlus()
{
    std::string block = "TAG+" + std::string("A title longer than thirty bytes of ID3v1");
    block.resize(227, '\0');
    return block;
}

inline std::string LittleEndian(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

// An APEv2 tag of one text item; withHeader puts the 32-byte header before it too.
inline std::string Ape(const std::string& value, bool withHeader)
{
    const std::string item = LittleEndian(static_cast<std::uint32_t>(value.size())) + LittleEndian(0) + "Title" +
                             std::string(1, '\0') + value;
    const auto size = static_cast<std::uint32_t>(item.size() + 32);
    const std::uint32_t flags = withHeader ? 1u << 31 : 0;
    const auto frame = [&](std::uint32_t extra) {
        return "APETAGEX" + LittleEndian(2000) + LittleEndian(size) + LittleEndian(1) + LittleEndian(flags | extra) +
               std::string(8, '\0');
    };
    return (withHeader ? frame(1u << 29) : std::string()) + item + frame(0);
}

} // namespace quillmark::testing
