// SPDX-License-Identifier: MIT
#include "platform/IniFile.h"

#include "platform/IniFileStorage.h"
#include "platform/IoError.h"
#include "text/IniText.h"
#include "text/TextRoutines.h"

#include <optional>
#include <utility>

namespace quillmark {
namespace {

constexpr char kNotGuessed[] =
    "the settings file is neither Windows-1251 text nor UTF-8 or UTF-16 LE text with its byte-order mark "
    "(a UTF-16 BE or UTF-32 mark, or a zero byte), so it is neither read nor written";

} // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {}

std::optional<std::string> IniFile::ReadValue(std::string_view section, std::string_view key) const
{
    const IniKey wanted[] = {{section, key}};
    return std::move(ReadValues(wanted).values.front());
}

IniValues IniFile::ReadValues(std::span<const IniKey> keys) const
{
    IniValues result;
    result.values.resize(keys.size());
    std::string bytes;
    try {
        bytes = ReadIniText(path_);
    } catch (const IoError& error) {
        if (!MeansNoSuchFile(error)) {
            result.tooLarge = MeansTooLarge(error);
            result.notRead = error;
        }
        return result;
    }
    auto values = ReadIniValues(bytes, keys);
    if (!values)
        result.notRead = IoError("read", path_, 0, kNotGuessed);
    else
        result.values = std::move(*values);
    return result;
}

std::string IniFile::ValueAsRead(std::string_view written)
{
    return IniValueAsRead(written);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto value = ReadValue(section, key);
    return value ? std::move(*value) : std::string(fallback);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t fallback) const
{
    const auto value = ReadValue(section, key);
    return value ? ParseIntegerOr(*value, fallback) : fallback;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool fallback) const
{
    return ReadInteger(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value)
{
    CheckIniNames(section, key);  // before the file is touched: a bad name writes nothing
    RewriteIniText(path_, [&](const std::string& bytes) {
        std::optional<std::string> edited = IniWithValue(bytes, section, key, value);
        if (!edited)
            throw IoError("write", path_, 0, kNotGuessed);
        return std::move(*edited);
    });
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

} // namespace quillmark
