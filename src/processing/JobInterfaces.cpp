// SPDX-License-Identifier: MIT
#include "processing/JobInterfaces.h"

#include "text/Paths.h"

#include <stdexcept>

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
    paths_.reserve(count);
}

PathTexts::Place PathTexts::Keep(std::string_view text)
{
    const Place place{text_.size(), text.size()};
    text_.append(text);
    return place;
}

void PathTexts::Add(std::string_view path)
{
    const auto [folderText, name] = CutAfterLastSeparator(path);
    std::size_t folder = kNoFolder;
    if (!folderText.empty()) {
        const bool sameAsLast = !folders_.empty() &&
            std::string_view(text_).substr(folders_.back().start, folders_.back().length) == folderText;
        if (!sameAsLast)
            folders_.push_back(Keep(folderText));
        folder = folders_.size() - 1;
    }
    paths_.push_back({folder, Keep(name)});
}

std::string PathTexts::At(std::size_t index) const
{
    const Path& path = paths_.at(index);
    const std::string_view text(text_);
    std::string whole;
    if (path.folder != kNoFolder) {
        const Place& folder = folders_[path.folder];
        whole.reserve(folder.length + path.name.length);
        whole.append(text.substr(folder.start, folder.length));
    }
    whole.append(text.substr(path.name.start, path.name.length));
    return whole;
}

} // namespace quillmark
