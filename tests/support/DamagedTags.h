// SPDX-License-Identifier: MIT
#pragma once
// ID3v1 texts as other taggers store Cyrillic, made here from UTF-8 by each tool's own rule, with
// tables written out below rather than the program's codecs, so that a test of recode checks the
// program against an independent reading:
// - LowBytes: the low byte of each code point (a tagger whose default ID3v1 encoding is Latin-1
//   and which stores code & 0xFF: Г, U+0413, as 0x13);
// - QuestionMarks: "?" for every character Latin-1 lacks (a tagger that encodes with replacement);
// - RawUtf8: the UTF-8 bytes as they are, cut at the field's width, perhaps inside a character;
// - Koi8R and Cp866: the letters in those code pages, as an old DOS or Unix tagger wrote them.
// And an ID3v2.3 tag of UTF-16 text frames, as current taggers write beside the ID3v1 tag.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillmark::testing {

inline std::vector<char32_t> CodePoints(const std::string& utf8)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const int length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? byte : byte & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        points.push_back(point);
        i += static_cast<std::size_t>(length);
    }
    return points;
}

inline std::string LowBytes(const std::string& utf8)
{
    std::string bytes;
    for (const char32_t point : CodePoints(utf8))
        bytes += static_cast<char>(point & 0xFF);
    return bytes;
}

inline std::string QuestionMarks(const std::string& utf8)
{
    std::string bytes;
    for (const char32_t point : CodePoints(utf8))
        bytes += point < 0x100 ? static_cast<char>(point) : '?';
    return bytes;
}

inline std::string RawUtf8(const std::string& utf8, std::size_t width = 30)
{
    return utf8.substr(0, width);
}

// а..я as the offsets into KOI8-R's small letters (0xC0 + offset); capitals are 0x20 higher.
inline std::string Koi8R(const std::string& utf8)
{
    static const std::u32string order = U"юабцдефгхийклмнопярстужвьызшэщчъ";
    std::string bytes;
    for (char32_t point : CodePoints(utf8)) {
        if (point < 0x80) {
            bytes += static_cast<char>(point);
            continue;
        }
        if (point == U'ё' || point == U'Ё') {
            bytes += static_cast<char>(point == U'ё' ? 0xA3 : 0xB3);
            continue;
        }
        const bool capital = point >= U'А' && point <= U'Я';
        if (capital)
            point += 0x20;
        const std::size_t at = order.find(point);
        bytes += at == std::u32string::npos ? '?' : static_cast<char>(0xC0 + at + (capital ? 0x20 : 0));
    }
    return bytes;
}

inline std::string Cp866(const std::string& utf8)
{
    std::string bytes;
    for (const char32_t point : CodePoints(utf8)) {
        if (point < 0x80)
            bytes += static_cast<char>(point);
        else if (point >= U'А' && point <= U'п')
            bytes += static_cast<char>(0x80 + (point - U'А'));  // А..Я, а..п: 0x80..0xAF
        else if (point >= U'р' && point <= U'я')
            bytes += static_cast<char>(0xE0 + (point - U'р'));
        else if (point == U'Ё' || point == U'ё')
            bytes += static_cast<char>(point == U'Ё' ? 0xF0 : 0xF1);
        else
            bytes += '?';
    }
    return bytes;
}

// An ID3v2.3 tag of text frames ("TIT2", UTF-8 text), each stored as UTF-16 with its byte-order
// mark, and 16 bytes of padding.
inline std::string ID3v2Utf16Tag(const std::vector<std::pair<std::string, std::string>>& frames)
{
    std::string body;
    for (const auto& [id, text] : frames) {
        std::string data = std::string("\x01\xFF\xFE", 3);
        for (const char32_t point : CodePoints(text)) {
            data += static_cast<char>(point & 0xFF);
            data += static_cast<char>((point >> 8) & 0xFF);
        }
        const std::size_t size = data.size();
        body += id + std::string{static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                                 static_cast<char>(size >> 8), static_cast<char>(size), 0, 0};
        body += data;
    }
    body += std::string(16, '\0');
    const std::size_t size = body.size();
    return std::string("ID3\x03\x00\x00", 6) +
           std::string{static_cast<char>((size >> 21) & 0x7F), static_cast<char>((size >> 14) & 0x7F),
                       static_cast<char>((size >> 7) & 0x7F), static_cast<char>(size & 0x7F)} +
           body;
}

} // namespace quillmark::testing
