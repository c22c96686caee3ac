// SPDX-License-Identifier: MIT
// Word splitting and transliteration on arbitrary Windows-1251 bytes, and the rename that uses
// them. No "/" or zero byte appears in a result that was not in the text; the result has no blank
// at either end; printable ASCII without quotes, in words joined by single blanks, comes back
// unchanged; the words are the text's own bytes, in order. A file renamed by its transliterated
// name stays in its folder with its bytes, and no file is lost or added.
#include "text/TextCodec.h"
#include "translit/Translit.h"

#include "FuzzSupport.h"


using namespace quillmark;
using namespace quillmark::fuzz;

namespace {

bool Holds(std::string_view text, char c)
{
    return text.find(c) != std::string_view::npos;
}

bool IsSeparator(char c)
{
    return c == ' ' || c == '\r' || c == '\n';
}

void CheckWords(std::string_view text)
{
    const auto words = SplitWords(text);
    Require(CountWords(text) == words.size(), "CountWords counts the words SplitWords finds");
    std::size_t pos = 0;
    for (const std::string& word : words) {
        Require(!word.empty(), "a word is never empty");
        Require(!IsSeparator(word.front()), "a word never starts with a separator");
        const auto at = text.find(word, pos);
        Require(at != std::string_view::npos, "the words are the text's bytes, in order");
        for (std::size_t i = pos; i < at; ++i)
            Require(IsSeparator(text[i]), "only separators lie between words");
        // Outside quoting a separator ends the word; a word without quotes holds none.
        if (!Holds(word, '\'') && !Holds(word, '"'))
            Require(!Holds(word, ' ') && !Holds(word, '\r') && !Holds(word, '\n'), "an unquoted word holds no separator");
        pos = at + word.size();
    }
    for (std::size_t i = pos; i < text.size(); ++i)
        Require(IsSeparator(text[i]), "only separators follow the last word");
}

void CheckText(std::string_view text)
{
    const std::string latin = TranslitText(text);
    Require(Holds(text, '/') || !Holds(latin, '/'), "no \"/\" appears that was not in the text");
    Require(Holds(text, '\0') || !Holds(latin, '\0'), "no zero byte appears that was not in the text");
    Require(latin.empty() || (static_cast<unsigned char>(latin.front()) > 32 && static_cast<unsigned char>(latin.back()) > 32),
            "no blank or control byte at either end");
    for (const std::string& word : SplitWords(text)) {
        const std::string one = TranslitWord(word);
        Require(Holds(word, '/') || !Holds(one, '/'), "no \"/\" appears in a word that was not in it");
        Require(!one.empty(), "a word never vanishes");
    }
}

// The text made into plain ASCII words: printable, without quotes, single blanks between words.
std::string PlainWords(std::string_view text)
{
    std::string plain;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        char ascii = static_cast<char>(33 + byte % 94);
        if (ascii == '\'' || ascii == '"')
            ascii = '_';
        if (byte % 5 == 0)
            ascii = ' ';
        if (ascii == ' ' && (plain.empty() || plain.back() == ' '))
            continue;
        plain += ascii;
    }
    while (!plain.empty() && plain.back() == ' ')
        plain.pop_back();
    return plain;
}

bool IsPlainWords(std::string_view text)
{
    if (text.empty() || text.front() == ' ' || text.back() == ' ' || text.find("  ") != std::string_view::npos)
        return false;
    for (const char c : text) {
        if (c < 32 || c > 126 || c == '\'' || c == '"')
            return false;
    }
    return true;
}

void CheckRename(std::string_view name)
{
    if (name.empty() || name.size() > 200 || Holds(name, '/') || Holds(name, '\0') || name == "." || name == "..")
        return;
    ClearScratch();
    const std::string path = ScratchFolder() + "/" + std::string(name);
    WriteWholeFile(path, "audio bytes");
    const ChangeResult renamed = RenameTransliterated(path);
    const auto entries = ScratchEntries();
    Require(entries.size() == 1, "the rename neither loses nor adds a file");
    Require(ReadWholeFile(ScratchFolder() + "/" + entries.front()) == "audio bytes", "the renamed file keeps its bytes");
    Require(ScratchFolder() + "/" + entries.front() == (renamed ? renamed.movedTo : path),
            "the rename tells where the file is");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckWords(text);
    CheckText(text);
    if (IsPlainWords(text))
        Require(TranslitText(text) == text, "plain ASCII words come back unchanged");
    const std::string plain = PlainWords(text);
    if (!plain.empty())
        Require(TranslitText(plain) == plain, "plain ASCII words come back unchanged");

    // A file name as the file manager gives it: UTF-8 when the bytes read as Windows-1251 text.
    CheckRename(text);
    CheckRename(Cp1251ToUtf8(text));
    return 0;
}
