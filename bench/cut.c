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
    int journal = open(journalPath, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (journal < 0)
        return Fail(journalPath);
    static struct Planned chunk[kFilesAtOnce];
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
                pread(file->fd, file->tag, 128, info.st_size - 128) != 128)
                return Fail(path);
            file->size = info.st_size;
            file->tagged = memcmp(file->tag, "TAG", 3) == 0;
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
            if (file->tagged) {
                /* One byte more than the tag: nothing may have been appended since. */
                char again[129];
                if (pread(file->fd, again, sizeof again, file->size - 128) != 128 ||
                    memcmp(again, file->tag, 128) != 0) {
                    fprintf(stderr, "%s: changed since it was journaled\n", paths[first + k]);
                    return 1;
                }
                if (ftruncate(file->fd, file->size - 128) != 0 || fdatasync(file->fd) != 0)
                    return Fail(paths[first + k]);
            }
            if (close(file->fd) != 0)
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
    if (argc > 2 && strcmp(argv[1], "--journal") == 0)
        return CutJournaled(argv[2], argv + 3, argc - 3);
    return CutPlainly(argv + 1, argc - 1);
}
