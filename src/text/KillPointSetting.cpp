// SPDX-License-Identifier: MIT
#include "text/KillPointSetting.h"

#include <cstdlib>

namespace quillmark {

KillPointSetting::KillPointSetting(const char* text)
{
    const std::string_view setting = text == nullptr ? "" : text;
    const auto colon = setting.find(':');
    name_ = setting.substr(0, colon);
    if (colon != std::string_view::npos)
        passing_ = std::strtol(std::string(setting.substr(colon + 1)).c_str(), nullptr, 10);
}

bool KillPointSetting::Passing(std::string_view name)
{
    return !name_.empty() && name_ == name && ++passed_ == passing_;
}

} // namespace quillmark
