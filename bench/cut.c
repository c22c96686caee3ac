// SPDX-License-Identifier: MIT
/* The least a durable removal must do, as the floor that quillmark-cli strip is timed against:
 * for each file, open it, read the 3 bytes where a tag would begin, cut the 128 bytes off when
 * they begin with "TAG", flush the cut to the disk (fdatasync), close.
 *   cut FILE...
 *   cut --journal JOURNAL FILE...
 * With --journal, the least a removal that journals its changes must do, as quillmark-cli strip
 * does with its journal on: files are taken 1,024 at a time; each is opened, its last 128 bytes
 * read (the tag the cut removes, kept for the entry) and its entry formatted (one line of about a
 * journal entry's size: the run, identity, size, times, absolute path); the chunk's lines are
 * appended to JOURNAL with one write and one fdatasync; then, under each open file, the tag is
 * read again and compared with the kept one before the durable cut. A last line and fdatasync close the run.
 * Exits 1 at the first file it cannot cut (or whose tag changed since it was read). */
#include "JournalFloor.h"

static int CutPlainly(char** paths, int count)
{
    for (int i = 0; i < count; ++i) {
        int fd = open(paths[i], O_RDWR);
        struct stat info;
        char identifier[3];
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            pread(fd, identifier, 3, info.st_size - 128) != 3)
            return Fail(paths[i]);
        if (memcmp(identifier, "TAG", 3) == 0 && (ftruncate(fd, info.st_size - 128) != 0 || fdatasync(fd) != 0))
            return Fail(paths[i]);
        if (close(fd) != 0)
            return Fail(paths[i]);
    }
    return 0;
}

/* One open file of a chunk: its size and the tag the cut removes (tagged is 0 for a file without). */
struct Planned {
    int fd;
    off_t size;
    int tagged;
    char tag[128];
};

static int CutJournaled(const char* journalPath, char** paths, int count)
{
    struct FloorJournal journal;
    if (FloorJournalOpen(&journal, journalPath) != 0)
        return 1;
    static struct Planned chunk[kFilesAtOnce];
    for (int first = 0; first < count; first += kFilesAtOnce) {
        int n = count - first < kFilesAtOnce ? count - first : kFilesAtOnce;
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            if (FloorJournalPlan(&journal, paths[first + k], first + k, &file->fd, &file->size, file->tag) != 0)
                return 1;
            file->tagged = memcmp(file->tag, "TAG", 3) == 0;
        }
        if (FloorJournalCommit(&journal) != 0)
            return 1;
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            if (file->tagged) {
                if (!StillAsJournaled(file->fd, file->size - 128, file->tag, 128, paths[first + k]))
                    return 1;
                if (ftruncate(file->fd, file->size - 128) != 0 || fdatasync(file->fd) != 0)
                    return Fail(paths[first + k]);
            }
            if (close(file->fd) != 0)
                return Fail(paths[first + k]);
        }
    }
    return FloorJournalClose(&journal);
}

int main(int argc, char** argv)
{
    if (argc > 2 && strcmp(argv[1], "--journal") == 0)
        return CutJournaled(argv[2], argv + 3, argc - 3);
    return CutPlainly(argv + 1, argc - 1);
}
