// SPDX-License-Identifier: MIT
#include "cli/Printable.h"

#include "text/TextCodec.h"

#include <algorithm>
#include <cstdio>

namespace quillmark::cli {
namespace {

bool IsControl(char32_t codePoint)
{
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

void AppendEscape(std::string& out, const char* format, unsigned value)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// Walks UTF-8 text: valid(begin, length, codePoint) for each valid sequence, invalid(byte) for
// each byte that is not part of one.
template <typename Valid, typename Invalid>
void WalkUtf8(std::string_view text, Valid valid, Invalid invalid)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t begin = pos;
        // ASCII and the two-byte sequences (Latin, Cyrillic), most of any text, decoded here:
        // a lead byte C2 to DF with one continuation byte is always a valid sequence.
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            valid(begin, 1, lead);
            ++pos;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < text.size() &&
            (static_cast<unsigned char>(text[pos + 1]) & 0xC0) == 0x80) {
            valid(begin, 2, static_cast<char32_t>((lead & 0x1F) << 6 | (static_cast<unsigned char>(text[pos + 1]) & 0x3F)));
            pos += 2;
            continue;
        }
        const auto codePoint = DecodeUtf8At(text, pos);
        if (codePoint)
            valid(begin, pos - begin, *codePoint);
        else
            invalid(static_cast<unsigned char>(text[begin]));
    }
}

std::string Json(std::string_view text, bool surrogateEscape)
{
    std::string out = "\"";
    WalkUtf8(
        text,
        [&](std::size_t begin, std::size_t length, char32_t codePoint) {
            if (codePoint == '"' || codePoint == '\\') {
                out += '\\';
                out += static_cast<char>(codePoint);
            } else if (IsControl(codePoint)) {
                AppendEscape(out, "\\u%04x", static_cast<unsigned>(codePoint));
            } else {
                out.append(text, begin, length);
            }
        },
        [&](unsigned char byte) {
            if (surrogateEscape)
                AppendEscape(out, "\\udc%02x", byte);
            else
                out += "\\ufffd";  // text of the core is UTF-8 by now; this stays valid JSON regardless
        });
    return out + "\"";
}

} // namespace

std::string Displayable(std::string_view text)
{
    std::string out;
    AppendDisplayable(out, text);
    return out;
}

void AppendDisplayable(std::string& out, std::string_view text)
{
    // Most texts are printable ASCII, which stays as it is.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
        out += text;
        return;
    }
    out.reserve(out.size() + text.size());
    // The text between two escapes is added in one piece.
    std::size_t kept = 0;  // where the text not yet added begins
    const auto escape = [&](std::size_t begin, unsigned value) {
        out.append(text, kept, begin - kept);
        AppendEscape(out, "\\x%02x", value);
    };
    std::size_t next = 0;  // where the next sequence begins
    WalkUtf8(
        text,
        [&](std::size_t begin, std::size_t length, char32_t codePoint) {
            if (IsControl(codePoint)) {
                escape(begin, static_cast<unsigned>(codePoint));
                kept = begin + length;
            }
            next = begin + length;
        },
        [&](unsigned char byte) {
            escape(next, byte);
            kept = ++next;
        });
    out.append(text, kept, std::string_view::npos);
}

std::string JsonString(std::string_view utf8)
{
    return Json(utf8, false);
}

std::string JsonFileName(std::string_view hostName)
{
    return Json(hostName, true);
}

} // namespace quillmark::cli
