// SPDX-License-Identifier: MIT
#pragma once
// Unicode text that other tag formats carry (ID3v2 frames, APE items), turned into UTF-8. Nothing
// here fails: a byte or unit that is no valid text becomes U+FFFD, so that a damaged string still
// shows what it holds and never ends a read.
#include <string>
#include <string_view>

namespace quillmark {

// ISO-8859-1: each byte is the code point of the same number.
std::string Latin1ToUtf8(std::string_view latin1);

enum class ByteOrder { LittleEndian, BigEndian };

// UTF-16 bytes in the order given. An odd last byte and a surrogate without its other half each
// become one U+FFFD.
std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order);

// UTF-16 that may begin with a byte-order mark (FF FE little-endian, FE FF big-endian), taken
// off; without one, little-endian, the order every writer without the mark used (Windows').
std::string Utf16WithMarkToUtf8(std::string_view bytes);

// The text itself where it is valid UTF-8; each byte that starts no valid sequence becomes U+FFFD.
std::string ValidUtf8(std::string_view utf8);

} // namespace quillmark
