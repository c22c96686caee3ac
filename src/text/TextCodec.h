// SPDX-License-Identifier: MIT
#pragma once
// The boundary between the core's text (Windows-1251 bytes, one byte a character) and the
// host's text (UTF-8 file names and strings). Every conversion between the two goes through here.
#include <optional>
#include <string>
#include <string_view>

namespace quillmark {

char32_t Cp1251ToUnicode(unsigned char byte);
// The Windows-1251 byte of a code point, or nothing when the code page cannot hold it.
std::optional<unsigned char> UnicodeToCp1251(char32_t codePoint);

std::string Cp1251ToUtf8(std::string_view cp1251);

// Characters that Windows-1251 cannot hold, and bytes that are not valid UTF-8, become "?".
// lossless, when given, tells whether nothing was replaced.
std::string Utf8ToCp1251(std::string_view utf8, bool* lossless = nullptr);

// The first character of the UTF-8 text that Windows-1251 cannot hold, as its UTF-8 bytes (a byte
// that is not valid UTF-8 on its own); nothing when Utf8ToCp1251 would replace none.
std::optional<std::string_view> FirstUnwritable(std::string_view utf8);

bool IsValidUtf8(std::string_view text);

// A code point's UTF-8 bytes (one to four), written at out, which has room for four: the end of
// what was written; and the same bytes appended to a string. Every encoder of UTF-8 here uses them.
char* PutUtf8(char* out, char32_t codePoint);
void AppendUtf8(std::string& out, char32_t codePoint);

// UTF-16, the text of Windows' wide functions. A byte that is not valid UTF-8 is taken as a
// Windows-1251 character, as NameToCp1251 takes it; an unpaired surrogate becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// The bytes of a UTF-16 LE file (its byte-order mark already taken off) as UTF-8, and back; the
// settings file's form that Windows' profile functions and Notepad's "Unicode" write. Nothing for
// bytes that are no UTF-16 LE text: an odd count, or a surrogate without its other half.
std::optional<std::string> Utf16LeBytesToUtf8(std::string_view bytes);
std::string Utf8ToUtf16LeBytes(std::string_view utf8);  // the UTF-8 text as Utf8ToUtf16 takes it

// The code point of the UTF-8 sequence at text[pos], with pos moved past it. Nothing for a byte
// that starts no valid sequence (overlong forms, surrogates and code points past U+10FFFF too);
// pos then moves on by that one byte, so that every invalid byte is met on its own.
std::optional<char32_t> DecodeUtf8At(std::string_view text, std::size_t& pos);

// A file name as the core sees it. A host name that is not valid UTF-8 is taken as
// Windows-1251 bytes as it stands (names unpacked from Windows archives often are) and
// must be written back the same way.
struct NameText {
    std::string cp1251;
    bool raw = false;            // the host name was not UTF-8: its bytes are the text
    bool representable = true;   // false when a character had to become "?"
};

NameText NameToCp1251(std::string_view hostName);
std::string NameFromCp1251(std::string_view cp1251, bool raw);

// ---------------------------------------------------------------------------------------------
// The windows' text: Windows-1251 <-> UTF-16, which Qt's strings and Win32's wide calls hold.
// Each front end turns only this UTF-16 into its own string type.

// One UTF-16 unit a byte: every character of Windows-1251 lies below U+FFFF.
std::u16string Cp1251ToUtf16(std::string_view cp1251);

// Each character that Windows-1251 cannot hold becomes one "?": a surrogate pair, an unpaired
// surrogate, or a unit outside the code page.
std::string Utf16ToCp1251(std::u16string_view utf16);

// Whether every character has a byte in Windows-1251, that is, whether the tag and the settings
// file can hold the text. An edit refuses typed or pasted text for which this is false.
bool FitsCp1251(std::u16string_view utf16);

} // namespace quillmark
