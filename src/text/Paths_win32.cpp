// SPDX-License-Identifier: MIT
// The parts of a path by Windows' rules: "\" and "/" separate, ":" ends a drive, and a root is one
// of "C:\", "\", "C:", "\\server\share\" and their "\\?\" forms. Paths.cpp holds Linux's rules,
// under which the same text splits elsewhere ("a\b" is one name there), so each function here
// has its Linux form there.
#include "text/Paths.h"

#include <algorithm>

namespace quillmark {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool IsDriveLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Where the file-name part starts: after the last "\", "/" or ":" (as in "C:a.mp3").
std::size_t FileNameStart(std::string_view path)
{
    const auto last = path.find_last_of("\\/:");
    return last == std::string_view::npos ? 0 : last + 1;
}

// "server\share\" from start on: the two parts a UNC path never loses, each with its separator.
std::size_t ShareRootEnd(std::string_view path, std::size_t start)
{
    std::size_t end = start;
    for (int part = 0; part < 2 && end < path.size(); ++part) {
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        if (end < path.size())
            ++end;
    }
    return end;
}

// The length of the path's root, the part a directory part never loses: "C:\", "\", "C:",
// "\\server\share\" and their "\\?\" forms; 0 for a relative path.
std::size_t RootLength(std::string_view path)
{
    std::size_t start = 0;
    if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
        start = 4;
        if (path.substr(start, 4) == "UNC\\")
            return ShareRootEnd(path, start + 4);
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        return ShareRootEnd(path, 2);
    }
    if (path.size() >= start + 2 && IsDriveLetter(path[start]) && path[start + 1] == ':')
        return path.size() >= start + 3 && IsSeparator(path[start + 2]) ? start + 3 : start + 2;
    if (start == 0 && !path.empty() && IsSeparator(path[0]))
        return 1;
    return start;
}

} // namespace

std::string FileNamePart(std::string_view path)
{
    const std::size_t start = std::max(FileNameStart(path), RootLength(path));
    return std::string(path.substr(std::min(start, path.size())));
}

std::string DirectoryPart(std::string_view path)
{
    const std::size_t root = RootLength(path);
    const auto last = path.find_last_of("\\/");
    if (last == std::string_view::npos || last < root)
        return std::string(path.substr(0, root));
    return std::string(path.substr(0, std::max(last, root)));
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    std::string result(directory);
    if (!result.empty() && !IsSeparator(result.back()) && result.back() != ':')
        result += '\\';
    result += name;
    return result;
}

FittedName FitFileName(std::string_view name)
{
    return FitWindowsFileName(name);
}

} // namespace quillmark
