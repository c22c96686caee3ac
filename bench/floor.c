// SPDX-License-Identifier: MIT
/* The least a tagger must do, as the floor that quillmark-cli tag is timed against: for each file,
 * open it, read the 3 bytes where a tag would begin, write the 128 bytes of the record over the
 * old tag or after the last byte, close.
 *   floor RECORD FILE...                  RECORD is a file holding the 128 bytes to write
 *   floor --journal JOURNAL RECORD FILE...
 * With --journal, the least a tagger that journals its changes must do, as quillmark-cli tag does
 * with its journal on: files are taken 1,024 at a time; each is opened, its end read (the bytes
 * the write will replace, kept for the entry), and its entry formatted (one line of about a
 * journal entry's size: the run, identity, size, times, absolute path); the chunk's lines are
 * appended to JOURNAL with one write and one fdatasync; then, under each open file, the bytes the
 * write replaces are read again and compared with the kept ones before the record is written and
 * the file closed. A last line and fdatasync close the run.
 * Exits 1 at the first file it cannot tag (or whose end changed since it was read). */
#include "JournalFloor.h"

static int TagPlainly(const char* record, char** paths, int count)
{
    for (int i = 0; i < count; ++i) {
        int fd = open(paths[i], O_RDWR);
        struct stat info;
        char identifier[3];
        if (fd < 0 || fstat(fd, &info) != 0 || info.st_size < 128 ||
            pread(fd, identifier, 3, info.st_size - 128) != 3)
            return Fail(paths[i]);
        off_t at = memcmp(identifier, "TAG", 3) == 0 ? info.st_size - 128 : info.st_size;
        if (pwrite(fd, record, 128, at) != 128 || close(fd) != 0)
            return Fail(paths[i]);
    }
    return 0;
}

/* One open file of a chunk: where the record goes and the bytes it replaces there (none for an
 * append). */
struct Planned {
    int fd;
    off_t at;
    char replaced[128];
    int replacedSize;
};

static int TagJournaled(const char* journalPath, const char* record, char** paths, int count)
{
    struct FloorJournal journal;
    if (FloorJournalOpen(&journal, journalPath) != 0)
        return 1;
    static struct Planned chunk[kFilesAtOnce];
    for (int first = 0; first < count; first += kFilesAtOnce) {
        int n = count - first < kFilesAtOnce ? count - first : kFilesAtOnce;
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            off_t size;
            if (FloorJournalPlan(&journal, paths[first + k], first + k, &file->fd, &size, file->replaced) != 0)
                return 1;
            int tagged = memcmp(file->replaced, "TAG", 3) == 0;
            file->at = tagged ? size - 128 : size;
            file->replacedSize = tagged ? 128 : 0;
        }
        if (FloorJournalCommit(&journal) != 0)
            return 1;
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            if (!StillAsJournaled(file->fd, file->at, file->replaced, (size_t)file->replacedSize, paths[first + k]))
                return 1;
            if (pwrite(file->fd, record, 128, file->at) != 128 || close(file->fd) != 0)
                return Fail(paths[first + k]);
        }
    }
    return FloorJournalClose(&journal);
}

int main(int argc, char** argv)
{
    const char* journal = NULL;
    int first = 1;
    if (argc > 2 && strcmp(argv[1], "--journal") == 0) {
        journal = argv[2];
        first = 3;
    }
    if (argc < first + 1) {
        fprintf(stderr, "usage: floor [--journal JOURNAL] RECORD FILE...\n");
        return 2;
    }
    char record[128];
    int in = open(argv[first], O_RDONLY);
    if (in < 0 || read(in, record, sizeof record) != (ssize_t)sizeof record) {
        perror(argv[first]);
        return 2;
    }
    close(in);
    char** paths = argv + first + 1;
    int count = argc - first - 1;
    return journal != NULL ? TagJournaled(journal, record, paths, count) : TagPlainly(record, paths, count);
}
