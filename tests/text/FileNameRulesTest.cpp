// SPDX-License-Identifier: MIT
#include "text/Paths.h"

#include "platform/HostSystem.h"
#include "support/NamedRows.h"

#include <gtest/gtest.h>
#include <string>

namespace quillmark {
namespace {

using testing::PrintTo;

struct FitRow {
    const char* name;
    std::string given;
    const char* linux;     // the name Linux's rules make
    const char* windows;   // the name Windows' rules make
    const char* windowsSays;
};

const FitRow kFitRows[] = {
    {"fit_name_stays", "01 - Intro.mp3", "01 - Intro.mp3", "01 - Intro.mp3", ""},
    {"slash", "AC/DC.mp3", "AC_DC.mp3", "AC_DC.mp3", "\"/\" written as \"_\""},
    {"zero_byte", std::string("a\0b.mp3", 7), "a_b.mp3", "a_b.mp3", "\"\\x00\" written as \"_\""},
    {"backslash_is_linux_text", "a\\b.mp3", "a\\b.mp3", "a_b.mp3", "\"\\\" written as \"_\""},
    {"every_windows_character_once", "a:b*c?d\"e<f>g|h:i.mp3", "a:b*c?d\"e<f>g|h:i.mp3", "a_b_c_d_e_f_g_h_i.mp3",
     "\":\", \"*\", \"?\", \"\"\", \"<\", \">\", \"|\" written as \"_\""},
    {"control_character", "a\tb.mp3", "a\tb.mp3", "a_b.mp3", "\"\\x09\" written as \"_\""},
    {"trailing_dot", "Intro.", "Intro.", "Intro_", "a trailing \".\" written as \"_\""},
    {"trailing_blank", "Intro ", "Intro ", "Intro_", "a trailing \" \" written as \"_\""},
    {"device_name_with_extension", "con.mp3", "con.mp3", "con_.mp3", "the device name \"con\" written as \"con_\""},
    {"device_name_in_capitals", "NUL.mp3", "NUL.mp3", "NUL_.mp3", "the device name \"NUL\" written as \"NUL_\""},
    {"device_name_without_extension", "aux", "aux", "aux_", "the device name \"aux\" written as \"aux_\""},
    {"com_with_digit", "COM1.mp3", "COM1.mp3", "COM1_.mp3", "the device name \"COM1\" written as \"COM1_\""},
    {"lpt_with_digit", "lpt9.mp3", "lpt9.mp3", "lpt9_.mp3", "the device name \"lpt9\" written as \"lpt9_\""},
    {"com0_is_a_name", "com0.mp3", "com0.mp3", "com0.mp3", ""},
    {"longer_word_is_a_name", "console.mp3", "console.mp3", "console.mp3", ""},
    {"prn_in_the_middle_is_a_name", "prn - 1.mp3", "prn - 1.mp3", "prn - 1.mp3", ""},
};

class FitFileNameTest : public ::testing::TestWithParam<FitRow> {};

TEST_P(FitFileNameTest, EachSystemsRules)
{
    const FitRow& row = GetParam();
    EXPECT_EQ(FitLinuxFileName(row.given).name, row.linux);
    EXPECT_EQ(FitLinuxFileName(row.given).replaced.empty(), std::string(row.linux) == row.given);
    EXPECT_EQ(FitWindowsFileName(row.given).name, row.windows);
    EXPECT_EQ(FitWindowsFileName(row.given).replaced, row.windowsSays);
    EXPECT_EQ(FitFileName(row.given).name, kWindowsHost ? row.windows : row.linux);
}

INSTANTIATE_TEST_SUITE_P(Names, FitFileNameTest, ::testing::ValuesIn(kFitRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FitFileNameTest, LinuxSaysWhatItWrote)
{
    EXPECT_EQ(FitLinuxFileName("a/b/c").replaced, "\"/\" written as \"_\"");
}

} // namespace
} // namespace quillmark
