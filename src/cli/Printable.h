// SPDX-License-Identifier: MIT
#pragma once
// Outside text (file names, tag fields, the words of the command line) made safe to print: a
// downloaded file's tag or name must not reach the terminal as control characters that clear the
// screen, set the window's title or ring the bell, nor forge lines of output.
#include <string>
#include <string_view>

namespace quillmark::cli {

// Host text (UTF-8, or bytes that are not) as a terminal may show it: C0 controls (line breaks
// and tabs too), DEL and the C1 controls U+0080 to U+009F as "\xNN" of their code, and each byte
// that is not part of valid UTF-8 as "\xNN" of the byte. Everything else stays as it is, so the
// result of printable text is that text, and Displayable of a result is that result.
std::string Displayable(std::string_view text);
// Displayable(text) added to the end of out: a listing built in one buffer, without a string a field.
void AppendDisplayable(std::string& out, std::string_view text);

// A JSON string of UTF-8 text: quotes and backslashes escaped, C0 controls, DEL and C1 controls
// as "\u00NN".
std::string JsonString(std::string_view utf8);

// A JSON string of a host file name, which need not be UTF-8: each byte that is not part of valid
// UTF-8 becomes "\udcNN", as Python's surrogateescape decodes it, so that os.fsencode() of the
// string gives the name's bytes back.
std::string JsonFileName(std::string_view hostName);

} // namespace quillmark::cli
