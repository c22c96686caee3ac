// SPDX-License-Identifier: MIT
#include "processing/JobInterfaces.h"

namespace quillmark {

PathTexts::PathTexts(const std::vector<std::string>& paths)
{
    std::size_t bytes = 0;
    for (const std::string& path : paths)
        bytes += path.size();
    Reserve(bytes, paths.size());
    for (const std::string& path : paths)
        Add(path);
}

void PathTexts::Reserve(std::size_t bytes, std::size_t count)
{
    text_.reserve(bytes);
    ends_.reserve(count);
}

void PathTexts::Add(std::string_view path)
{
    text_.append(path);
    ends_.push_back(text_.size());
}

std::string_view PathTexts::At(std::size_t index) const
{
    const std::size_t end = ends_.at(index);
    const std::size_t start = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(text_).substr(start, end - start);
}

} // namespace quillmark
