// SPDX-License-Identifier: MIT
// The characters each system's file names cannot hold, for both systems on either: a name made on
// Linux for a Windows disk is checked by the same text as on Windows (Paths.h).
#include "text/Paths.h"

#include "text/TextRoutines.h"

#include <algorithm>
#include <array>

namespace quillmark {
namespace {

// The character as the words about it show it: a control character as "\\xNN".
std::string Shown(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F)
        return "\"" + std::string(1, c) + "\"";
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("\"\\x") + kDigits[byte >> 4] + kDigits[byte & 15] + "\"";
}

// Replaces every character refused by "_", and lists each one met, once, in the order met.
FittedName ReplaceRefused(std::string_view name, bool (*refused)(char))
{
    FittedName fitted{std::string(name), {}};
    std::string seen;
    for (char& c : fitted.name) {
        if (!refused(c))
            continue;
        if (seen.find(c) == std::string::npos) {
            seen += c;
            fitted.replaced += (fitted.replaced.empty() ? "" : ", ") + Shown(c);
        }
        c = '_';
    }
    if (!fitted.replaced.empty())
        fitted.replaced += " written as \"_\"";
    return fitted;
}

void AddReason(FittedName& fitted, const std::string& reason)
{
    fitted.replaced += (fitted.replaced.empty() ? "" : "; ") + reason;
}

bool IsDeviceName(std::string_view stem)
{
    const std::string lower = LowerCaseAscii(stem);
    constexpr std::array<const char*, 4> kPlain = {"con", "prn", "aux", "nul"};
    if (std::find(kPlain.begin(), kPlain.end(), lower) != kPlain.end())
        return true;
    return lower.size() == 4 && (lower.starts_with("com") || lower.starts_with("lpt")) && lower[3] >= '1' &&
           lower[3] <= '9';
}

} // namespace

FittedName FitLinuxFileName(std::string_view name)
{
    return ReplaceRefused(name, [](char c) { return c == '/' || c == '\0'; });
}

FittedName FitWindowsFileName(std::string_view name)
{
    FittedName fitted = ReplaceRefused(name, [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos;
    });
    // Windows drops a name's trailing dots and blanks, so that the file would get another name.
    if (!fitted.name.empty() && (fitted.name.back() == '.' || fitted.name.back() == ' ')) {
        AddReason(fitted, "a trailing " + Shown(fitted.name.back()) + " written as \"_\"");
        fitted.name.back() = '_';
    }
    // "con.mp3" names the console, whatever its extension.
    const std::size_t dot = fitted.name.find('.');
    const std::string stem = fitted.name.substr(0, dot);
    if (IsDeviceName(stem)) {
        AddReason(fitted, "the device name \"" + stem + "\" written as \"" + stem + "_\"");
        fitted.name.insert(stem.size(), "_");
    }
    return fitted;
}

} // namespace quillmark
