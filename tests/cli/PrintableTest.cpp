// SPDX-License-Identifier: MIT
// Outside text made printable, byte by byte, in the terminal's form and JSON's: the forms that
// are decoded without the full decoder (ASCII, two-byte sequences) and those next to them.
#include "cli/Printable.h"
#include "support/NamedRows.h"

#include <gtest/gtest.h>

namespace quillmark::cli {
namespace {

using quillmark::testing::PrintTo;

struct PrintableCase {
    const char* name;
    std::string text;
    std::string shown;  // Displayable
    std::string json;   // JsonString, without its quotes
};

class PrintableTest : public ::testing::TestWithParam<PrintableCase> {};

TEST_P(PrintableTest, ShowsWhatATerminalMay)
{
    EXPECT_EQ(Displayable(GetParam().text), GetParam().shown);
    EXPECT_EQ(JsonString(GetParam().text), "\"" + GetParam().json + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PrintableTest,
    ::testing::Values(PrintableCase{"ASCII as it is", "Kino \"1988\"", "Kino \"1988\"", "Kino \\\"1988\\\""},
                      PrintableCase{"Cyrillic as it is", "Группа", "Группа", "Группа"},
                      PrintableCase{"C0 control and DEL", "a\x1b\x7f", "a\\x1b\\x7f", "a\\u001b\\u007f"},
                      PrintableCase{"C1 control in two bytes", "\xC2\x9B" "x", "\\x9bx", "\\u009bx"},
                      PrintableCase{"last C1 control and the first letter after", "\xC2\x9F\xC2\xA0", "\\x9f\xC2\xA0",
                                    "\\u009f\xC2\xA0"},
                      PrintableCase{"last two-byte lead", "\xDF\xBF", "\xDF\xBF", "\xDF\xBF"},
                      PrintableCase{"overlong two-byte form", "\xC1\xBF", "\\xc1\\xbf", "\\ufffd\\ufffd"},
                      PrintableCase{"lead without its continuation", "\xD0" "A", "\\xd0A", "\\ufffdA"},
                      PrintableCase{"lone continuation byte", "\x80", "\\x80", "\\ufffd"},
                      PrintableCase{"lead cut at the end", "A\xD0", "A\\xd0", "A\\ufffd"},
                      PrintableCase{"three-byte sequence", "\xE6\x9D\xB1", "\xE6\x9D\xB1", "\xE6\x9D\xB1"}));

} // namespace
} // namespace quillmark::cli
