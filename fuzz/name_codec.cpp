// SPDX-License-Identifier: MIT
// The UTF-8 / Windows-1251 codec on arbitrary bytes. Windows-1251 to UTF-8 and back is the
// identity and always gives valid UTF-8; bytes read as UTF-8 never crash the decoder, which gives
// one Windows-1251 byte for each character it decodes (a byte that starts no well-formed sequence
// counts as one), "?" exactly where the code page has no character, and a lossless flag that says
// so; a file name comes back as the same host bytes whenever the code page can hold it.
#include "text/TextCodec.h"

#include "FuzzSupport.h"

#include <optional>
#include <vector>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

// The well-formed byte sequences of Unicode's table 3-7, written out independently of the codec:
// the length of the sequence that starts at text[pos], or 0 when none does.
std::size_t WellFormedLength(std::string_view text, std::size_t pos)
{
    const auto at = [&](std::size_t i) { return pos + i < text.size() ? static_cast<unsigned char>(text[pos + i]) : 0x100u; };
    const auto in = [](unsigned value, unsigned low, unsigned high) { return value >= low && value <= high; };
    const unsigned b0 = at(0);
    if (b0 <= 0x7F)
        return 1;
    if (in(b0, 0xC2, 0xDF))
        return in(at(1), 0x80, 0xBF) ? 2 : 0;
    if (b0 == 0xE0)
        return in(at(1), 0xA0, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF))
        return in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    if (b0 == 0xED)
        return in(at(1), 0x80, 0x9F) && in(at(2), 0x80, 0xBF) ? 3 : 0;
    if (b0 == 0xF0)
        return in(at(1), 0x90, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    if (in(b0, 0xF1, 0xF3))
        return in(at(1), 0x80, 0xBF) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    if (b0 == 0xF4)
        return in(at(1), 0x80, 0x8F) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
    return 0;
}

char32_t CodePoint(std::string_view sequence)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(sequence[i])); };
    switch (sequence.size()) {
    case 1: return byte(0);
    case 2: return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
    case 3: return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    default: return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) | (byte(3) & 0x3F);
    }
}

void CheckCp1251RoundTrip(std::string_view cp1251)
{
    const std::string utf8 = Cp1251ToUtf8(cp1251);
    Require(IsValidUtf8(utf8), "Windows-1251 becomes valid UTF-8");
    bool lossless = false;
    Require(Utf8ToCp1251(utf8, &lossless) == cp1251, "Windows-1251 to UTF-8 and back is the identity");
    Require(lossless, "every Windows-1251 byte comes back without loss");
    for (const char c : cp1251) {
        const auto byte = static_cast<unsigned char>(c);
        Require(UnicodeToCp1251(Cp1251ToUnicode(byte)) == byte, "each byte's character maps back to it");
    }
}

void CheckUtf8Decoding(std::string_view utf8)
{
    bool lossless = false;
    const std::string cp1251 = Utf8ToCp1251(utf8, &lossless);
    std::vector<std::optional<char32_t>> characters;  // nothing for a byte that starts no character
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t length = WellFormedLength(utf8, pos);
        characters.push_back(length == 0 ? std::nullopt : std::optional(CodePoint(utf8.substr(pos, length))));
        pos += length == 0 ? 1 : length;
    }
    Require(cp1251.size() == characters.size(), "one Windows-1251 byte for each decoded character");

    bool wellFormed = true;
    bool representable = true;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const auto out = static_cast<unsigned char>(cp1251[i]);
        if (!characters[i]) {
            wellFormed = false;
            Require(out == '?', "a byte that starts no character becomes \"?\"");
        } else if (const auto byte = UnicodeToCp1251(*characters[i])) {
            Require(out == *byte, "a character the code page holds becomes its byte");
            Require(Cp1251ToUnicode(*byte) == *characters[i], "the byte stands for the same character");
        } else {
            representable = false;
            Require(out == '?', "a character the code page lacks becomes \"?\"");
        }
    }
    Require(IsValidUtf8(utf8) == wellFormed, "IsValidUtf8 accepts exactly the well-formed sequences");
    Require(lossless == (wellFormed && representable), "lossless says whether anything became \"?\"");
}

void CheckNameRoundTrip(std::string_view hostName)
{
    const NameText name = NameToCp1251(hostName);
    Require(name.raw == !IsValidUtf8(hostName), "a name is raw exactly when it is not UTF-8");
    if (name.raw || name.representable)
        Require(NameFromCp1251(name.cp1251, name.raw) == hostName, "a name the code page holds comes back unchanged");
    else
        Require(name.cp1251.find('?') != std::string::npos, "a name the code page cannot hold shows \"?\"");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckCp1251RoundTrip(bytes);
    CheckUtf8Decoding(bytes);
    CheckNameRoundTrip(bytes);
    CheckNameRoundTrip(Cp1251ToUtf8(bytes));
    return 0;
}
