// SPDX-License-Identifier: MIT
// The parts of a path by Linux's rules: "/" alone separates, and "/" is the only root. Paths_win32.cpp
// holds Windows' rules (two separators, drives, shares, "\\?\" forms), which split the same text
// elsewhere, so each function here has its Windows form there; the extension is shared
// (PathExtensions.cpp).
#include "text/Paths.h"

namespace quillmark {
namespace {

std::size_t FileNameStart(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

} // namespace

std::string FileNamePart(std::string_view path)
{
    return std::string(path.substr(FileNameStart(path)));
}

std::string DirectoryPart(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    if (slash == 0)
        return "/";
    return std::string(path.substr(0, slash));
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    std::string result(directory);
    if (!result.empty() && result.back() != '/')
        result += '/';
    result += name;
    return result;
}

FittedName FitFileName(std::string_view name)
{
    return FitLinuxFileName(name);
}

} // namespace quillmark
