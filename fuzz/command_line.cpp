// SPDX-License-Identifier: MIT
// quillmark-cli's command line on arbitrary words (one a line): it is either a request or a usage
// error, never another failure; a tag request's fields fit the tag; every word taken as a genre
// is a number from 0 to 255 or refused, and a name offered in the refusal is taken as it stands.
#include "cli/CommandLine.h"
#include "tagstore/ID3v1Tag.h"

#include "FuzzSupport.h"

#include <string>
#include <vector>

using namespace quillmark;
using namespace quillmark::cli;
using namespace quillmark::fuzz;

namespace {

void CheckGenre(const std::string& word)
{
    try {
        const int genre = GenreOf(word);
        Require(genre >= 0 && genre <= 255, "a genre is a byte");
    } catch (const UsageError& error) {
        // The refusal of a name, maybe with a name offered after it; a number's refusal reads otherwise.
        const std::string text = error.what();
        const std::string refused = "--genre: '" + word + "' is neither a genre number (0 to 255) nor a genre name";
        if (!text.starts_with(refused) || text == refused)
            return;
        const std::string offer = "; did you mean '";
        Require(text.compare(refused.size(), offer.size(), offer) == 0 && text.ends_with("'?"),
                "after the refusal comes an offer");
        const std::string name = text.substr(refused.size() + offer.size(),
                                             text.size() - refused.size() - offer.size() - 2);
        try {
            GenreOf(name);
        } catch (const UsageError&) {
            Require(false, "the name offered is a genre name");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
        if (data[i] == '\n')
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    for (const std::string& word : words)
        CheckGenre(word);
    try {
        const Request request = ParseCommandLine(words);
        if (request.command == Command::Tag && !request.fromSettingsFile) {
            const TagSettings& tag = request.tag;
            Require(tag.genreIndex >= 0 && tag.genreIndex <= 255, "tag's genre is a byte");
            Require(tag.trackIndex >= 0 && tag.trackIndex <= 255, "tag's track is a byte");
            Require(tag.title.size() <= TagRecord::kTextWidth && tag.artist.size() <= TagRecord::kTextWidth &&
                        tag.album.size() <= TagRecord::kTextWidth && tag.comment.size() <= 30,
                    "tag's texts fit their fields");
            Require(!request.operands.empty(), "tag has files");
        }
    } catch (const UsageError&) {
    }
    return 0;
}
