// SPDX-License-Identifier: MIT
#pragma once
// A file list stand-in that keeps its rows, so that tests can see which rows a job added and
// which of them got their "Codec" column.
#include "processing/JobInterfaces.h"

#include <ostream>
#include <string>
#include <vector>

namespace quillmark::testing {

struct ListedFile {
    std::string fileName;
    std::string codec;

    bool operator==(const ListedFile&) const = default;
};

inline void PrintTo(const ListedFile& row, std::ostream* os)
{
    *os << "{\"" << row.fileName << "\", \"" << row.codec << "\"}";
}

class RecordingFileList final : public FileList {
public:
    int AddRow(const std::string& fileName) override
    {
        rows.push_back({fileName, {}});
        return static_cast<int>(rows.size()) - 1;
    }
    void SetCodec(int row, const std::string& label) override { rows.at(static_cast<std::size_t>(row)).codec = label; }

    std::vector<ListedFile> rows;
};

} // namespace quillmark::testing
