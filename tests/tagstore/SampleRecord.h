// SPDX-License-Identifier: MIT
#pragma once
// The record the tag store's write tests put in a file, and its bytes: a title and a genre, so that
// it differs from OldTag() and from an empty record in the text and in the last byte.
#include "tagstore/ID3v1Tag.h"

#include <string>

namespace quillmark::testing {

inline TagRecord SampleRecord()
{
    TagRecord record = TagRecord::Empty();
    record.SetText(TagRecord::kTitle, TagRecord::kTextWidth, "New title");
    record.bytes[TagRecord::kGenre] = 17;
    return record;
}

inline std::string RecordBytes(const TagRecord& record = SampleRecord())
{
    return std::string(record.bytes.begin(), record.bytes.end());
}

} // namespace quillmark::testing
