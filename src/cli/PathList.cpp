// SPDX-License-Identifier: MIT
#include "cli/PathList.h"

#include "text/Paths.h"

#include <algorithm>
#include <stdexcept>

namespace quillmark::cli {

PathList::Place PathList::Keep(std::string_view text)
{
    if (blocks_.empty() || blocks_.back().size() + text.size() > blocks_.back().capacity()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockBytes, text.size()));
    }
    std::string& block = blocks_.back();
    const Place place{static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                      static_cast<std::uint32_t>(text.size())};
    block.append(text);
    return place;
}

std::string_view PathList::Text(const Place& place) const
{
    return std::string_view(blocks_[place.block]).substr(place.offset, place.length);
}

void PathList::Add(std::string_view path, const std::shared_ptr<const WalkRoot>& walked)
{
    const auto [folderText, name] = CutAfterLastSeparator(path);
    std::uint32_t folder = kNoFolder;
    if (!folderText.empty()) {
        if (folders_.empty() || Text(folders_.back()) != folderText)
            folders_.push_back(Keep(folderText));
        folder = static_cast<std::uint32_t>(folders_.size() - 1);
    }
    paths_.push_back({folder, Keep(name)});
    if (runs_.empty() || runs_.back().walked != walked)
        runs_.push_back({paths_.size() - 1, walked});
}

std::string PathList::At(std::size_t index) const
{
    const Path& path = paths_.at(index);
    std::string text;
    const std::string_view name = Text(path.name);
    if (path.folder == kNoFolder)
        return std::string(name);
    const std::string_view folder = Text(folders_[path.folder]);
    text.reserve(folder.size() + name.size());
    text.append(folder).append(name);
    return text;
}

const WalkRoot* PathList::WalkedFrom(std::size_t index) const
{
    // The last run that begins at or before index.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](std::size_t at, const WalkedRun& run) { return at < run.first; });
    return after == runs_.begin() ? nullptr : std::prev(after)->walked.get();
}

} // namespace quillmark::cli
