// SPDX-License-Identifier: MIT
// The helpers that read a title and a track from a file name, and the string-to-integer
// conversion under them, on arbitrary bytes. The track lies between -9 and 99; the title is the
// end of the name without its last four characters, no longer than that and with no blank in
// front; the conversion agrees with the C library's on every form it accepts, refuses the rest,
// and reads back what the decimal and hexadecimal forms of any number spell.
#include "text/TextRoutines.h"
#include "processing/Quillmark_Processing.h"

#include "FuzzSupport.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

bool AllDigits(std::string_view text, bool hex)
{
    if (text.empty())
        return false;
    for (const char c : text) {
        const bool decimal = c >= '0' && c <= '9';
        const bool letter = (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!decimal && !(hex && letter))
            return false;
    }
    return true;
}

// The accepted forms, with the C library doing the arithmetic.
std::optional<std::int32_t> ReferenceInteger(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool hex = false;
    bool negative = false;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        hex = true;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        hex = true;
        text.remove_prefix(1);
    } else if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (!AllDigits(text, hex))
        return std::nullopt;
    while (text.size() > 1 && text.front() == '0')
        text.remove_prefix(1);
    if (text.size() > (hex ? 8u : 10u))
        return std::nullopt;
    const std::string digits(text);
    errno = 0;
    const unsigned long long value = std::strtoull(digits.c_str(), nullptr, hex ? 16 : 10);
    Require(errno == 0, "strtoull reads at most ten digits");
    if (hex)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    if (value > (negative ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<long long>(value) : static_cast<long long>(value));
}

void CheckInteger(std::string_view text)
{
    Require(ParseInteger(text) == ReferenceInteger(text), "ParseInteger accepts exactly the stated forms");
}

void CheckRoundTrips(std::int32_t value)
{
    char hex[16];
    std::snprintf(hex, sizeof hex, "%X", static_cast<std::uint32_t>(value));
    Require(ParseInteger(std::to_string(value)) == value, "a decimal number reads back");
    Require(ParseInteger("  " + std::to_string(value)) == value, "leading blanks are skipped");
    Require(ParseInteger(std::string("$") + hex) == value, "a \"$\" number reads back");
    Require(ParseInteger(std::string("0x") + hex) == value, "a \"0x\" number reads back");
}

void CheckName(std::string_view name)
{
    const int track = TrackFromFileName(name);
    Require(track >= -9 && track <= 99, "the track lies between -9 and 99");
    if (name.size() >= 2 && AllDigits(name.substr(0, 2), false))
        Require(track == (name[0] - '0') * 10 + (name[1] - '0'), "two leading digits are the track");

    const std::string title = TitleFromFileName(name);
    const std::string_view stem = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
    Require(title.size() <= stem.size(), "the title is no longer than the name without its extension");
    Require(stem.ends_with(title), "the title is the end of the name without its extension");
    Require(title.empty() || static_cast<unsigned char>(title.front()) > 32, "the title has no blank in front");
    const auto dash = stem.find('-');
    if (dash != std::string_view::npos)
        Require(title.size() < stem.size() - dash, "the title lies after the first \"-\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckName(text);
    CheckInteger(text);
    CheckInteger(text.substr(0, 2));
    if (size >= 4) {
        std::int32_t value;
        std::memcpy(&value, data, sizeof value);
        CheckRoundTrips(value);
    }
    return 0;
}
