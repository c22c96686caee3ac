// SPDX-License-Identifier: MIT
// The extension of a path, on either system: it is the file-name part's end, and the systems
// differ only in where that part starts (Paths.cpp, Paths_win32.cpp).
#include "text/Paths.h"

namespace quillmark {

std::string ExtensionOf(std::string_view path)
{
    const std::string name = FileNamePart(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeExtension(std::string_view path, std::string_view newExtension)
{
    const std::size_t nameStart = path.size() - FileNamePart(path).size();
    const auto dot = path.substr(nameStart).rfind('.');
    const std::size_t stemEnd = dot == std::string_view::npos ? path.size() : nameStart + dot;
    std::string result(path.substr(0, stemEnd));
    result += newExtension;
    return result;
}

} // namespace quillmark
