// SPDX-License-Identifier: MIT
#include "processing/Settings.h"

#include "text/Paths.h"
#include "processing/ListPositions.h"
#include "platform/RunningProgram.h"
#include "text/TextRoutines.h"

#include <stdexcept>
#include <utility>

namespace quillmark {
namespace {

constexpr char kTagSection[] = "ID3v1";
constexpr char kStateSection[] = "ComponentState";

constexpr std::array<SettingInfo, 11> kTable{{
    {Setting::Title, kTagSection, "Title", SettingKind::String, 0},
    {Setting::Artist, kTagSection, "Artist", SettingKind::String, 0},
    {Setting::Album, kTagSection, "Album", SettingKind::String, 0},
    {Setting::Comment, kTagSection, "Comment", SettingKind::String, 0},
    {Setting::Genre, kTagSection, "Genre", SettingKind::Integer, 0},
    {Setting::Year, kTagSection, "Year", SettingKind::Integer, 0},
    {Setting::TrackNumber, kTagSection, "TrackNumber", SettingKind::Integer, 0},
    {Setting::WriteID3v11, kStateSection, "WriteID3v11", SettingKind::Boolean, 0},
    {Setting::AppendFileName, kStateSection, "AppendFileName", SettingKind::Boolean, 1},
    {Setting::TranslitFileName, kStateSection, "TranslitFileName", SettingKind::Boolean, 0},
    {Setting::RemoveTags, kStateSection, "RemoveTags", SettingKind::Boolean, 0},
}};

// InfoOf indexes the table by the enum's value; this keeps the two in step.
constexpr bool TableFollowsEnum()
{
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].setting) != i)
            return false;
    }
    return true;
}
static_assert(TableFollowsEnum(), "the settings table must list every Setting in the enum's order");

const SettingInfo& Expect(Setting setting, SettingKind kind)
{
    const SettingInfo& info = InfoOf(setting);
    if (info.kind != kind)
        throw std::invalid_argument(std::string("the setting ") + info.key + " is of another kind");
    return info;
}

} // namespace

const std::array<SettingInfo, 11>& SettingsTable()
{
    return kTable;
}

const SettingInfo& InfoOf(Setting setting)
{
    return kTable.at(static_cast<std::size_t>(setting));
}

std::string ExecutablePath()
{
    return RunningExecutablePath();
}

std::string SettingsPathFor(const std::string& executablePath)
{
    return ChangeExtension(executablePath, ".ini");
}

SettingsFile::SettingsFile(std::string path) : file_(std::move(path))
{
    std::array<IniKey, kTable.size()> keys;
    for (std::size_t i = 0; i < kTable.size(); ++i)
        keys[i] = IniKey{kTable[i].section, kTable[i].key};
    loaded_ = file_.ReadValues(keys);
}

void SettingsFile::Remember(Setting setting, std::string_view written)
{
    loaded_.values.at(static_cast<std::size_t>(setting)) = IniFile::ValueAsRead(written);
}

std::string SettingsFile::ReadString(Setting setting) const
{
    Expect(setting, SettingKind::String);
    return loaded_.values.at(static_cast<std::size_t>(setting)).value_or(std::string());
}

std::int32_t SettingsFile::ReadInteger(Setting setting) const
{
    const SettingInfo& info = Expect(setting, SettingKind::Integer);
    const auto& value = loaded_.values.at(static_cast<std::size_t>(setting));
    return value ? ParseIntegerOr(*value, info.defaultValue) : info.defaultValue;
}

bool SettingsFile::ReadBool(Setting setting) const
{
    const SettingInfo& info = Expect(setting, SettingKind::Boolean);
    const auto& value = loaded_.values.at(static_cast<std::size_t>(setting));
    return (value ? ParseIntegerOr(*value, info.defaultValue) : info.defaultValue) != 0;
}

void SettingsFile::WriteString(Setting setting, std::string_view cp1251)
{
    const SettingInfo& info = Expect(setting, SettingKind::String);
    file_.WriteString(info.section, info.key, cp1251);
    Remember(setting, cp1251);
}

void SettingsFile::WriteInteger(Setting setting, std::int32_t value)
{
    const SettingInfo& info = Expect(setting, SettingKind::Integer);
    file_.WriteInteger(info.section, info.key, value);
    Remember(setting, std::to_string(value));
}

void SettingsFile::WriteBool(Setting setting, bool value)
{
    const SettingInfo& info = Expect(setting, SettingKind::Boolean);
    file_.WriteBool(info.section, info.key, value);
    Remember(setting, value ? "1" : "0");
}

TagSettings ReadTagSettings(const SettingsFile& file)
{
    TagSettings settings;
    settings.title = file.ReadString(Setting::Title);
    settings.artist = file.ReadString(Setting::Artist);
    settings.album = file.ReadString(Setting::Album);
    settings.comment = file.ReadString(Setting::Comment);
    settings.genreIndex = ListPosition(Setting::Genre, file.ReadInteger(Setting::Genre));
    settings.yearIndex = ListPosition(Setting::Year, file.ReadInteger(Setting::Year));
    settings.trackIndex = ListPosition(Setting::TrackNumber, file.ReadInteger(Setting::TrackNumber));
    settings.writeV11 = file.ReadBool(Setting::WriteID3v11);
    settings.appendFileName = file.ReadBool(Setting::AppendFileName);
    settings.translitFileName = file.ReadBool(Setting::TranslitFileName);
    settings.removeTags = file.ReadBool(Setting::RemoveTags);
    return settings;
}

} // namespace quillmark
