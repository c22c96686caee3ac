// SPDX-License-Identifier: MIT
// When a run's append may take the disk's last answer instead of asking the system again: only a
// young answer of the same disk, and only while what is left of it, less the appends it let
// through since, keeps the reserve after this one.
#include "platform/FreeSpaceMemo.h"

#include "support/NamedRows.h"

#include <gtest/gtest.h>
#include <optional>

namespace quillmark {
namespace {

using namespace std::chrono_literals;
using testing::PrintTo;

constexpr std::uint64_t kDisk = 7;
constexpr std::uint64_t kReserve = FreeSpaceMemo::kReserve;
constexpr std::int64_t kBlock = 4096;

struct ReuseCase {
    const char* name;
    std::uint64_t freeBytes;  // told for kDisk, blocks of 4096 bytes, 4096 taken by the append that asked
    std::int64_t block = kBlock;
    std::uint64_t device = kDisk;  // the disk the next append is on
    std::chrono::milliseconds after = 0ms;
    std::int64_t size = 8192, allocated = 8192;  // the next file's; it appends 128 bytes
    std::optional<std::uint64_t> taken;          // nothing: the system must be asked
};

class FreeSpaceReuseTest : public ::testing::TestWithParam<ReuseCase> {};

TEST_P(FreeSpaceReuseTest, AnswerIsUsedAgainOnlyWhereItIsYoungAndFarFromFull)
{
    const ReuseCase& c = GetParam();
    const FreeSpaceMemo::Clock::time_point told{};
    FreeSpaceMemo memo;
    EXPECT_EQ(memo.Take(kDisk, 8192, 8192, 128, told), std::nullopt) << "nothing was told yet";
    memo.Told(kDisk, c.freeBytes, c.block, 4096, told);
    EXPECT_EQ(memo.Take(c.device, c.size, c.allocated, 128, told + c.after), c.taken);
}

INSTANTIATE_TEST_SUITE_P(Rule, FreeSpaceReuseTest, ::testing::Values(
    ReuseCase{"far_from_full", 8u << 20, kBlock, kDisk, 0ms, 8192, 8192, 4096},
    ReuseCase{"reserve_left_exactly", kReserve + 2 * 4096, kBlock, kDisk, 0ms, 8192, 8192, 4096},
    ReuseCase{"a_byte_short_of_the_reserve", kReserve + 2 * 4096 - 1, kBlock, kDisk, 0ms, 8192, 8192, std::nullopt},
    ReuseCase{"less_left_than_the_append_needs", 4096, kBlock, kDisk, 0ms, 8192, 8192, std::nullopt},
    ReuseCase{"just_under_a_second_old", 8u << 20, kBlock, kDisk, 999ms, 8192, 8192, 4096},
    ReuseCase{"a_second_old", 8u << 20, kBlock, kDisk, 1000ms, 8192, 8192, std::nullopt},
    ReuseCase{"another_disk", 8u << 20, kBlock, kDisk + 1, 0ms, 8192, 8192, std::nullopt},
    // The blocks the disk told decide what the next append takes: one of 2048 for the 32 bytes past
    // the file's two.
    ReuseCase{"smaller_blocks", 8u << 20, 2048, kDisk, 0ms, 4000, 4096, 2048},
    // A disk whose allocation tells nothing (block 0): no append needs a block of it.
    ReuseCase{"allocation_tells_nothing", 8u << 20, 0, kDisk, 0ms, 8192, 8192, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Each append the memo lets through is counted against the answer: with the reserve and three
// blocks left, three appends of a block each take it, the fourth asks; a new answer starts again.
TEST(FreeSpaceMemoTest, AppendsLetThroughCountDownTheAnswer)
{
    const FreeSpaceMemo::Clock::time_point told{};
    FreeSpaceMemo memo;
    memo.Told(kDisk, kReserve + 4 * 4096, kBlock, 4096, told);
    memo.Told(kDisk + 1, 8u << 20, kBlock, 0, told);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(memo.Take(kDisk, 8192, 8192, 128, told), 4096u) << "append " << i;
    EXPECT_EQ(memo.Take(kDisk, 8192, 8192, 128, told), std::nullopt);
    EXPECT_EQ(memo.Take(kDisk + 1, 8192, 8192, 128, told), 4096u) << "the other disk's answer is its own";
    memo.Told(kDisk, kReserve + 4 * 4096, kBlock, 4096, told + 10ms);
    EXPECT_EQ(memo.Take(kDisk, 8192, 8192, 128, told + 20ms), 4096u);
}

} // namespace
} // namespace quillmark
