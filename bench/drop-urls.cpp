// SPDX-License-Identifier: MIT
// The window's parse of a dropped uri-list (DroppedUrlsOf) on a list of COUNT existing files in
// FOLDER (0.mp3, 1.mp3 ...): the resident memory it adds to the process at its peak.
//   drop-urls FOLDER COUNT          built and run by bench/drop-memory.sh
#include "ui/DropUrls.h"
#include <QMimeData>
#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <sys/resource.h>
#include <fstream>
#include <string>
// The list as a drag from another program offers it: its bytes as they came, fetched when asked
// for. A QMimeData given the list by setData keeps it as URLs and builds it anew for each data().
class RawList : public QMimeData {
public:
    explicit RawList(QByteArray list) : list_(std::move(list)) {}
    QStringList formats() const override { return {QStringLiteral("text/uri-list")}; }
    bool hasFormat(const QString& type) const override { return type == QStringLiteral("text/uri-list"); }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        return type == QStringLiteral("text/uri-list") ? QVariant(list_) : QVariant();
    }

private:
    QByteArray list_;
};
static long PeakKiB() { rusage u{}; getrusage(RUSAGE_SELF, &u); return u.ru_maxrss; }
// Resident now: the peak before the parse is the list's making (its buffer doubling as it grew).
static long ResidentKiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * 4;
}
int main(int argc, char** argv)
{
    const std::string folder = argv[1];
    const int count = std::stoi(argv[2]);
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += QByteArray("file://") + QByteArray::fromStdString(folder) + "/" + QByteArray::number(i) + ".mp3\r\n";
    RawList data(list);
    const long before = PeakKiB();
    const long residentBefore = ResidentKiB();
    quillmark::DroppedUrls urls = quillmark::DroppedUrlsOf(data);
    const long after = PeakKiB();
    const long residentAfter = ResidentKiB();
    std::printf("list %lld bytes, %zu paths; peak RSS before the parse %ld KiB, after %ld KiB (+%ld); "
                "resident before %ld KiB, after %ld KiB (+%ld)\n",
                (long long)list.size(), urls.paths.Count(), before, after, after - before, residentBefore,
                residentAfter, residentAfter - residentBefore);
}
