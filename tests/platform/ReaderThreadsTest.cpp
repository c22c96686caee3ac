// SPDX-License-Identifier: MIT
// The reader count asked for in QUILLMARK_READERS: a number from 1 to 64, anything else left to
// the program; and the processors counted are those the program may run on.
#include "platform/ReaderThreads.h"

#include "support/Environment.h"
#include "support/NamedRows.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#ifdef __linux__
#include <sched.h>
#endif

namespace quillmark {
namespace {

using testing::PrintTo;

struct AskedRow {
    const char* name;
    std::optional<std::string> value;
    std::optional<int> readers;
};

class ReaderThreadsAskedTest : public ::testing::TestWithParam<AskedRow> {};

TEST_P(ReaderThreadsAskedTest, TakesACountFromOneToSixtyFour)
{
    const AskedRow& row = GetParam();
    testing::SetVariable("QUILLMARK_READERS", row.value);
    const std::optional<int> asked = ReaderThreadsAsked();
    testing::SetVariable("QUILLMARK_READERS", std::nullopt);
    EXPECT_EQ(asked, row.readers);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReaderThreadsAskedTest, ::testing::Values(
    AskedRow{"unset", std::nullopt, std::nullopt},
    AskedRow{"empty", "", std::nullopt},
    AskedRow{"one", "1", 1},
    AskedRow{"four", "4", 4},
    AskedRow{"the_most", "64", 64},
    AskedRow{"too_many", "65", std::nullopt},
    AskedRow{"none", "0", std::nullopt},
    AskedRow{"negative", "-2", std::nullopt},
    AskedRow{"not_a_number", "four", std::nullopt},
    AskedRow{"trailing_text", "4x", std::nullopt}),
    [](const ::testing::TestParamInfo<AskedRow>& info) { return std::string(info.param.name); });

TEST(ProcessorsAvailableTest, AtLeastOneAndNoMoreThanTheMachineHas)
{
    const int processors = ProcessorsAvailable();
    EXPECT_GE(processors, 1);
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_LE(processors, static_cast<int>(std::thread::hardware_concurrency()));
    }
}

#ifdef __linux__
// `taskset -c 0` narrows what the program may run on: a thread bound to one processor counts one.
TEST(ProcessorsAvailableTest, CountsTheProcessorsOfTheAffinity)
{
    int counted = 0;
    std::thread bound([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(0, &one);
        if (::sched_setaffinity(0, sizeof one, &one) == 0)
            counted = ProcessorsAvailable();
    });
    bound.join();
    if (counted == 0)
        GTEST_SKIP() << "this thread may not run on processor 0";
    EXPECT_EQ(counted, 1);
}
#endif

} // namespace
} // namespace quillmark
