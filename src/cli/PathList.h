// SPDX-License-Identifier: MIT
#pragma once
// The paths of a command's batch, kept so that a batch of many files costs little more than the
// bytes of its names: a folder's path is kept once for the run of paths in it, and each name once,
// as places in large blocks of text; the walk that listed a path is kept once for the run of paths
// it listed, not once a path.
#include "platform/WalkRoot.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::cli {

class PathList {
public:
    // walked: the walk that listed the path; null for a path named as an operand.
    void Add(std::string_view path, const std::shared_ptr<const WalkRoot>& walked);
    std::size_t Count() const noexcept { return paths_.size(); }
    // The path as it was added, byte for byte.
    std::string At(std::size_t index) const;
    const WalkRoot* WalkedFrom(std::size_t index) const;

private:
    // A block is filled and never moved, so that a batch never holds its names twice while one
    // grows; a text longer than a block has one of its own.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    static constexpr std::uint32_t kNoFolder = UINT32_MAX;
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct Path {
        std::uint32_t folder;  // the index in folders_ of the text before the name (up to its last
                               // separator); kNoFolder for a path that is a name alone
        Place name;
    };
    struct WalkedRun {
        std::size_t first;  // the index of the run's first path
        std::shared_ptr<const WalkRoot> walked;
    };
    Place Keep(std::string_view text);
    std::string_view Text(const Place& place) const;

    std::deque<std::string> blocks_;
    std::deque<Place> folders_;  // each run of paths in one folder adds its folder once
    std::deque<Path> paths_;     // a deque grows without copying what it holds
    std::vector<WalkedRun> runs_;
};

} // namespace quillmark::cli
