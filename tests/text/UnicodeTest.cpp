// SPDX-License-Identifier: MIT
#include "support/NamedRows.h"
#include "text/Unicode.h"

#include <gtest/gtest.h>

namespace quillmark {
namespace {

using testing::PrintTo;

enum class Form { Latin1, Utf16Le, Utf16Be, Utf16Marked, Utf8 };

struct DecodeCase {
    const char* name;
    Form form;
    std::string bytes;
    std::string utf8;
};

std::string Decode(Form form, std::string_view bytes)
{
    switch (form) {
    case Form::Latin1: return Latin1ToUtf8(bytes);
    case Form::Utf16Le: return Utf16BytesToUtf8(bytes, ByteOrder::LittleEndian);
    case Form::Utf16Be: return Utf16BytesToUtf8(bytes, ByteOrder::BigEndian);
    case Form::Utf16Marked: return Utf16WithMarkToUtf8(bytes);
    case Form::Utf8: return ValidUtf8(bytes);
    }
    return {};
}

class UnicodeDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(UnicodeDecodeTest, GivesUtf8)
{
    EXPECT_EQ(Decode(GetParam().form, GetParam().bytes), GetParam().utf8);
}

const std::string kFffd = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Rows, UnicodeDecodeTest,
    ::testing::Values(
        DecodeCase{"Latin-1 ASCII stays", Form::Latin1, "Rock 1988", "Rock 1988"},
        DecodeCase{"Latin-1 upper half becomes two bytes", Form::Latin1, "Bj\xF6rk \xE9t\xE9 \xFF\x80",
                   "Bj\xC3\xB6rk \xC3\xA9t\xC3\xA9 \xC3\xBF\xC2\x80"},
        DecodeCase{"Latin-1 zero byte kept", Form::Latin1, std::string("a\0b", 3), std::string("a\0b", 3)},
        DecodeCase{"UTF-16 LE Cyrillic", Form::Utf16Le, std::string("\x13\x04\x40\x04", 4), "Гр"},
        DecodeCase{"UTF-16 BE Cyrillic", Form::Utf16Be, std::string("\x04\x13\x04\x40", 4), "Гр"},
        DecodeCase{"UTF-16 LE pair outside the BMP", Form::Utf16Le, "\x3C\xD8\xB5\xDF", "\xF0\x9F\x8E\xB5"},
        DecodeCase{"UTF-16 BE pair outside the BMP", Form::Utf16Be, "\xD8\x3C\xDF\xB5", "\xF0\x9F\x8E\xB5"},
        DecodeCase{"last code point, both surrogates at their ends", Form::Utf16Le, "\xFF\xDB\xFF\xDF", "\xF4\x8F\xBF\xBF"},
        DecodeCase{"odd byte count ends in U+FFFD", Form::Utf16Le, std::string("A\0B", 3), "A" + kFffd},
        DecodeCase{"single byte is U+FFFD", Form::Utf16Be, "A", kFffd},
        DecodeCase{"lone high surrogate at the end", Form::Utf16Le, std::string("A\0\x3C\xD8", 4), "A" + kFffd},
        DecodeCase{"high surrogate before a letter", Form::Utf16Le, std::string("\x3C\xD8" "B\0", 4), kFffd + "B"},
        DecodeCase{"lone low surrogate", Form::Utf16Be, std::string("\xDF\xB5\0C", 4), kFffd + "C"},
        DecodeCase{"little-endian mark taken off", Form::Utf16Marked, std::string("\xFF\xFE\x13\x04", 4), "Г"},
        DecodeCase{"big-endian mark taken off", Form::Utf16Marked, std::string("\xFE\xFF\x04\x13", 4), "Г"},
        DecodeCase{"no mark reads little-endian", Form::Utf16Marked, std::string("\x13\x04", 2), "Г"},
        DecodeCase{"a mark alone is empty text", Form::Utf16Marked, "\xFF\xFE", ""},
        DecodeCase{"a mark and an odd byte", Form::Utf16Marked, "\xFE\xFF\x04", kFffd},
        DecodeCase{"valid UTF-8 unchanged", Form::Utf8, "Кино \xF0\x9F\x8E\xB5", "Кино \xF0\x9F\x8E\xB5"},
        DecodeCase{"stray continuation byte", Form::Utf8, "a\x80z", "a" + kFffd + "z"},
        DecodeCase{"cut sequence at the end", Form::Utf8, "\xD0", kFffd},
        DecodeCase{"overlong form, byte by byte", Form::Utf8, "\xC0\xAF", kFffd + kFffd},
        DecodeCase{"encoded surrogate", Form::Utf8, "\xED\xA0\x80", kFffd + kFffd + kFffd},
        DecodeCase{"Windows-1251 bytes are no UTF-8", Form::Utf8, "\xCA\xE8\xED\xEE", kFffd + kFffd + kFffd + kFffd}));

} // namespace
} // namespace quillmark
