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

std::string ExtensionOf(std::string_view path)
{
    const std::string_view name = path.substr(FileNameStart(path));
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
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

std::string ChangeExtension(std::string_view path, std::string_view newExtension)
{
    const std::size_t nameStart = FileNameStart(path);
    const auto dot = path.substr(nameStart).rfind('.');
    const std::size_t stemEnd = dot == std::string_view::npos ? path.size() : nameStart + dot;
    std::string result(path.substr(0, stemEnd));
    result += newExtension;
    return result;
}

std::string JoinPath(std::string_view directory, std::string_view name)
{
    std::string result(directory);
    if (!result.empty() && result.back() != '/')
        result += '/';
    result += name;
    return result;
}

} // namespace quillmark
