// SPDX-License-Identifier: MIT
#include "cli/PathList.h"

#include <algorithm>
#include <stdexcept>

namespace quillmark::cli {

void PathList::Add(std::string_view path, const std::shared_ptr<const WalkRoot>& walked)
{
    if (blocks_.empty() || blocks_.back().size() + path.size() > blocks_.back().capacity()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(kBlockBytes, path.size()));
    }
    std::string& block = blocks_.back();
    places_.push_back({static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
                       static_cast<std::uint32_t>(path.size())});
    block.append(path);
    if (runs_.empty() || runs_.back().walked != walked)
        runs_.push_back({places_.size() - 1, walked});
}

std::string_view PathList::At(std::size_t index) const
{
    const Place& place = places_.at(index);
    return std::string_view(blocks_[place.block]).substr(place.offset, place.length);
}

const WalkRoot* PathList::WalkedFrom(std::size_t index) const
{
    // The last run that begins at or before index.
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                        [](std::size_t at, const WalkedRun& run) { return at < run.first; });
    return after == runs_.begin() ? nullptr : std::prev(after)->walked.get();
}

} // namespace quillmark::cli
