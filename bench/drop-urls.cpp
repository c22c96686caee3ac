// SPDX-License-Identifier: MIT
// The window's parse of a dropped uri-list (DroppedUrlsOf) on a list of COUNT existing files in
// FOLDER (0.mp3, 1.mp3 ...): the resident memory it adds to the process at its peak.
//   drop-urls FOLDER COUNT          built and run by bench/drop-memory.sh
#include "DroppedUriList.h"
#include "ui/DropUrls.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    const std::string folder = argv[1];
    const int count = std::stoi(argv[2]);
    const QByteArray list = UriListOf(folder, count, false);
    RawList data(list);
    const long before = PeakKiB();
    // Resident too: the peak before the parse is the list's making (its buffer doubling as it grew).
    const long residentBefore = ResidentKiB();
    quillmark::DroppedUrls urls = quillmark::DroppedUrlsOf(data);
    const long after = PeakKiB();
    const long residentAfter = ResidentKiB();
    std::printf("list %lld bytes, %zu paths; peak RSS before the parse %ld KiB, after %ld KiB (+%ld); "
                "resident before %ld KiB, after %ld KiB (+%ld)\n",
                (long long)list.size(), urls.paths.Count(), before, after, after - before, residentBefore,
                residentAfter, residentAfter - residentBefore);
}
