// SPDX-License-Identifier: MIT
#include "text/Unicode.h"

#include "text/TextCodec.h"

namespace quillmark {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::string Latin1ToUtf8(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    for (const char byte : latin1)
        AppendUtf8(out, static_cast<unsigned char>(byte));
    return out;
}

std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order)
{
    const std::size_t units = bytes.size() / 2;
    const auto unit = [&](std::size_t i) -> char32_t {
        const auto first = static_cast<unsigned char>(bytes[2 * i]);
        const auto second = static_cast<unsigned char>(bytes[2 * i + 1]);
        return order == ByteOrder::LittleEndian ? (first | second << 8) : (first << 8 | second);
    };
    // Written in place, then cut to size: a unit takes at most three bytes (a pair of them four),
    // and an odd last byte the three of U+FFFD.
    std::string out(3 * units + 3, '\0');
    char* end = out.data();
    for (std::size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                end = PutUtf8(end, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        end = PutUtf8(end, u >= 0xD800 && u <= 0xDFFF ? kReplacement : u);
    }
    if (bytes.size() % 2 != 0)
        end = PutUtf8(end, kReplacement);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

std::string Utf16WithMarkToUtf8(std::string_view bytes)
{
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF')
        return Utf16BytesToUtf8(bytes.substr(2), ByteOrder::BigEndian);
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE')
        return Utf16BytesToUtf8(bytes.substr(2), ByteOrder::LittleEndian);
    return Utf16BytesToUtf8(bytes, ByteOrder::LittleEndian);
}

std::string ValidUtf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        if (DecodeUtf8At(utf8, pos))
            out.append(utf8.substr(start, pos - start));
        else
            AppendUtf8(out, kReplacement);
    }
    return out;
}

} // namespace quillmark
