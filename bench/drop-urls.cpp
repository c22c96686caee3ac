// SPDX-License-Identifier: MIT
// The window's parse of a dropped uri-list (DroppedUrlsOf) on a list of COUNT existing files in
// FOLDER (0.mp3, 1.mp3 ...): the resident memory it adds to the process at its peak.
//   drop-urls FOLDER COUNT          built and run by bench/drop-memory.sh
#include "ui/DropUrls.h"
#include <QMimeData>
#include <QByteArray>
#include <cstdio>
#include <sys/resource.h>
#include <fstream>
#include <string>
static long PeakKiB() { rusage u{}; getrusage(RUSAGE_SELF, &u); return u.ru_maxrss; }
int main(int argc, char** argv)
{
    const std::string folder = argv[1];
    const int count = std::stoi(argv[2]);
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += QByteArray("file://") + QByteArray::fromStdString(folder) + "/" + QByteArray::number(i) + ".mp3\r\n";
    QMimeData data;
    data.setData("text/uri-list", list);
    const long before = PeakKiB();
    quillmark::DroppedUrls urls = quillmark::DroppedUrlsOf(data);
    const long after = PeakKiB();
    std::printf("list %lld bytes, %zu paths; peak RSS before the parse %ld KiB, after %ld KiB (+%ld)\n",
                (long long)list.size(), urls.paths.size(), before, after, after - before);
}
