// SPDX-License-Identifier: MIT
// The settings file on arbitrary bytes. Every key reads as its default or as a value of its kind:
// a string of at most 2047 bytes on one line, an integer that the file's text spells, a boolean
// that is that integer not being 0; a key the file never names reads as its default. Writing one
// key then reading it gives the value back, from the open file as from a new read of it, every
// other key reads as before, only that key's line changes (or one is added), and writing the same
// value again leaves the file byte for byte. A file after a UTF-8 or UTF-16 LE byte-order mark
// holds its values encoded, so the properties that look for a value's bytes in the file's text
// are left out for it; a file in a form that is not guessed at (another mark, a zero byte) reads
// every key as its default and refuses every write, changing no byte.
#include "platform/IniFile.h"
#include "platform/IoError.h"
#include "text/TextRoutines.h"
#include "processing/Settings.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <array>
#include <fuzzer/FuzzedDataProvider.h>

using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

std::string LowerAscii(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool IsIniBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// A string the file can hold and give back: one line, no blanks at the ends, no enclosing quotes.
std::string StorableString(std::string value)
{
    value.resize(std::min(value.size(), IniFile::kMaxValueLength));
    std::erase_if(value, [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    for (;;) {
        while (!value.empty() && IsIniBlank(value.front()))
            value.erase(value.begin());
        while (!value.empty() && IsIniBlank(value.back()))
            value.pop_back();
        const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                            value.back() == value.front();
        if (!quoted)
            return value;
        value.pop_back();
    }
}

// What each key reads as now, in one string per key, so that two moments can be compared.
std::array<std::string, 11> ReadAll(const SettingsFile& file)
{
    std::array<std::string, 11> values;
    for (const SettingInfo& info : SettingsTable()) {
        std::string& value = values[static_cast<std::size_t>(info.setting)];
        switch (info.kind) {
        case SettingKind::String: value = "s:" + file.ReadString(info.setting); break;
        case SettingKind::Integer: value = "i:" + std::to_string(file.ReadInteger(info.setting)); break;
        case SettingKind::Boolean: value = file.ReadBool(info.setting) ? "b:1" : "b:0"; break;
        }
    }
    return values;
}

bool HasByteOrderMark(const std::string& text)
{
    return text.starts_with("\xEF\xBB\xBF") || text.starts_with("\xFF\xFE");
}

void CheckReads(const std::string& path, const std::string& text)
{
    const SettingsFile file(path);
    const IniFile ini(path);
    const std::string lowerText = LowerAscii(text);
    const bool plain = !HasByteOrderMark(text);
    for (const SettingInfo& info : SettingsTable()) {
        const auto raw = ini.ReadValue(info.section, info.key);
        if (plain && lowerText.find(LowerAscii(info.key)) == std::string::npos)
            Require(!raw, "a key the file never names is missing");
        if (raw) {
            Require(raw->size() <= IniFile::kMaxValueLength, "a value is at most 2047 bytes");
            Require(raw->find('\n') == std::string::npos, "a value lies on one line");
            if (plain)
                Require(lowerText.find(LowerAscii(*raw)) != std::string::npos, "a value is text of the file");
        }
        switch (info.kind) {
        case SettingKind::String:
            Require(file.ReadString(info.setting) == raw.value_or(""), "a string reads as its value or empty");
            break;
        case SettingKind::Integer: {
            const std::int32_t expected = raw ? ParseIntegerOr(*raw, info.defaultValue) : info.defaultValue;
            Require(file.ReadInteger(info.setting) == expected, "an integer reads as its number or the default");
            break;
        }
        case SettingKind::Boolean: {
            const bool expected = raw ? ParseIntegerOr(*raw, info.defaultValue) != 0 : info.defaultValue != 0;
            Require(file.ReadBool(info.setting) == expected, "a boolean reads as its number not being 0, or the default");
            break;
        }
        }
    }
}

// Only one line may differ: what lies between the common start and the common end of the two
// texts holds no line end in the old text, so that no line of it was lost or merged.
void CheckOneLineChanged(const std::string& before, const std::string& after)
{
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    const std::string_view removed = std::string_view(before).substr(prefix, before.size() - prefix - suffix);
    Require(removed.find('\n') == std::string_view::npos, "a write changes one line and keeps every other");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto& table = SettingsTable();
    const SettingInfo& target = table[input.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
    const std::int32_t number = input.ConsumeIntegral<std::int32_t>();
    const std::string string = StorableString(input.ConsumeRandomLengthString(64));
    const std::string text = input.ConsumeRemainingBytesAsString();

    ClearScratch();
    const std::string path = ScratchFolder() + "/Quillmark.ini";
    WriteWholeFile(path, text);

    if (SettingsFile(path).readError()) {
        SettingsFile refused(path);
        for (const SettingInfo& info : SettingsTable()) {
            switch (info.kind) {
            case SettingKind::String: Require(refused.ReadString(info.setting).empty(), "a refused file reads as defaults"); break;
            case SettingKind::Integer: Require(refused.ReadInteger(info.setting) == info.defaultValue, "a refused file reads as defaults"); break;
            case SettingKind::Boolean: Require(refused.ReadBool(info.setting) == (info.defaultValue != 0), "a refused file reads as defaults"); break;
            }
        }
        bool raised = false;
        try {
            switch (target.kind) {
            case SettingKind::String: refused.WriteString(target.setting, string); break;
            case SettingKind::Integer: refused.WriteInteger(target.setting, number); break;
            case SettingKind::Boolean: refused.WriteBool(target.setting, (number & 1) != 0); break;
            }
        } catch (const IoError&) {
            raised = true;
        }
        Require(raised, "a write to a refused file raises");
        Require(ReadWholeFile(path) == text, "a refused file keeps every byte");
        return 0;
    }
    CheckReads(path, text);

    SettingsFile file(path);
    const auto before = ReadAll(file);
    switch (target.kind) {
    case SettingKind::String: file.WriteString(target.setting, string); break;
    case SettingKind::Integer: file.WriteInteger(target.setting, number); break;
    case SettingKind::Boolean: file.WriteBool(target.setting, (number & 1) != 0); break;
    }
    const std::string written = ReadWholeFile(path);
    // The open file answers from its one read and its writes: just what a new read gives.
    auto after = ReadAll(SettingsFile(path));
    Require(ReadAll(file) == after, "the open file reads as the file on the disk");
    const std::size_t index = static_cast<std::size_t>(target.setting);
    switch (target.kind) {
    case SettingKind::String: Require(after[index] == "s:" + string, "a written string reads back"); break;
    case SettingKind::Integer: Require(after[index] == "i:" + std::to_string(number), "a written integer reads back"); break;
    case SettingKind::Boolean: Require(after[index] == ((number & 1) != 0 ? "b:1" : "b:0"), "a written boolean reads back"); break;
    }
    after[index] = before[index];
    Require(after == before, "writing one key leaves every other key as it read");
    if (!HasByteOrderMark(text))
        CheckOneLineChanged(text, written);
    CheckReads(path, written);

    switch (target.kind) {
    case SettingKind::String: file.WriteString(target.setting, string); break;
    case SettingKind::Integer: file.WriteInteger(target.setting, number); break;
    case SettingKind::Boolean: file.WriteBool(target.setting, (number & 1) != 0); break;
    }
    Require(ReadWholeFile(path) == written, "writing the same value again changes no byte");
    Require(ScratchEntries().size() == 1, "no temporary file is left beside the settings");
    return 0;
}
