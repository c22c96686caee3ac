// SPDX-License-Identifier: MIT
// Name patterns, file-name rules and transliteration schemes on arbitrary bytes. The input is a
// pattern, a line break, then a path (or a tag's 128 bytes). A path's fields keep to what a tag can
// hold (a track to 255, a year of four digits, texts without blanks at either end); a name made from
// a tag is never empty; a name fitted for Linux or Windows holds none of the characters that
// system refuses; every scheme's text is valid UTF-8 where it is ISO 9's, and adds no "/".
#include "processing/NamePattern.h"
#include "text/Paths.h"
#include "text/TextCodec.h"
#include "translit/TranslitSchemes.h"

#include "FuzzSupport.h"

#include <algorithm>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

bool Holds(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

void CheckText(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return;
    Require(text->front() != ' ' && text->back() != ' ', "a field read from a path has no blank at either end");
}

void CheckReading(const NamePattern& pattern, const std::string& path)
{
    const NamePattern::Reading reading = pattern.Read(path);
    if (!reading.failure.empty())
        return;
    const NameFields& fields = reading.fields;
    Require(!fields.track || (*fields.track >= 0 && *fields.track <= 255), "a track read is 0 to 255");
    Require(!fields.genre || (*fields.genre >= 0 && *fields.genre <= 255), "a genre read is 0 to 255");
    Require(!fields.year || (fields.year->size() == 4 && std::all_of(fields.year->begin(), fields.year->end(),
                                                                      [](char c) { return c >= '0' && c <= '9'; })),
            "a year read is four digits");
    for (const auto* text : {&fields.title, &fields.artist, &fields.album, &fields.comment}) {
        CheckText(*text);
        Require(!*text || !Holds(**text, '/'), "a field read from a path holds no folder separator");
    }
}

void CheckFitted(std::string_view name)
{
    const FittedName linux = FitLinuxFileName(name);
    Require(!Holds(linux.name, '/') && !Holds(linux.name, '\0'), "a Linux name holds no \"/\" and no zero byte");
    Require(linux.name.size() == name.size(), "Linux's rules replace, never drop or add");
    Require(linux.replaced.empty() == (linux.name == name), "Linux's rules say what they replaced");
    const FittedName windows = FitWindowsFileName(name);
    for (const char c : windows.name) {
        Require(static_cast<unsigned char>(c) >= 0x20 && !Holds("\\/:*?\"<>|", c),
                "a Windows name holds no character Windows refuses");
    }
    Require(windows.name.empty() || (windows.name.back() != '.' && windows.name.back() != ' '),
            "a Windows name ends in no dot or blank");
    Require(windows.replaced.empty() == (windows.name == name), "Windows' rules say what they replaced");
}

void CheckSchemes(std::string_view cp1251)
{
    for (const TranslitScheme scheme :
         {TranslitScheme::Quillmark, TranslitScheme::Icao, TranslitScheme::GostB, TranslitScheme::Iso9}) {
        const std::string latin = TranslitTextWith(scheme, cp1251);
        Require(Holds(cp1251, '/') || !Holds(latin, '/'), "a scheme adds no \"/\"");
        if (WritesBeyondCp1251(scheme))
            Require(IsValidUtf8(latin), "ISO 9's text is valid UTF-8");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string patternText(input.substr(0, newline));
    const std::string rest(newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1));

    if (const auto reading = NamePattern::Parse(patternText, true, nullptr)) {
        CheckReading(*reading, rest);
        CheckReading(*reading, "/" + rest);
    }
    if (const auto writing = NamePattern::Parse(patternText, false, nullptr)) {
        TagRecord record = TagRecord::Empty();
        std::copy_n(rest.begin(), std::min(rest.size(), record.bytes.size()), record.bytes.begin());
        for (const bool v11 : {false, true}) {
            const NamePattern::Writing written = writing->Write(record, v11);
            Require(!written.failure.empty() || !written.name.empty(), "a name made from a tag is never empty");
        }
    }
    CheckFitted(input);
    CheckSchemes(input);
    return 0;
}
