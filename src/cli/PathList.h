// SPDX-License-Identifier: MIT
#pragma once
// The paths of a command's batch, kept so that a batch of many files costs little more than the
// bytes of its names: each path is a place in large blocks of text, and the walk that listed a
// path is kept once for the run of paths it listed, not once a path.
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
    std::size_t Count() const noexcept { return places_.size(); }
    std::string_view At(std::size_t index) const;
    const WalkRoot* WalkedFrom(std::size_t index) const;

private:
    // A block is filled and never moved, so that a batch never holds its names twice while one
    // grows; a path longer than a block has one of its own.
    static constexpr std::size_t kBlockBytes = std::size_t{1} << 20;
    struct Place {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
    };
    struct WalkedRun {
        std::size_t first;  // the index of the run's first path
        std::shared_ptr<const WalkRoot> walked;
    };
    std::deque<std::string> blocks_;
    std::deque<Place> places_;  // a deque grows without copying what it holds
    std::vector<WalkedRun> runs_;
};

} // namespace quillmark::cli
