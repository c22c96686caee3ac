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
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

enum { kFilesAtOnce = 1024 };

static int Fail(const char* what)
{
    perror(what);
    return 1;
}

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
 * append, whose re-read then expects the end of the file). */
struct Planned {
    int fd;
    off_t at;
    char replaced[128];
    int replacedSize;
};

static int TagJournaled(const char* journalPath, const char* record, char** paths, int count)
{
    int journal = open(journalPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (journal < 0)
        return Fail(journalPath);
    static struct Planned chunk[kFilesAtOnce];
    /* An entry line is at most a path and a few numbers. */
    size_t capacity = (size_t)kFilesAtOnce * (PATH_MAX + 128);
    char* lines = malloc(capacity);
    if (lines == NULL)
        return Fail("malloc");
    /* As an entry names its run and the file's absolute path: the folder asked for once. */
    char run[32], folder[PATH_MAX];
    snprintf(run, sizeof run, "%ld-%ld", (long)time(NULL), (long)getpid());
    if (getcwd(folder, sizeof folder) == NULL)
        return Fail("getcwd");
    for (int first = 0; first < count; first += kFilesAtOnce) {
        int n = count - first < kFilesAtOnce ? count - first : kFilesAtOnce;
        size_t used = 0;
        for (int k = 0; k < n; ++k) {
            const char* path = paths[first + k];
            struct Planned* file = &chunk[k];
            struct stat info;
            file->fd = open(path, O_RDWR);
            if (file->fd < 0 || fstat(file->fd, &info) != 0 || info.st_size < 128 ||
                pread(file->fd, file->replaced, 128, info.st_size - 128) != 128)
                return Fail(path);
            int tagged = memcmp(file->replaced, "TAG", 3) == 0;
            file->at = tagged ? info.st_size - 128 : info.st_size;
            file->replacedSize = tagged ? 128 : 0;
            int made = snprintf(lines + used, capacity - used, "file %s %d %lu %lu %lld %lld%09ld %lld%09ld %s%s%s\n",
                run, first + k, (unsigned long)info.st_dev, (unsigned long)info.st_ino, (long long)info.st_size,
                (long long)info.st_atim.tv_sec, info.st_atim.tv_nsec, (long long)info.st_mtim.tv_sec,
                info.st_mtim.tv_nsec, path[0] == '/' ? "" : folder, path[0] == '/' ? "" : "/", path);
            if (made < 0 || (size_t)made >= capacity - used)
                return Fail(path);
            used += (size_t)made;
        }
        if (write(journal, lines, used) != (ssize_t)used || fdatasync(journal) != 0)
            return Fail(journalPath);
        for (int k = 0; k < n; ++k) {
            struct Planned* file = &chunk[k];
            char again[129];
            /* One byte more than it replaces: an append expects nothing after the end. */
            ssize_t got = pread(file->fd, again, (size_t)file->replacedSize + 1, file->at);
            if (got != file->replacedSize || memcmp(again, file->replaced, (size_t)file->replacedSize) != 0) {
                fprintf(stderr, "%s: changed since it was journaled\n", paths[first + k]);
                return 1;
            }
            if (pwrite(file->fd, record, 128, file->at) != 128 || close(file->fd) != 0)
                return Fail(paths[first + k]);
        }
    }
    free(lines);
    static const char closing[] = "close every file changed\n";
    if (write(journal, closing, sizeof closing - 1) != (ssize_t)(sizeof closing - 1) || fdatasync(journal) != 0 ||
        close(journal) != 0)
        return Fail(journalPath);
    return 0;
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
